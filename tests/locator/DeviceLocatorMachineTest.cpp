// The device locator against the machine a process starts with. On Windows that
// is the operating system (under wine it has no adapter the locator supports);
// elsewhere a simulated machine with one unsupported adapter stands in for it.
#include "locator/DeviceLocator.h"

#include "platform/Machine.h"

#if !defined(_WIN32)
#include "sim/MachineBuilder.h"
#include "sim/SimMachine.h"
#endif

#include <gtest/gtest.h>

namespace {

TEST(DeviceLocatorMachine, AMachineWithoutSupportedAdaptersGivesAnEmptyTable) {
#if defined(_WIN32)
    ASSERT_EQ(&Platform::CurrentMachine(), &Platform::DefaultMachine());
#else
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped(machine);
    Sim::MachineBuilder builder(machine);
    Sim::SimController controller;
    controller.SetPciIdentity(0x1F5A, 0x1234, 0x1F5A, 0x0001, 0x01, 0x010400);
    builder.AddSataRaidController(controller);
#endif
    EXPECT_EQ(DeviceLocator::Enumerate(), 0);
    EXPECT_EQ(DeviceLocator::Enumerate(), 0);
    EXPECT_EQ(DeviceLocator::GetEntry(0), nullptr);
    EXPECT_EQ(DeviceLocator::NextEntryOfType(0xFFFFFFFF, -1), -1);
#if !defined(_WIN32)
    EXPECT_EQ(machine.LiveDeviceInfoLists(), 0u);
#endif
}

} // namespace

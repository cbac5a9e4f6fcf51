// The machine builder and the SATA workstation preset: devices, device-tree
// nodes and the controller model with its identify data.
#include "platform/DeviceProperties.h"
#include "platform/SetupDevices.h"
#include "platform/TextConversion.h"
#include "sim/AtaIdentify.h"
#include "sim/Presets.h"

#include <gtest/gtest.h>

namespace {

// Reads a property as a list of zero-terminated strings that ends at an empty one. The buffer
// starts out zeroed, so a property with a single string also ends properly: the zero after its
// terminator reads as the empty string. The same helper thus serves both kinds of property.
std::vector<std::string> readStrings(HDEVINFO set, SP_DEVINFO_DATA& device, const DEVPROPKEY& key) {
    DEVPROPTYPE type = 0;
    std::vector<BYTE> buffer(2048);
    DWORD required = 0;
    EXPECT_TRUE(Platform::SetupDiGetDevicePropertyW(set, &device, &key, &type, buffer.data(),
                                                    static_cast<DWORD>(buffer.size()), &required, 0));
    std::vector<std::string> strings;
    const auto* text = reinterpret_cast<const WCHAR*>(buffer.data());
    while (*text != 0) {
        strings.push_back(Platform::WideToNarrow(text));
        // The length leaves out the terminator, and the added 1 steps over it. With "AB" and "C"
        // in the list, the text starts at 0, moves to 3, and stops at the zero at 5.
        text += Platform::WideLength(text) + 1;
    }
    return strings;
}

TEST(MachineBuilderTest, SataControllerGetsItsDeviceAndDeviceTreeNode) {
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped(machine);
    Sim::Presets::SataWorkstation preset = Sim::Presets::BuildSataWorkstation(machine);
    EXPECT_EQ(preset.controller.path, "\\\\?\\Global\\GlobalRoot\\Device\\RaidPort0");
    EXPECT_NE(machine.DeviceAt<Sim::ControllerDevice>(preset.controller.path), nullptr);
    // The drive paths lead to the controller's device as well. The preset has four disks, so 3 is
    // the last number that resolves and 4 finds nothing.
    EXPECT_NE(machine.DeviceAt<Sim::ControllerDevice>("\\\\.\\PhysicalDrive3"), nullptr);
    EXPECT_EQ(machine.DeviceAt<Sim::ControllerDevice>("\\\\.\\PhysicalDrive4"), nullptr);

    HDEVINFO set = Platform::SetupDiGetClassDevsExW(&Platform::ScsiAdapterSetupClass, nullptr, nullptr,
                                                    DIGCF_PRESENT, nullptr, nullptr, nullptr);
    SP_DEVINFO_DATA device{};
    // SetupDi calls require the structure size to be set before the structure is passed in.
    device.cbSize = sizeof device;
    ASSERT_TRUE(Platform::SetupDiEnumDeviceInfo(set, 0, &device));
    // Hardware identifiers run from the most specific to the most general, and the order is part
    // of the check.
    EXPECT_EQ(readStrings(set, device, Platform::DevicePropertyHardwareIds),
              (std::vector<std::string>{
                  "PCI\\VEN_1F5A&DEV_5A22&SUBSYS_00011F5A&REV_03", "PCI\\VEN_1F5A&DEV_5A22&SUBSYS_00011F5A",
                  "PCI\\VEN_1F5A&DEV_5A22&CC_010400", "PCI\\VEN_1F5A&DEV_5A22&CC_0104"}));
    EXPECT_EQ(readStrings(set, device, Platform::DevicePropertyPhysicalObjectName),
              std::vector<std::string>{"\\Device\\RaidPort0"});
    EXPECT_EQ(readStrings(set, device, Platform::DevicePropertyManufacturer),
              std::vector<std::string>{"Quarn Corporation"});
    EXPECT_EQ(readStrings(set, device, Platform::DevicePropertyService), std::vector<std::string>{"rvStorE"});
    // Index 1 must fail, which shows that the machine has one adapter and not a second node for
    // the same controller.
    EXPECT_FALSE(Platform::SetupDiEnumDeviceInfo(set, 1, &device));
    Platform::SetupDiDestroyDeviceInfoList(set);
}

TEST(MachineBuilderTest, PresetControllerModel) {
    Sim::SimController model = Sim::Presets::SataWorkstationController();
    // 0x3F marks six ports as implemented. Port 3 is among them although it has no disk.
    EXPECT_EQ(model.PortsImplemented(), 0x3Fu);
    // The argument is a byte offset into PCI configuration space: 0 holds the vendor and 10 the
    // class, where 0x0104 is mass storage, RAID.
    EXPECT_EQ(model.PciWord(0), 0x1F5A);
    EXPECT_EQ(model.PciWord(10), 0x0104);
    ASSERT_NE(model.DiskOnPort(4), nullptr);
    EXPECT_TRUE(model.DiskOnPort(4)->security.locked);
    EXPECT_EQ(model.DiskOnPort(3), nullptr);
    // Disks are counted across the ports with empty ones left out. Ports 0, 1, 2 and 4 are
    // occupied, so index 3 is port 4 and index 4 is past the end.
    EXPECT_EQ(model.NthDisk(3), model.DiskOnPort(4));
    EXPECT_EQ(model.NthDisk(4), nullptr);
    auto version = model.driverVersion.Bytes();
    EXPECT_EQ(version[6], 15);
    EXPECT_EQ(version[8], 2);
    EXPECT_EQ(version[14], 38);
}

TEST(AtaIdentifyTest, BuiltDataHasAtaStringsAndAValidChecksum) {
    Sim::IdentifySpec wanted;
    wanted.serialNumber = "AB12";
    wanted.model = "Quarn Disk";
    wanted.firmware = "F1";
    // The count needs more than 32 bits, so it reaches word 102: the words from 100 on are 0x6789,
    // 0x2345 and 0x0001.
    wanted.sectors = 0x123456789ull;
    wanted.securityLocked = true;
    wanted.securityEnabled = true;
    Sim::IdentifyData data = Sim::AtaIdentify::Build(wanted);
    // Word 10 holds 'A' in its high byte and 'B' in its low byte.
    EXPECT_EQ(data[20], 'B');
    EXPECT_EQ(data[21], 'A');
    EXPECT_EQ(Sim::AtaIdentify::Text(data, 10, 10), "AB12                ");
    EXPECT_EQ(Sim::AtaIdentify::Text(data, 27, 20).substr(0, 10), "Quarn Disk");
    EXPECT_EQ(Sim::AtaIdentify::Word(data, 100), 0x6789);
    EXPECT_EQ(Sim::AtaIdentify::Word(data, 102), 0x0001);
    EXPECT_EQ(Sim::AtaIdentify::Word(data, 60), 0xFFFF); // 28-bit count saturates
    // Bits 0 to 2 of word 128 stand for security supported, enabled and locked.
    EXPECT_EQ(Sim::AtaIdentify::Word(data, 128) & 0x0007, 0x0007);
    // The value 0xA5 in byte 510 marks the checksum in byte 511 as valid. That byte is chosen so
    // that all 512 bytes add up to a multiple of 256.
    EXPECT_EQ(data[510], 0xA5);
    unsigned sum = 0;
    for (std::uint8_t byte : data) {
        sum += byte;
    }
    EXPECT_EQ(sum % 256, 0u);
    // Changing the lock bit changes the sum, so the call has to renew the checksum too, which the
    // second pass verifies.
    Sim::AtaIdentify::SetSecurityState(data, true, false);
    sum = 0;
    for (std::uint8_t byte : data) {
        sum += byte;
    }
    EXPECT_EQ(sum % 256, 0u);
    EXPECT_EQ(Sim::AtaIdentify::Word(data, 128) & 0x0004, 0);
}

} // namespace

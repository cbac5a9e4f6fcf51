#include "WmiTestMachine.h"

#include "model/WmiDiskList.h"

#include "platform/ThreadState.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(InterfaceType, OnlyTheExactNamesAreKnown) {
    struct Case {
        const char* text;
        WmiInterfaceType type;
    };
    const Case cases[] = {
        {"SCSI", WmiInterfaceType::Scsi}, {"USB", WmiInterfaceType::Usb},
        {"IDE", WmiInterfaceType::Ide},   {"scsi", WmiInterfaceType::Other},
        {"Ide", WmiInterfaceType::Other}, {"SCSI ", WmiInterfaceType::Other},
        {"SCS", WmiInterfaceType::Other}, {"1394", WmiInterfaceType::Other},
        {"", WmiInterfaceType::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InterfaceTypeFromString(c.text), c.type) << '"' << c.text << '"';
    }
}

class WmiDiskListTest : public WmiMachineTest {
protected:
    // GetWmiDiskList reports its errors on standard output, so the output is captured around the
    // call. Each call overwrites output_, which therefore describes the latest list only.
    std::vector<WmiDiskEntry> list() {
        CaptureStdout();
        std::vector<WmiDiskEntry> disks = GetWmiDiskList();
        output_ = GetCapturedStdout();
        return disks;
    }

    // Every object released and COM left as it was found.
    void expectCleanedUp() {
        EXPECT_EQ(machine_.Wmi().LiveObjects(), 0u);
        EXPECT_EQ(machine_.Wmi().ComUse(Platform::GetCurrentThreadId()), 0);
    }

    std::string output_;
};

TEST_F(WmiDiskListTest, PreinstallationFlagIsTestedOnceWithReadAccess) {
    // The flag must still be undecided here; the first isWmiUsable call settles it.
    EXPECT_EQ(PreinstallationFlag(), PREINSTALLATION_UNKNOWN);
    EXPECT_TRUE(isWmiUsable());
    EXPECT_EQ(PreinstallationFlag(), NORMAL_SYSTEM);
    // The answer is kept even when the key appears later.
    enterPreinstallationEnvironment();
    EXPECT_TRUE(isWmiUsable());
    auto opens = machine_.Registry().Opens();
    // Two calls to isWmiUsable, one registry open: the second answer came from the kept flag.
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].path, "System\\CurrentControlSet\\Control\\MiniNT");
    EXPECT_EQ(opens[0].access, KEY_READ);
    EXPECT_EQ(opens[0].result, ERROR_FILE_NOT_FOUND);
}

TEST_F(WmiDiskListTest, PresentKeyMarksThePreinstallationEnvironmentAndIsClosed) {
    enterPreinstallationEnvironment();
    EXPECT_FALSE(isWmiUsable());
    EXPECT_EQ(PreinstallationFlag(), PREINSTALLATION_ENVIRONMENT);
    // With the key gone, a second lookup would give the opposite answer, so the repeated false can
    // only come from the kept flag.
    machine_.Registry().RemoveKey(Sim::SimRegistry::PREINSTALLATION_KEY);
    EXPECT_FALSE(isWmiUsable());
    EXPECT_EQ(machine_.Registry().Opens().size(), 1u);
    EXPECT_EQ(machine_.Registry().OpenKeys(), 0u);
}

TEST_F(WmiDiskListTest, KeyThatCannotBeOpenedCountsAsANormalSystem) {
    machine_.Registry().AddKey(Sim::SimRegistry::PREINSTALLATION_KEY);
    // The key exists but opening it is refused. Any failed open is not treated as proof of the
    // environment, so WMI stays usable.
    machine_.Registry().FailOpen(Sim::SimRegistry::PREINSTALLATION_KEY, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(isWmiUsable());
}

TEST_F(WmiDiskListTest, InThePreinstallationEnvironmentTheListIsEmptyWithoutWmi) {
    addDrive(0, "A");
    enterPreinstallationEnvironment();
    EXPECT_TRUE(list().empty());
    // An empty log shows that the check comes before COM is started, not merely before the query.
    EXPECT_TRUE(machine_.Wmi().Calls().empty());
    EXPECT_EQ(output_, "");
}

// Seven drives go in and three come out. USB, lower-case "scsi" and the null type are filtered
// out, and drive 4 is never listed by WMI. The order 3, 0, 7 is that of adding, not of drive
// number.
TEST_F(WmiDiskListTest, KeepsScsiAndIdeDrivesInWmiOrder) {
    addDrive(3, "", "SCSI");
    addDrive(1, "", "USB");
    addDrive(0, "", "IDE");
    addDrive(2, "", "scsi");
    addDrive(4, "", "SCSI")->listedInWmi = false;
    addDrive(5, "", nullptr);
    machine_.Wmi().AddDiskDrive({"\\\\.\\PHYSICALDRIVE7", "SCSI"});
    std::vector<WmiDiskEntry> disks = list();
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[0].name, "\\\\.\\PHYSICALDRIVE3");
    EXPECT_EQ(disks[0].interfaceType, WmiInterfaceType::Scsi);
    EXPECT_EQ(disks[1].name, "\\\\.\\PHYSICALDRIVE0");
    EXPECT_EQ(disks[1].interfaceType, WmiInterfaceType::Ide);
    EXPECT_EQ(disks[2].name, "\\\\.\\PHYSICALDRIVE7");
    EXPECT_EQ(output_, "");
    expectCleanedUp();
}

TEST_F(WmiDiskListTest, NamesAreCutTo49Characters) {
    machine_.Wmi().AddDiskDrive({std::string(60, 'N'), "SCSI"});
    std::vector<WmiDiskEntry> disks = list();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].name, std::string(49, 'N'));
}

TEST_F(WmiDiskListTest, SendsTheCallsOfTheWmiClientInOrder) {
    addDrive(0, "");
    list();
    const std::vector<std::string> expected = {
        "CoInitializeEx reserved=null mode=0",
        "CoInitializeSecurity descriptor=null services=-1 list=null authn=0 imp=3 authList=null "
        "capabilities=0",
        "CoCreateInstance WbemLocator outer=null context=1 IWbemLocator",
        "ConnectServer ROOT\\CIMV2 user=null password=null locale=null flags=0 authority=null context=null",
        "CoSetProxyBlanket services authn=10 authz=0 principal=null level=3 imp=3 identity=null "
        "capabilities=0",
        "ExecQuery WQL SELECT Name, InterfaceType FROM Win32_DiskDrive flags=0x30 context=null",
        "Next timeout=-1 count=1",
        "Next timeout=-1 count=1",
        "Get Name flags=0",
        "Get InterfaceType flags=0",
        "CoUninitialize",
    };
    EXPECT_EQ(machine_.Wmi().Calls(), expected);
    expectCleanedUp();
}

TEST_F(WmiDiskListTest, ConnectFailuresLeaveTheListEmpty) {
    for (Sim::WmiStep step :
         {Sim::WmiStep::CreateLocator, Sim::WmiStep::ConnectServer, Sim::WmiStep::ProxyBlanket}) {
        machine_.Wmi().ClearFaults();
        machine_.Wmi().InjectFault(Sim::FailWmiStep(step, WBEM_E_ACCESS_DENIED, 0));
        addDrive(0, "");
        EXPECT_TRUE(list().empty()) << static_cast<int>(step);
        EXPECT_EQ(output_, "Error opening WMI connection for Win32_DiskDrive\n");
        expectCleanedUp();
    }
}

TEST_F(WmiDiskListTest, QueryFailureIsReportedWithItsCode) {
    addDrive(0, "");
    machine_.Wmi().InjectFault(Sim::FailWmiStep(Sim::WmiStep::ExecQuery, WBEM_E_INVALID_QUERY, 0));
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(output_,
              "0x80041017\nError opening WMI connection for Win32_DiskDrive: Failed to execute WMI query.");
    expectCleanedUp();
}

TEST_F(WmiDiskListTest, EnumerationFailureReturnsNothingAndReleasesEverything) {
    addDrive(0, "");
    addDrive(1, "");
    machine_.Wmi().InjectFault(Sim::FailWmiStep(Sim::WmiStep::Next, WBEM_E_TRANSPORT_FAILURE, 2));
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(
        output_,
        "Error opening WMI connection for Win32_DiskDrive: Failed to enumerate over returned WMI result.");
    expectCleanedUp();
}

TEST_F(WmiDiskListTest, ResultWhosePropertyCannotBeReadIsSkipped) {
    addDrive(0, "");
    addDrive(1, "");
    addDrive(2, "");
    // The third read is drive 1's Name; drive 2's interface type is a number, not text.
    machine_.Wmi().InjectFault(Sim::FailWmiStep(Sim::WmiStep::GetProperty, WBEM_E_FAILED, 3));
    // Reads 1 and 2 are drive 0's Name and InterfaceType, and read 3 fails. Drive 1's
    // InterfaceType is then not read, so drive 2 takes reads 4 and 5. Reading on after a failure,
    // or swapping the two properties, would shift these numbers.
    machine_.Wmi().InjectFault(Sim::NonTextProperty("InterfaceType", 5));
    std::vector<WmiDiskEntry> disks = list();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].name, "\\\\.\\PHYSICALDRIVE0");
    EXPECT_EQ(output_, "");
    expectCleanedUp();
}

TEST_F(WmiDiskListTest, ComStartedElsewhereOnTheThreadIsLeftRunning) {
    addDrive(0, "");
    // COM refuses a start in a different mode on such a thread, yet it is already running there,
    // so the listing still works. Ending it would take away a use that GetWmiDiskList never
    // gained.
    machine_.Wmi().PutThreadInOtherApartment(Platform::GetCurrentThreadId());
    EXPECT_EQ(list().size(), 1u);
    for (const std::string& call : machine_.Wmi().Calls()) {
        EXPECT_NE(call, "CoUninitialize");
    }
    // The fixture checks that no CoUninitialize came without its start.
}

TEST_F(WmiDiskListTest, EachThreadStartsAndEndsItsOwnComUse) {
    addDrive(0, "");
    std::size_t seen[2] = {};
    std::thread first([&] { seen[0] = GetWmiDiskList().size(); });
    // Joining before the second thread starts keeps the runs apart, so the second one shows that
    // COM can be started afresh after the first thread ended its use. The joins also make it safe
    // to read seen below.
    first.join();
    std::thread second([&] { seen[1] = GetWmiDiskList().size(); });
    second.join();
    EXPECT_EQ(seen[0], 1u);
    EXPECT_EQ(seen[1], 1u);
    EXPECT_EQ(machine_.Wmi().LiveObjects(), 0u);
}

} // namespace

// What the end-device query enters in the legacy SCSI address map, the
// end-device list when two disks share a handle, and the search of a disk's
// physical drive number.
#include "ApiTestMachine.h"

#include "api/KraEndDeviceQueries.h"
#include "api/LegacyScsiAddressMap.h"
#include "api/PhysicalDriveNumber.h"
#include "sim/Faults.h"
#include "sim/ManagementDriver.h"

#include <cstring>

namespace {

// Builds the mixed server before each test body and finds its SATA disks by port. The queries made
// on the way are what fill the address map, so a test must call sataDiskOnPort before it reads an
// entry.
class LegacyAddressTest : public ApiTest {
protected:
    // The record of the SATA disk on the port of the mixed server.
    _KRA_EndDeviceInfo sataDiskOnPort(std::uint8_t port) {
        // The session opens on the first call and is reused afterwards; zero means not opened yet.
        // A test can therefore change the machine before the session exists, or open the session
        // itself first.
        if (session_ == 0) {
            session_ = openSession();
        }
        DWORD session = session_;
        for (DWORD handle : handlesOf(&KraGetEndDeviceHandles, session)) {
            _KRA_EndDeviceInfo info{};
            EXPECT_KRA_OK(KraGetEndDeviceInfo(session, handle, &info));
            // The bus number alone is not enough, since NVMe disks use low bus numbers too. Type 1
            // limits the match to SATA disks, whose bus is their port.
            if (info.diskType == 1 && info.endDeviceAddress.scsiAddress.bus == port) {
                return info;
            }
        }
        ADD_FAILURE() << "no SATA disk on port " << int(port);
        return {};
    }
    // Initialised after the ApiTest base, so machine_ already exists here, and before any test
    // body can open a session.
    Sim::Presets::MixedServer server_ = Sim::Presets::BuildMixedServer(machine_);
    DWORD session_ = 0;
};

TEST_F(LegacyAddressTest, ADiskKnownToTheMiddlewareMapsToItsCurrentAddress) {
    _KRA_EndDeviceInfo info = sataDiskOnPort(2);
    const _ZUL_ScsiAddress& legacy = info.endDeviceAddress.scsiAddress;
    // at() throws for an address that was never entered, so a query that left the map alone fails
    // the test here.
    ZUL::Scsi current = _ZUL_ScsiAddress::LegacyScsiToNew.Snapshot().at(legacy);
    // The middleware addresses SATA drives by port under its own controller ordinal.
    EXPECT_EQ(current.GetBus(), 2u);
    EXPECT_EQ(current.GetTarget(), 0u);
    // A different host shows that the value came from the middleware and is not the legacy address
    // mapped to itself, as in the next test.
    EXPECT_NE(current.host, legacy.host);
}

TEST_F(LegacyAddressTest, AMiddlewareThatThrowsMapsTheAddressToItself) {
    // Opened before the fault is set, so that the fault meets the disk query and not the opening
    // of the session. Left to sataDiskOnPort, the session would open with the fault already
    // active.
    session_ = openSession();
    machine_.InjectFault(Sim::Faults::Win32Error(Sim::ManagementKind::ControllerInfo, ERROR_GEN_FAILURE));
    _KRA_EndDeviceInfo info = sataDiskOnPort(2);
    const _ZUL_ScsiAddress& legacy = info.endDeviceAddress.scsiAddress;
    EXPECT_EQ(_ZUL_ScsiAddress::LegacyScsiToNew.Snapshot().at(legacy),
              ZUL::Scsi(legacy.host, legacy.bus, legacy.target, legacy.lun));
}

TEST_F(LegacyAddressTest, NoDriveWithTheSerialLeavesTheMapAsItWas) {
    // The middleware reports other serial numbers for every SATA drive.
    auto& controller =
        server_.sata.management->Model().driver->controllers.at(server_.sata.management->Model().controller);
    // The original source is copied out first and captured by value. A replacement that called
    // controller.driveSource would call itself without end.
    auto source = controller.driveSource;
    controller.driveSource = [source] {
        std::vector<Sim::ManagementDrive> drives = source();
        for (Sim::ManagementDrive& drive : drives) {
            // The prefix keeps the drives and their addresses in the list but makes each serial
            // differ from the one the disk query looks for.
            drive.serialNumber = "OTHER" + drive.serialNumber;
        }
        return drives;
    };
    const _ZUL_ScsiAddress legacy = sataDiskOnPort(2).endDeviceAddress.scsiAddress;
    // A value that neither the fallback to the legacy address nor a zeroed entry would produce, so
    // an unwanted write to the map shows.
    const ZUL::Scsi earlier(9, 9, 9, 9);
    _ZUL_ScsiAddress::LegacyScsiToNew.Set(legacy, earlier);
    // This second query is the one under test: it runs after the earlier value was set. The
    // assertion also makes sure that it concerned the same map key.
    ASSERT_EQ(sataDiskOnPort(2).endDeviceAddress.scsiAddress, legacy);
    EXPECT_EQ(_ZUL_ScsiAddress::LegacyScsiToNew.Snapshot().at(legacy), earlier);
}

TEST_F(ApiTest, TwoDisksWithOneHandleAreEachListedAndTheCountStaysExact) {
    // Two controllers whose disks carry the same serial numbers, so the same handles.
    Sim::MachineBuilder builder(machine_);
    Sim::SimController first = Sim::Presets::SataWorkstationController();
    // Copied before the object name changes, so the two controllers differ in name only and their
    // disks carry identical serials.
    Sim::SimController second = first;
    second.objectName = "\\Device\\RaidPort1";
    builder.AddSataRaidController(first);
    builder.AddSataRaidController(second);
    DWORD session = openSession();
    std::vector<DWORD> handles = handlesOf(&KraGetEndDeviceHandles, session);
    ASSERT_EQ(handles.size(), 8u);
    // The list runs controller by controller with four disks each, so entry 0 pairs with entry 4
    // and entry 3 with entry 7.
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(handles[index], handles[index + 4]);
    }
    // Room for exactly one controller's disks: the second one's overflow.
    std::vector<DWORD> small(4);
    // The count is the capacity on the way in and the number of handles needed on the way out: 4
    // goes in and 8 comes back, although the call fails.
    DWORD count = 4;
    ApiTestSupport::Outcome outcome =
        ApiTestSupport::Take(KraGetEndDeviceHandles(session, small.data(), &count));
    EXPECT_EQ(outcome.errorCode, 0xA000000Eu);
    EXPECT_EQ(outcome.message, "Insufficient handle count passed into get enddevice handles\n");
    EXPECT_EQ(count, 8u);
    // Less than one controller's disks: each controller is skipped.
    count = 3;
    outcome = ApiTestSupport::Take(KraGetEndDeviceHandles(session, small.data(), &count));
    // A capacity of 3 is below the four disks of either controller, which gives another error than
    // the overflow above. The count must still come back as 8, so skipped controllers are counted
    // too.
    EXPECT_EQ(outcome.errorCode, 0xA001000Du);
    EXPECT_EQ(outcome.message, "Buffer to fill the EndDevice handles was too small");
    EXPECT_EQ(count, 8u);
}

class PhysicalDriveNumberTest : public ApiTest {
protected:
    // Adds drives 0 to 2 with the serials QDRIVE0000 to QDRIVE0002. The shared pointers are kept
    // so that a test can change a drive after it was added and read its counters.
    PhysicalDriveNumberTest() {
        Sim::MachineBuilder builder(machine_);
        for (unsigned number = 0; number < 3; ++number) {
            drives_.push_back(builder.AddPhysicalDrive(number));
            drives_.back()->serial = "QDRIVE000" + std::to_string(number);
        }
    }
    static _KRA_EndDeviceInfo recordWithSerial(const char* serial) {
        _KRA_EndDeviceInfo info{};
        // Copies at most one character less than the field holds. The record was zeroed, so the
        // serial is terminated even when it is cut off.
        std::strncpy(info.serialNo, serial, sizeof info.serialNo - 1);
        return info;
    }
    std::vector<std::shared_ptr<Sim::PhysicalDrive>> drives_;
};

TEST_F(PhysicalDriveNumberTest, TheDriveThatReportsTheSerialGivesItsDeviceNumber) {
    // 7 differs from the drive's position 2, so the result must come from the device number
    // request and not from counting interfaces.
    drives_[2]->deviceNumber = 7;
    // The blanks around the serial must not prevent the match with QDRIVE0002.
    _KRA_EndDeviceInfo info = recordWithSerial("  QDRIVE0002 ");
    CConsolidatedError error;
    EXPECT_EQ(getPhysicalDriveNumberForDisk(&info, error), 7);
    EXPECT_TRUE(CConsolidatedError::IsSuccessful(error));
    EXPECT_EQ(drives_[2]->deviceNumberQueries, 1u);
    // The device number is requested only after the serial matched, so a drive that was merely
    // passed over sees no such request.
    EXPECT_EQ(drives_[0]->deviceNumberQueries, 0u);
    // Every drive opened was closed again.
    for (const auto& drive : drives_) {
        EXPECT_EQ(machine_.OpenHandles(drive->InterfacePath()), 0u);
    }
    expectNoViolations();
}

TEST_F(PhysicalDriveNumberTest, NoDriveWithTheSerialIsAFailureNotDriveZero) {
    _KRA_EndDeviceInfo info = recordWithSerial("QNOSUCHDRIVE");
    CConsolidatedError error;
    // Zero is a valid drive number, so failure needs a value outside the range; callers must test
    // for -1 before using the result.
    EXPECT_EQ(getPhysicalDriveNumberForDisk(&info, error), -1);
    EXPECT_TRUE(CConsolidatedError::IsError(error));
    EXPECT_EQ(error.GetErrorCode(), CConsolidatedError::GENERAL_ERROR_INVALID_VALUE);
}

TEST_F(PhysicalDriveNumberTest, AMachineWithoutDisksFindsNone) {
    // Takes the place of the fixture's machine until the end of the test. The fixture's machine
    // does have QDRIVE0000, so a search that still reached it would succeed and fail the test.
    Sim::SimMachine empty;
    Sim::ScopedMachine scoped(empty);
    _KRA_EndDeviceInfo info = recordWithSerial("QDRIVE0000");
    CConsolidatedError error;
    EXPECT_EQ(getPhysicalDriveNumberForDisk(&info, error), -1);
    EXPECT_TRUE(CConsolidatedError::IsError(error));
}

TEST_F(PhysicalDriveNumberTest, ADriveThatCannotBeOpenedIsTriedTenTimesAndSkipped) {
    machine_.FailOpen(drives_[0]->InterfacePath(), ERROR_ACCESS_DENIED);
    _KRA_EndDeviceInfo info = recordWithSerial("QDRIVE0001");
    CConsolidatedError error;
    EXPECT_EQ(getPhysicalDriveNumberForDisk(&info, error), 1);
    // The failed opens of drive 0 must leave no error behind once a later drive matches.
    EXPECT_TRUE(CConsolidatedError::IsSuccessful(error));
    // Ten attempts have nine pauses between them, each of 100 ms; there is no pause after the last
    // one. The parentheses build nine elements of value 100.
    EXPECT_EQ(TestSupport::Clock().Sleeps(), std::vector<DWORD>(9, 100));
    // Refused attempts are not counted as opens, so the count stays at zero after ten tries.
    EXPECT_EQ(machine_.OpenCount(drives_[0]->InterfacePath()), 0u);
}

TEST_F(PhysicalDriveNumberTest, FailuresOfTheRequestsAreReportedWithTheirTexts) {
    struct Case {
        const char* kind;
        const char* message;
    };
    const Case cases[] = {
        {Sim::PhysicalDriveKinds::STORAGE_QUERY,
         "DeviceIoControl failed in calling IOCTL_STORAGE_QUERY_PROPERTY in "
         "performSerialNumberGetAndCompare"},
        {Sim::PhysicalDriveKinds::DEVICE_NUMBER,
         "DeviceIoControl failed in calling IOCTL_STORAGE_GET_DEVICE_NUMBER in "
         "performSerialNumberGetAndCompare"},
    };
    for (const Case& each : cases) {
        // Without this the storage query fault of the first pass would still be active in the
        // second, and the search would never get as far as the device number request.
        machine_.ClearFaults();
        machine_.InjectFault(Sim::Faults::Win32Error(each.kind, ERROR_IO_DEVICE));
        // The serial belongs to drive 0, so the comparison succeeds when the storage query works,
        // which the second case needs to reach its failing request.
        _KRA_EndDeviceInfo info = recordWithSerial("QDRIVE0000");
        CConsolidatedError error;
        EXPECT_EQ(getPhysicalDriveNumberForDisk(&info, error), -1) << each.kind;
        EXPECT_EQ(error.GetErrorCode(), CConsolidatedError::IOCTL_ERROR_CALL_FAILED) << each.kind;
        EXPECT_EQ(error.GetWin32Error(), ERROR_IO_DEVICE) << each.kind;
        EXPECT_EQ(error.ErrorMessageText(), each.message);
    }
}

TEST_F(PhysicalDriveNumberTest, AnInterfaceWhoseDetailCannotBeReadIsSkipped) {
    // Only the first interface is affected, and it leads to the one drive with the wanted serial.
    // Skipping it therefore ends in -1, with the error of the detail call kept for the caller.
    machine_.Interface(0).detailError = ERROR_GEN_FAILURE;
    _KRA_EndDeviceInfo info = recordWithSerial("QDRIVE0000");
    CConsolidatedError error;
    EXPECT_EQ(getPhysicalDriveNumberForDisk(&info, error), -1);
    EXPECT_EQ(
        error.ErrorMessageText(),
        "Received unexpected error from first SetupDiGetInterfaceDetail in getPhysicalDriveNumberForDisk");
    EXPECT_EQ(error.GetWin32Error(), ERROR_GEN_FAILURE);
}

// In STORAGE_DEVICE_DESCRIPTOR the serial number offset is the 32-bit field at byte 24. Setting it
// to 4000 must count as no serial at all, so the drive does not match.
TEST_F(PhysicalDriveNumberTest, ADescriptorSerialOutsideTheReplyIsNotRead) {
    // The serial number offset points past the bytes returned.
    machine_.InjectFault(Sim::Faults::Patch32(Sim::PhysicalDriveKinds::STORAGE_QUERY, 24, 4000));
    _KRA_EndDeviceInfo info = recordWithSerial("QDRIVE0000");
    CConsolidatedError error;
    EXPECT_EQ(getPhysicalDriveNumberForDisk(&info, error), -1);
    // Drive 0 does carry the wanted serial, so a count of zero shows that the search gave up on it
    // before asking for its number.
    EXPECT_EQ(drives_[0]->deviceNumberQueries, 0u);
}

} // namespace

// One middleware lookup per C API call: an end-device query and a volume query
// each ask the middleware for the drives once, however many disks they fill,
// and return the records that a lookup for every fill gives.
#include "ApiTestMachine.h"

#include "api/KraEndDeviceQueries.h"
#include "api/KraVolumeQueries.h"
#include "api/LegacyAddressLookup.h"
#include "api/LegacyScsiAddressMap.h"
#include "model/Session.h"
#include "sim/Faults.h"
#include "sim/ManagementDriver.h"

#include <algorithm>
#include <cstring>

namespace {

class DriveLookupPerCallTest : public ApiTest {
protected:
    // The kinds of the management requests since the log was last cleared, in order.
    std::vector<std::string> managementRequests() const {
        std::vector<std::string> kinds;
        for (const Sim::LoggedRequest& request : machine_.Log()) {
            if (request.kind.rfind("management.", 0) == 0) {
                kinds.push_back(request.kind);
            }
        }
        return kinds;
    }

    // The management requests of one lookup, made outside every call.
    std::vector<std::string> oneLookup() {
        machine_.ClearLog();
        MapLegacyAddressOfDisk(_ZUL_ScsiAddress{}, "NO SUCH DRIVE");
        return managementRequests();
    }

    // The session's object, borrowed from the table as a call's frame does.
    Session* borrow(DWORD id) {
        Session* session = nullptr;
        EXPECT_KRA_OK(ConvertToKraError(SessionTable::Instance().Acquire(id, &session)));
        return session;
    }

    Sim::Presets::MixedServer server_ = Sim::Presets::BuildMixedServer(machine_);
};

TEST_F(DriveLookupPerCallTest, AnEndDeviceQueryAsksTheMiddlewareOnceAndFillsAsBefore) {
    DWORD id = openSession();
    const std::vector<std::string> lookup = oneLookup();
    ASSERT_FALSE(lookup.empty());
    Session* session = borrow(id);
    std::size_t disks = 0;
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        for (const std::unique_ptr<Disk>& disk : controller->GetDisks()) {
            SCOPED_TRACE(testing::Message() << "disk handle " << disk->GetHandle());
            machine_.ClearLog();
            _KRA_EndDeviceInfo queried{};
            EXPECT_KRA_OK(KraGetEndDeviceInfo(id, disk->GetHandle(), &queried));
            EXPECT_EQ(managementRequests(), lookup);
            // The filler outside a call looks for itself, as every fill once did.
            _KRA_EndDeviceInfo filled{};
            std::memset(&filled, 0xA5, sizeof filled);
            EXPECT_KRA_OK(ConvertToKraError(fillEndDeviceInfo(session, *controller, *disk, &filled)));
            EXPECT_EQ(std::memcmp(&queried, &filled, sizeof queried), 0);
            ++disks;
        }
    }
    EXPECT_EQ(disks, 12u);
    SessionTable::Instance().Release(session);
    expectNoViolations();
}

TEST_F(DriveLookupPerCallTest, AVolumeQueryAsksTheMiddlewareOnceForAllTheDisksItFills) {
    DWORD id = openSession();
    const std::vector<std::string> lookup = oneLookup();
    Session* session = borrow(id);
    std::size_t volumes = 0;
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        for (const std::unique_ptr<RaidVolume>& volume : controller->GetVolumes()) {
            SCOPED_TRACE(testing::Message() << "volume handle " << volume->GetHandle());
            machine_.ClearLog();
            _KRA_VolumeInfo queried{};
            EXPECT_KRA_OK(KraGetVolumeInfo(id, volume->GetHandle(), &queried));
            EXPECT_EQ(managementRequests(), lookup);

            machine_.ClearLog();
            _KRA_VolumeInfo filled{};
            std::memset(&filled, 0xA5, sizeof filled);
            EXPECT_KRA_OK(ConvertToKraError(fillVolumeInfo(session, *controller, *volume, &filled)));
            // Outside a call, each disk the rules fill looks again.
            EXPECT_GE(managementRequests().size(), 2 * lookup.size());
            EXPECT_EQ(std::memcmp(&queried, &filled, sizeof queried), 0);
            ++volumes;
        }
    }
    EXPECT_EQ(volumes, 2u);
    SessionTable::Instance().Release(session);
    expectNoViolations();
}

TEST_F(DriveLookupPerCallTest, OfDrivesWithOneSerialTheFirstInIdentifierOrderGivesTheAddress) {
    auto& controller =
        server_.sata.management->Model().driver->controllers.at(server_.sata.management->Model().controller);
    auto source = controller.driveSource;
    std::vector<Sim::ManagementDrive> drives = source();
    ASSERT_GE(drives.size(), 2u);
    auto lowest = std::min_element(drives.begin(), drives.end(), [](const auto& a, const auto& b) {
        return ZUL::_zul_guid::FromBytes(a.identifier.data()) <
               ZUL::_zul_guid::FromBytes(b.identifier.data());
    });
    const std::string shared = lowest->serialNumber;
    // The lowest identifier's own address, while its serial is still its own.
    const _ZUL_ScsiAddress alone{6, 6, 6, 6};
    {
        DriveLookupScope call;
        MapLegacyAddressOfDisk(alone, shared);
    }
    const ZUL::Scsi expected = _ZUL_ScsiAddress::LegacyScsiToNew.Snapshot().at(alone);
    // Every SATA drive of the middleware reports that serial.
    controller.driveSource = [source, shared] {
        std::vector<Sim::ManagementDrive> changed = source();
        for (Sim::ManagementDrive& drive : changed) {
            drive.serialNumber = shared;
        }
        return changed;
    };
    const _ZUL_ScsiAddress legacy{7, 7, 7, 7};
    {
        DriveLookupScope call;
        MapLegacyAddressOfDisk(legacy, shared);
    }
    EXPECT_EQ(_ZUL_ScsiAddress::LegacyScsiToNew.Snapshot().at(legacy), expected);
    expectNoViolations();
}

TEST_F(DriveLookupPerCallTest, AScopeLooksOnceUntilAPopulationAndAnInnerScopeLooksForItself) {
    const std::vector<std::string> lookup = oneLookup();
    auto lookups = [&] { return managementRequests().size() / lookup.size(); };
    machine_.ClearLog();
    {
        DriveLookupScope call;
        MapLegacyAddressOfDisk(_ZUL_ScsiAddress{}, "A");
        MapLegacyAddressOfDisk(_ZUL_ScsiAddress{}, "B");
        EXPECT_EQ(lookups(), 1u);
        {
            DriveLookupScope inner;
            MapLegacyAddressOfDisk(_ZUL_ScsiAddress{}, "C");
            MapLegacyAddressOfDisk(_ZUL_ScsiAddress{}, "D");
            EXPECT_EQ(lookups(), 2u);
        }
        MapLegacyAddressOfDisk(_ZUL_ScsiAddress{}, "E");
        EXPECT_EQ(lookups(), 2u);
        // A population in the call: what the call learned may be out of date.
        Session fresh;
        EXPECT_KRA_OK(ConvertToKraError(fresh.Populate()));
        machine_.ClearLog();
        MapLegacyAddressOfDisk(_ZUL_ScsiAddress{}, "F");
        MapLegacyAddressOfDisk(_ZUL_ScsiAddress{}, "G");
        EXPECT_EQ(lookups(), 1u);
    }
    machine_.ClearLog();
    DriveLookupScope next;
    MapLegacyAddressOfDisk(_ZUL_ScsiAddress{}, "H");
    EXPECT_EQ(lookups(), 1u);
    EXPECT_EQ(managementRequests().size(), lookup.size());
    expectNoViolations();
}

TEST_F(DriveLookupPerCallTest, AFailedLookupMapsEveryAddressOfTheCallToItselfAndTheNextCallLooksAgain) {
    const _ZUL_ScsiAddress first{1, 2, 3, 4};
    const _ZUL_ScsiAddress second{5, 6, 7, 8};
    machine_.InjectFault(Sim::Faults::Win32Error(Sim::ManagementKind::ControllerInfo, ERROR_GEN_FAILURE, 1));
    machine_.ClearLog();
    {
        DriveLookupScope call;
        MapLegacyAddressOfDisk(first, "QS2400A0001");
        std::size_t sent = machine_.Log().size();
        MapLegacyAddressOfDisk(second, "QS2400A0001");
        EXPECT_EQ(machine_.Log().size(), sent);
    }
    auto map = _ZUL_ScsiAddress::LegacyScsiToNew.Snapshot();
    EXPECT_EQ(map.at(first), ZUL::Scsi(1, 2, 3, 4));
    EXPECT_EQ(map.at(second), ZUL::Scsi(5, 6, 7, 8));
    {
        DriveLookupScope call;
        MapLegacyAddressOfDisk(first, "QS2400A0001");
    }
    EXPECT_NE(_ZUL_ScsiAddress::LegacyScsiToNew.Snapshot().at(first), ZUL::Scsi(1, 2, 3, 4));
}

} // namespace

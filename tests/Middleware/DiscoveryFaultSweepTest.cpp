// The discovery path on the mixed server with each of its requests failed in
// turn, in every way a driver can fail one, under buffered I/O: the device
// table, each entry's controller dictionary, UpdateControllers and every
// controller's drives. Each part gives an error, the full picture, or the
// picture without the faulted device; never a wrong one.
#include "sim/Faults.h"
#include "sim/Presets.h"

#include "Middleware/StorageManagement.h"
#include "Middleware/VyreException.h"
#include "locator/CDeviceLocatorControllerDictionary.h"
#include "locator/DeviceLocator.h"
#include "locator/DeviceLocatorTable.h"
#include "platform/Clock.h"
#include "platform/ProcessState.h"
#include "platform/TextConversion.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Two uppercase digits per byte: 0A FF becomes 0AFF. With size 0 the pointer is not read and the
// text is empty. The pair buffer has room for two digits and the terminator.
std::string hexOf(const void* bytes, std::size_t size) {
    std::string text;
    char pair[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<const std::uint8_t*>(bytes)[i]);
        text += pair;
    }
    return text;
}

// Gives identifiers a printable form that serves as map key and appears in failure messages.
std::string guidText(const ZUL::_zul_guid& guid) {
    std::uint8_t bytes[16];
    guid.ToBytes(bytes);
    return hexOf(bytes, sizeof bytes);
}

// What one discovery found. Each part is empty when it failed (failed set).
struct Picture {
    // Device table: the kinds in table order.
    std::vector<DWORD> tableKinds;
    // Per table entry (by kind): its controller dictionary, or absent when it failed.
    std::map<DWORD, std::string> dictionaries;
    // The controller maps are read after a failed update too, so they may hold entries while this
    // is set.
    bool updateFailed = false;
    // Controllers by identifier: their record and the device path they came from.
    std::map<std::string, std::string> controllers;
    // Kept apart from the record so that the sweep can tell which device a left-out controller
    // belonged to.
    std::map<std::string, std::string> controllerPaths;
    // Drives by controller identifier; absent when reading them failed. The
    // hosts of their SCSI addresses apart: a host is the position of the
    // controller's device among those found, so it moves when a device is left out.
    std::map<std::string, std::set<std::string>> drives;
    std::map<std::string, std::set<unsigned>> hosts;
};

// Flattens the dictionary into one string, so that one comparison covers all its values. The text
// is built even after an error; the caller has to look at failed before using it.
std::string dictionaryOf(HANDLE device, bool* failed) {
    CDeviceLocatorControllerDictionary dictionary(device);
    CConsolidatedError error;
    dictionary.Invoke(error);
    *failed = CConsolidatedError::IsError(error);
    DWORD pciSize = 0, oromSize = 0, driverSize = 0;
    const BYTE* pci = dictionary.GetPciConfiguration(&pciSize);
    const BYTE* orom = dictionary.GetOromVersion(&oromSize);
    const BYTE* driver = dictionary.GetDriverVersion(&driverSize);
    return std::to_string(dictionary.GetControllerType()) + "/" +
           std::to_string(dictionary.GetHardwareXor()) + "/" +
           std::to_string(dictionary.GetPrebootDriverType()) + "/" + hexOf(pci, pciSize) + "/" +
           hexOf(orom, oromSize) + "/" + hexOf(driver, driverSize);
}

// Takes the steps in a fixed order: device table, dictionaries, controllers, drives. Faults are
// aimed by call number, so the order must be the same in each run for a number to mean the same
// request.
Picture discover() {
    Picture picture;
    DeviceLocator::Enumerate();
    for (int index = 0; index < DeviceLocator::EntryCount(); ++index) {
        DeviceLocatorEntry* entry = DeviceLocator::GetEntry(index);
        picture.tableKinds.push_back(entry->kind);
        bool failed = false;
        std::string dictionary = dictionaryOf(entry->device, &failed);
        if (!failed) {
            // Keyed by kind, which suffices as long as no two entries of the table share one.
            picture.dictionaries[entry->kind] = dictionary;
        }
    }
    ZUL::StorageManagement storage;
    try {
        storage.UpdateControllers(storage.GetControllers());
    } catch (const ZUL::VyreException&) {
        // A failed update does not end the run: whatever controllers are present afterwards are
        // recorded and must still be right.
        picture.updateFailed = true;
    }
    for (const auto& [identifier, controller] : storage.GetControllers().ByIdentifier()) {
        std::string key = guidText(identifier);
        picture.controllers[key] = controller->GetName() + "/" + std::to_string(controller->GetNumber()) +
                                   "/" + std::to_string(controller->GetType()) + "/" +
                                   std::to_string(controller->GetMaxVolumesPerArray()) + "/" +
                                   std::to_string(controller->GetDescriptorMaximum()) + "/" +
                                   hexOf(controller->GetEntry().data(), controller->GetEntry().size());
        picture.controllerPaths[key] = Platform::WideToNarrow(controller->GetDeviceHandle()->GetDevicePath());
        // A new map per controller, because RefreshDriveMap keeps records that are already there
        // and would mix the drives of several controllers.
        ZUL::DriveMap drives;
        try {
            storage.RefreshDriveMap(*controller, drives);
        } catch (const ZUL::VyreException&) {
            // Leaves the controller without an entry in drives, which marks a failed read.
            continue;
        }
        // Creates the entry before the loop, so a controller read successfully but without drives
        // has an empty set and differs from a failed one.
        std::set<std::string>& found = picture.drives[key];
        for (const auto& [driveIdentifier, drive] : drives) {
            const ZUL::Scsi& scsi = drive->GetScsi();
            found.insert(guidText(driveIdentifier) + "/" + drive->GetSerialNumber() + "/" +
                         std::to_string(drive->GetCapacity()) + "/" + std::to_string(scsi.GetBus()) + "." +
                         std::to_string(scsi.GetTarget()) + "." + std::to_string(scsi.GetLun()));
            // The host is left out of the text above, so the drives stay comparable when it moves.
            picture.hosts[key].insert(scsi.host);
        }
    }
    return picture;
}

// The log lists the requests to fail, and kindOfPath leads from a request's device to the table
// kind that may drop out.
struct DiscoveryRun {
    Picture picture;
    std::vector<Sim::LoggedRequest> log;
    std::map<std::string, DWORD> kindOfPath;
};

// One complete discovery on a newly built server, with at most one fault; a null pointer gives the
// baseline.
DiscoveryRun discoverOnServer(const Sim::Fault* fault) {
    // Whatever an earlier run left in process state, such as queued identifiers, would change
    // which requests are sent and so break the call numbers.
    Platform::ResetProcessState();
    Sim::VirtualClock clock;
    // The local clock is declared outside the inner block and therefore outlives the machine.
    Platform::InstallClock(&clock);
    DiscoveryRun run;
    {
        Sim::SimMachine machine;
        Sim::ScopedMachine installed(machine);
        Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine);
        run.kindOfPath = {{server.sata.path, DEVICE_KIND_SATA_RAID},
                          {server.nvme.path, DEVICE_KIND_NVME_RAID},
                          {server.spanning.path, DEVICE_KIND_HOX}};
        // Injected after the server is built and before discovery starts, so counting begins with
        // discovery's own requests.
        if (fault != nullptr) {
            machine.InjectFault(*fault);
        }
        run.picture = discover();
        run.log = machine.Log();
        // Checked with a fault as well: a failed request does not excuse a rule broken in the
        // requests that follow.
        EXPECT_EQ(machine.Violations(), std::vector<std::string>{});
        // Process state is reset while the machine still exists, because the device table holds
        // handles to its devices.
        Platform::ResetProcessState();
    }
    // Puts the shared test clock back before the local one is destroyed on return.
    Platform::InstallClock(&TestSupport::Clock());
    return run;
}

// Whether `part` is `whole` with none, or only the entries of `leftOut`, missing.
bool tableFits(const std::vector<DWORD>& part, const std::vector<DWORD>& whole, DWORD leftOut) {
    // Order counts too. For a whole of 1, 2, 3 with 2 left out, only 1, 2, 3 and 1, 3 fit; 3, 1 or
    // 1 alone do not.
    std::vector<DWORD> without;
    for (DWORD kind : whole) {
        if (kind != leftOut) {
            without.push_back(kind);
        }
    }
    return part == whole || part == without;
}

struct FaultKind {
    const char* name;
    // Builds the fault for one call of one request kind, with calls counted from 1.
    std::function<Sim::Fault(const std::string& kind, unsigned call)> make;
};

// The makers share one signature, so the sweep can combine each of the nine ways to fail with each
// request.
const FaultKind faultKinds[] = {
    {"general failure",
     [](const std::string& k, unsigned c) { return Sim::Faults::Win32Error(k, ERROR_GEN_FAILURE, c); }},
    {"failure without an error number",
     [](const std::string& k, unsigned c) { return Sim::Faults::Win32Error(k, 0, c); }},
    {"busy", [](const std::string& k, unsigned c) { return Sim::Faults::Busy(k, c); }},
    {"no bytes", [](const std::string& k, unsigned c) { return Sim::Faults::NoBytes(k, c); }},
    {"fewer bytes than the frame",
     [](const std::string& k, unsigned c) { return Sim::Faults::ShorterThanFrame(k, c); }},
    {"header length 0", [](const std::string& k, unsigned c) { return Sim::Faults::ZeroHeaderLength(k, c); }},
    {"one byte short", [](const std::string& k, unsigned c) { return Sim::Faults::ShortReply(k, 1, c); }},
    {"overrun", [](const std::string& k, unsigned c) { return Sim::Faults::Overrun(k, 1, c); }},
    {"return code", [](const std::string& k, unsigned c) { return Sim::Faults::ReturnCode(k, 0x7777, c); }},
};

TEST(DiscoveryFaultSweep, EveryFailedRequestGivesAnErrorTheFullPictureOrLeavesTheDeviceOut) {
    DiscoveryRun baseline = discoverOnServer(nullptr);
    const Picture& full = baseline.picture;
    // The baseline has to be complete, since the comparisons below loop over what was found and
    // would pass on empty pictures.
    ASSERT_EQ(full.tableKinds.size(), 3u);
    ASSERT_EQ(full.dictionaries.size(), 3u);
    ASSERT_FALSE(full.updateFailed);
    ASSERT_EQ(full.controllers.size(), 3u);
    ASSERT_EQ(full.drives.size(), 3u);
    ASSERT_FALSE(full.drives.begin()->second.empty());

    // Every request of the discovery, by kind and call number.
    std::map<std::string, unsigned> calls;
    std::vector<std::pair<std::string, unsigned>> requests;
    std::vector<std::string> paths;
    for (const Sim::LoggedRequest& request : baseline.log) {
        // Numbers the requests per kind, not overall: a log of kinds A, B, A becomes A 1, B 1, A
        // 2. The paths list grows in step, so one index serves both.
        requests.emplace_back(request.kind, ++calls[request.kind]);
        paths.push_back(request.path);
    }
    // Guards against a baseline that sent hardly any requests and left the sweep with little to
    // test.
    ASSERT_GT(requests.size(), 20u);

    for (std::size_t r = 0; r < requests.size(); ++r) {
        const auto& [kind, call] = requests[r];
        auto faultedKind = baseline.kindOfPath.find(paths[r]);
        ASSERT_NE(faultedKind, baseline.kindOfPath.end()) << paths[r];
        for (const FaultKind& faultKind : faultKinds) {
            SCOPED_TRACE(testing::Message() << kind << " call " << call << ", " << faultKind.name);
            Sim::Fault fault = faultKind.make(kind, call);
            // Each combination gets a whole discovery of its own, so no fault can influence the
            // next.
            Picture got = discoverOnServer(&fault).picture;

            EXPECT_TRUE(tableFits(got.tableKinds, full.tableKinds, faultedKind->second));
            for (const auto& [entryKind, dictionary] : got.dictionaries) {
                // Only the dictionaries that were read are compared; an absent one counts as a
                // reported error.
                EXPECT_EQ(dictionary, full.dictionaries.at(entryKind)) << "kind " << entryKind;
            }
            for (const auto& [identifier, record] : got.controllers) {
                // Has to stop the test, because the lookups below would throw for an unknown
                // identifier.
                ASSERT_EQ(full.controllers.count(identifier), 1u) << "an unknown controller " << identifier;
                EXPECT_EQ(record, full.controllers.at(identifier));
                EXPECT_EQ(got.controllerPaths.at(identifier), full.controllerPaths.at(identifier));
            }
            // With devices at positions 0, 1 and 2, losing the first moves the other two to 0 and
            // 1. Hosts are therefore compared only when no controller is left out.
            bool leftOut = got.controllers.size() < full.controllers.size();
            if (!got.updateFailed) {
                // Without an error only the faulted device's controllers may be missing.
                for (const auto& [identifier, record] : full.controllers) {
                    if (got.controllers.count(identifier) == 0) {
                        EXPECT_EQ(full.controllerPaths.at(identifier), paths[r]) << "left out " << identifier;
                    }
                }
            }
            for (const auto& [identifier, drives] : got.drives) {
                // A drive list that was read must be complete; a shortened one without an error is
                // what this comparison catches.
                EXPECT_EQ(drives, full.drives.at(identifier)) << "drives of " << identifier;
                if (!leftOut) {
                    EXPECT_EQ(got.hosts[identifier], full.hosts.at(identifier)) << "hosts of " << identifier;
                }
            }
        }
    }
}

} // namespace

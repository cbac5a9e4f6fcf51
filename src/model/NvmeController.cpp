/*
 * Populates controllers whose disks come from the dictionary and the RAID configuration. Both
 * Populate methods run readDictionary, readDiskCount and createPortsAndDisks in that order, return
 * at the first of the two reads that fails, and finish with the base population once ports and
 * disks are in place. createPortsAndDisks calls back into the kind through createPort and
 * createDisk. The two kinds differ in when they register their name and in which device entry
 * receives the requests.
 */
#include "NvmeController.h"

#include "ModelRequests.h"
#include "NvmeDisk.h"

#include "locator/DeviceLocator.h"

#include <cstdio>

// The dictionary goes before the buffer it was decoded from. Left to member destruction the order
// would be reversed, as the buffer is declared last.
DictionaryRaidController::~DictionaryRaidController() {
    dictionary.reset();
    dictionaryBuffer.reset();
}

// Both objects are replaced before the first request, so after a failure the getters return
// non-null objects. The buffer has to be filled before the dictionary decodes it.
CConsolidatedError DictionaryRaidController::readDictionary(DeviceLocatorEntry* deviceEntry,
                                                            const char* populateName) {
    CConsolidatedError error;
    dictionary = std::make_unique<CDictionaryController>();
    dictionaryBuffer = std::make_unique<CDictionaryBuffer>(deviceEntry);
    dictionaryBuffer->Fill(error);
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not get Controller dictionary field values in %s", populateName);
        return error;
    }
    dictionary->Invoke(error, *dictionaryBuffer);
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not retrieve buffer information in %s", populateName);
        return error;
    }
    // A dictionary without a whole version record leaves that version unset.
    SetRaidDriverVersion(dictionary->GetDriverVersionRecord());
    SetRaidOromVersion(dictionary->GetOromVersionRecord());
    prebootDriverType = dictionary->GetPrebootDriverType();
    return error;
}

CConsolidatedError DictionaryRaidController::readDiskCount(DeviceLocatorEntry* deviceEntry,
                                                           const char* populateName, DWORD& diskCount) {
    auto configuration = Model::MakeVerifiedRequest<CIoctlRaidCfgGroup>(deviceEntry);
    CConsolidatedError error = configuration->Invoke();
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not get cfg group info in %s", populateName);
        return error;
    }
    diskCount = configuration->GetNumDisks();
    return error;
}

void DictionaryRaidController::createPortsAndDisks(DeviceLocatorEntry* deviceEntry, DWORD diskCount) {
    int entryNumber = Model::DeviceEntryNumber(deviceEntry);
    // Counts the disks that succeeded and serves as the next disk number, apart from the port
    // number. With a count of 3, where disk 1 fails once and then succeeds, port 1 is dropped and
    // the result is port 0 with disk 0 and port 2 with disk 1.
    DWORD disksWithHandle = 0;
    // The cap keeps number at 255 or below, so the cast to UCHAR loses nothing.
    for (DWORD number = 0; number < diskCount && number < MAX_PORTS; ++number) {
        std::unique_ptr<Port> port = createPort(entryNumber, static_cast<UCHAR>(number));
        CConsolidatedError diskError;
        std::unique_ptr<Disk> disk = createDisk(deviceEntry, disksWithHandle, diskError);
        // Leaving here destroys the port as well, so ports and disks are added only in pairs.
        if (CConsolidatedError::IsError(diskError)) {
            continue;
        }
        ++disksWithHandle;
        ports.push_back(std::move(port));
        disks.push_back(std::move(disk));
    }
}

CConsolidatedError NvmeController::Populate(DeviceLocatorEntry* deviceEntry, DWORD) {
    CConsolidatedError error = readDictionary(deviceEntry, "NvmeController::Populate");
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    DWORD diskCount = 0;
    error = readDiskCount(deviceEntry, "NvmeController::Populate", diskCount);
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    char name[32];
    // The prefix takes 5 characters, a signed 32-bit number at most 11 and the terminator 1: 17 of
    // the 32 bytes.
    std::snprintf(name, sizeof name, "NVMe-%d", Model::DeviceEntryNumber(deviceEntry));
    // Comes after both requests, so a controller that cannot be read registers no name.
    registerName(name);
    createPortsAndDisks(deviceEntry, diskCount);
    return Controller::Populate(deviceEntry, 0);
}

std::unique_ptr<Port> NvmeController::createPort(int entryNumber, UCHAR portNumber) const {
    auto port = std::make_unique<NvmePort>();
    port->Populate(entryNumber, portNumber);
    return port;
}

std::unique_ptr<Disk> NvmeController::createDisk(DeviceLocatorEntry* deviceEntry, DWORD diskNumber,
                                                 CConsolidatedError& error) {
    auto disk = std::make_unique<NvmeDisk>();
    error = disk->Populate(deviceEntry, diskNumber, this);
    return disk;
}

namespace {

// The first spanning entry of the device table; the given one when the table has none.
DeviceLocatorEntry* spanningEntryOr(DeviceLocatorEntry* given) {
    DeviceLocator::Enumerate();
    DeviceLocatorEntry* first = DeviceLocator::GetEntry(DeviceLocator::NextEntryOfType(DEVICE_KIND_HOX, -1));
    return first != nullptr ? first : given;
}

} // namespace

CConsolidatedError SpanningHOXController::Populate(DeviceLocatorEntry* deviceEntry, DWORD) {
    char name[32];
    std::snprintf(name, sizeof name, "HOX-%d", Model::DeviceEntryNumber(deviceEntry));
    registerName(name);
    // The name above uses the number of the given entry. The requests and the ports below use the
    // spanning entry, so their entry number can differ from the one in the name.
    DeviceLocatorEntry* spanningEntry = spanningEntryOr(deviceEntry);
    CConsolidatedError error = readDictionary(spanningEntry, "SpanningHOXController::Populate");
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    DWORD diskCount = 0;
    error = readDiskCount(spanningEntry, "SpanningHOXController::Populate", diskCount);
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    createPortsAndDisks(spanningEntry, diskCount);
    // The second parameter is unnamed, so index is the controller's own member and not the
    // caller's argument.
    return Controller::Populate(spanningEntry, index);
}

std::unique_ptr<Port> SpanningHOXController::createPort(int entryNumber, UCHAR portNumber) const {
    auto port = std::make_unique<HoxPort>();
    port->Populate(entryNumber, portNumber);
    return port;
}

std::unique_ptr<Disk> SpanningHOXController::createDisk(DeviceLocatorEntry* deviceEntry, DWORD diskNumber,
                                                        CConsolidatedError& error) {
    auto disk = std::make_unique<HoxDisk>();
    error = disk->Populate(deviceEntry, diskNumber, this);
    return disk;
}

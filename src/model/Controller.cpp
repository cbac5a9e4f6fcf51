#include "Controller.h"

#include "HandleManager.h"
#include "ModelRequests.h"

#include <cstring>

namespace {

// State flags of a RAID disk record that let it merge into a port disk.
constexpr DWORD MERGE_FLAGS_FORM_1 = 0x12;
// A record with only bit 0x02 set merges in form 1 (0x02 & 0x12 is non-zero) but is appended as a
// separate disk in form 2 (0x02 & 0x10 is 0).
constexpr DWORD MERGE_FLAGS_FORM_2 = 0x10;

// The source must be non-null and have VERSION_SIZE readable bytes; the callers check only for
// null.
std::unique_ptr<Controller::VersionRecord> copyOf(const BYTE* version) {
    auto copy = std::make_unique<Controller::VersionRecord>();
    std::memcpy(copy->data(), version, Controller::VERSION_SIZE);
    return copy;
}

} // namespace

// Disks and volumes are cleared before the arrays they may point to. Implicit member destruction
// runs in reverse order of declaration and would free the arrays first.
Controller::~Controller() {
    raidDriverVersion.reset();
    raidOromVersion.reset();
    configGroup.reset();
    disks.clear();
    volumes.clear();
    arrays.clear();
    ports.clear();
}

CConsolidatedError Controller::Populate(DeviceLocatorEntry* deviceEntry, DWORD indexArgument) {
    return populateRaid(deviceEntry, false, indexArgument);
}

CConsolidatedError Controller::Populate(DeviceLocatorEntry* deviceEntry) {
    return populateRaid(deviceEntry, true, 0);
}

void Controller::registerName(const char* handleName) {
    handle = HandleManager::Instance()->GetHandle(HANDLE_KIND_CONTROLLER, handleName);
    // The remembered handles were derived from the previous handle, so they must not outlive it.
    derivedHandles.Forget();
}

CConsolidatedError Controller::populateRaid(DeviceLocatorEntry* deviceEntry, bool mergePortForm,
                                            DWORD indexArgument) {
    configGroup = Model::MakeVerifiedRequest<CIoctlRaidCfgGroup>(deviceEntry);
    CConsolidatedError error = configGroup->Invoke();
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not get cfg group info in Controller::Populate");
        return error;
    }
    // The lists are not cleared here: port disks found beforehand must stay in place as merge
    // targets.
    error = readArrays(deviceEntry);
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    error = readVolumes(deviceEntry);
    if (CConsolidatedError::IsError(error)) {
        return error;
    }
    error = readRaidDisks(deviceEntry, mergePortForm ? MERGE_FLAGS_FORM_2 : MERGE_FLAGS_FORM_1);
    // Runs even when the disk reading returned an error, and must follow it, because merging
    // compares the addresses as they were before this adjustment.
    fixAddresses(mergePortForm, indexArgument);
    if (CConsolidatedError::IsSuccessful(error)) {
        // The entry is stored only on full success; after an error it keeps its earlier value.
        entry = deviceEntry;
    }
    return error;
}

CConsolidatedError Controller::readArrays(DeviceLocatorEntry* deviceEntry) {
    CConsolidatedError error;
    for (DWORD ordinal = 0; ordinal < configGroup->GetNumArrays(); ++ordinal) {
        auto array = std::make_unique<RaidArray>();
        error = array->Populate(deviceEntry, ordinal, this);
        if (CConsolidatedError::IsError(error)) {
            return error;
        }
        arrays.push_back(std::move(array));
    }
    return error;
}

CConsolidatedError Controller::readVolumes(DeviceLocatorEntry* deviceEntry) {
    CConsolidatedError error;
    for (DWORD ordinal = 0; ordinal < configGroup->GetNumRaidDevs(); ++ordinal) {
        auto volume = std::make_unique<RaidVolume>();
        error = volume->Populate(deviceEntry, ordinal, this);
        if (CConsolidatedError::IsError(error)) {
            return error;
        }
        // A volume whose array ordinal matches no listed array is still kept, without an array
        // pointer being set here.
        if (RaidArray* array = GetArrayByOrdinal(volume->GetVolumeGroup()->GetArrayOrd())) {
            volume->setArrayPtr(array);
        }
        volumes.push_back(std::move(volume));
    }
    return error;
}

CConsolidatedError Controller::readRaidDisks(DeviceLocatorEntry* deviceEntry, DWORD mergeFlags) {
    CConsolidatedError error;
    for (DWORD ordinal = 0; ordinal < configGroup->GetNumDisks(); ++ordinal) {
        auto disk = std::make_unique<Disk>();
        // A disk that cannot be read is left out; its failure stays the result
        // until a later disk's replaces it.
        error = disk->Populate(deviceEntry, ordinal, this);
        if (CConsolidatedError::IsError(error)) {
            continue;
        }
        CIoctlRaidDiskGroup& record = *disk->GetRaidDiskGroup();
        if (RaidArray* array = GetArrayByOrdinal(record.GetArrayOrd())) {
            disk->setArrayPtr(array);
        }
        Disk* partner = nullptr;
        // Without a merge flag the disk is appended even if another has its address. The search
        // also covers RAID disks appended in earlier passes, and the first match wins.
        if ((record.GetDiskStateFlags() & mergeFlags) != 0) {
            for (const auto& existing : disks) {
                if (existing->GetAddress() == disk->GetAddress()) {
                    partner = existing.get();
                    break;
                }
            }
        }
        if (partner != nullptr) {
            // The merged-from disk stays owned by this pass and is destroyed at its end, so no
            // pointer to it may be kept.
            partner->MergeRaidData(*disk);
        } else {
            disks.push_back(std::move(disk));
        }
    }
    return error;
}

void Controller::fixAddresses(bool mergePortForm, DWORD indexArgument) {
    if (!mergePortForm && GetKind() == ControllerKind::Spanning) {
        for (const auto& disk : disks) {
            // The host is the top byte, and the sum wraps within it. With index 0x0103 only 0x03
            // is added: 0x02001234 becomes 0x05001234, and a host of 0xFF becomes 0x02. The mask
            // keeps the lower 24 bits unchanged.
            DWORD host = ((disk->GetAddress2() >> 24) + (indexArgument & 0xFF)) & 0xFF;
            disk->SetAddress2((disk->GetAddress2() & 0x00FFFFFF) | (host << 24));
        }
    } else if (mergePortForm && GetKind() == ControllerKind::Ahci) {
        for (const auto& disk : disks) {
            // Clears the host byte, so 0x03000100 becomes 0x00000100.
            disk->SetAddress(disk->GetAddress() & 0x00FFFFFF);
        }
    }
}

CConsolidatedError Controller::SetRaidDriverVersion(const BYTE* version) {
    CConsolidatedError error;
    if (version == nullptr) {
        error.SetError(CConsolidatedError::GENERAL_ERROR_NULL_PARAMETER,
                       "Invalid parameter passed in to Controller::SetRaidDriverVersion");
        return error;
    }
    // Frees the previous copy, so pointers obtained earlier from GetRaidDriverVersion become
    // invalid. A null argument returns before this and leaves the stored version as it was.
    raidDriverVersion = copyOf(version);
    return error;
}

CConsolidatedError Controller::SetRaidOromVersion(const BYTE* version) {
    CConsolidatedError error;
    if (version == nullptr) {
        error.SetError(CConsolidatedError::GENERAL_ERROR_NULL_PARAMETER,
                       "Invalid parameter passed in to Controller::SetRaidOromVersion");
        return error;
    }
    raidOromVersion = copyOf(version);
    return error;
}

namespace {

template <typename List> auto* firstWithOrdinal(const List& list, DWORD ordinal) {
    for (const auto& item : list) {
        if (item->GetOrdinal() == ordinal) {
            return item.get();
        }
    }
    return static_cast<typename List::value_type::pointer>(nullptr);
}

} // namespace

RaidArray* Controller::GetArrayByOrdinal(DWORD ordinal) const {
    return firstWithOrdinal(arrays, ordinal);
}

Disk* Controller::GetDiskByOrdinal(DWORD ordinal) const {
    return firstWithOrdinal(disks, ordinal);
}

RaidVolume* Controller::GetVolumeByOrdinal(DWORD ordinal) const {
    return firstWithOrdinal(volumes, ordinal);
}

Disk* Controller::GetDiskBySerialNumber(const char* serial) const {
    if (serial == nullptr) {
        return nullptr;
    }
    for (const auto& disk : disks) {
        // The comparison stops at a terminator or after SERIAL_LENGTH characters. "ABC" does not
        // match "ABCD", but serials that differ only beyond that length do match.
        if (std::strncmp(disk->GetSerialNumber().c_str(), serial, Disk::SERIAL_LENGTH) == 0) {
            return disk.get();
        }
    }
    return nullptr;
}

/*
 * Derives what the API reports about a disk from its RAID record: the state from the flag bits,
 * the usage from the usage code. KraGetDiskState then adjusts the state for members of recovery
 * volumes, and getArrayOfDisk asks the device itself which array member is the master.
 * refineDiskUsageForReadOnlyMount works on the result of the other steps, so the state, usage and
 * serial number must already be in the info record when it is called.
 */
#include "DiskStateRules.h"

#include "ControllerOfObject.h"
#include "IdentifyView.h"
#include "KraControllerQueries.h"
#include "KraErrors.h"
#include "SerialNumberMatch.h"

#include "ioctl/CIoctlRaidArrayDiskGroup.h"
#include "locator/DeviceLocator.h"

#include <cstring>

namespace {

using Error = CConsolidatedError;

// Bits of a RAID disk record's state flags.
constexpr DWORD FLAG_FAILED = 1u << 2, FLAG_PRESENT = 1u << 4, FLAG_MANUAL_OFFLINE = 1u << 7,
                FLAG_SMART_EVENT = 1u << 9, FLAG_UNKNOWN = 1u << 11, FLAG_OFFLINE = 1u << 15,
                FLAG_LOCKED = 1u << 24;
// Bit 16 set with bit 6 clear: a disk this driver cannot use.
constexpr DWORD INCOMPATIBLE_MASK = 0x10040, INCOMPATIBLE_VALUE = 0x10000;
// Flags of a recovery volume's record.
constexpr DWORD RECOVERY_VOLUME_FLAGS = 0x800 | 0x400;
// The low byte of a recovery volume's usage word when it is mounted read-only.
constexpr BYTE USAGE_READ_ONLY_MOUNT = 2;

constexpr DWORD USAGE_CODE_MEMBER = 0, USAGE_CODE_PASS_THROUGH = 2;

// A volume without a group record is not a recovery volume; either of the two flags is enough to
// make it one.
bool isRecoveryVolume(const RaidVolume& volume) {
    CIoctlRaidVolumeGroup* record = volume.GetVolumeGroup();
    return record != nullptr && (record->GetVolumeFlags() & RECOVERY_VOLUME_FLAGS) != 0;
}

void setStates(_KRA_EndDeviceInfo* info, std::uint32_t state) {
    info->state = state;
    info->kraDiskState = state;
}

void setUsage(_KRA_EndDeviceInfo* info, std::uint32_t usage) {
    info->usage = usage;
    info->kraDiskUsage = usage;
}

// A controller with a recovery volume mounted read-only.
bool mountsRecoveryReadOnly(const Controller& controller) {
    for (const std::unique_ptr<RaidVolume>& volume : controller.GetVolumes()) {
        // The recovery test comes first because it also establishes that the volume group is not
        // null before its usage is read.
        if (isRecoveryVolume(*volume) &&
            volume->GetVolumeGroup()->GetVolumeUsage() == USAGE_READ_ONLY_MOUNT) {
            return true;
        }
    }
    return false;
}

std::string recordSerialOf(CIoctlRaidDiskGroup& record) {
    // The buffer is zeroed and one character longer than a serial number, which leaves room for
    // the terminator.
    char serial[Disk::SERIAL_LENGTH + 1] = {};
    record.GetSerialNumber(serial, sizeof serial);
    return serial;
}

} // namespace

std::uint32_t DiskUsageOfCode(DWORD usageCode) {
    switch (usageCode) {
    case 0:
        return KraDiskUsageArrayMember;
    case 2:
        return KraDiskUsagePassThru;
    case 3:
        return KraDiskUsageOfflineArray;
    case 4:
        return KraDiskUsageSpare;
    case 5:
        return KraDiskUsageJournaling;
    default:
        return KraDiskUsageUnknown;
    }
}

// Several bits may be set at once, so the order of the tests is the rule. Flags 0x210 (present,
// SMART event) give the SMART state, but 0x214 adds the failed bit and gives failed. Flags 0x8000
// give offline although the present bit is clear, because offline is tested before missing.
DiskStates DiskStatesOfFlags(DWORD flags) {
    auto same = [](std::uint32_t state) { return DiskStates{state, state}; };
    if ((flags & FLAG_LOCKED) != 0) {
        return same(KraDiskStateLocked);
    }
    // This is the one case where the two states differ. 0x10000 matches, while 0x10040 has bit 6
    // set as well and falls through to the later tests.
    if ((flags & INCOMPATIBLE_MASK) == INCOMPATIBLE_VALUE) {
        return {KraDiskStateIncompatible, KraDiskStateUnsupported};
    }
    if ((flags & FLAG_OFFLINE) != 0) {
        return same(KraDiskStateOffline);
    }
    if ((flags & FLAG_MANUAL_OFFLINE) != 0) {
        return same(KraDiskStateManualOffline);
    }
    if ((flags & FLAG_PRESENT) == 0) {
        return same(KraDiskStateMissing);
    }
    if ((flags & FLAG_UNKNOWN) != 0) {
        return same(KraDiskStateUnknown);
    }
    if ((flags & FLAG_FAILED) != 0) {
        return same(KraDiskStateFailed);
    }
    if ((flags & FLAG_SMART_EVENT) != 0) {
        return same(KraDiskStateSmartEventTriggered);
    }
    return same(KraDiskStateNormal);
}

CConsolidatedError KraGetDiskState(Session* session, const Disk* disk, _KRA_EndDeviceInfo* info) {
    if (disk == nullptr || !disk->HasRaidRecord()) {
        return KraErrors::Make(Error::GENERAL_ERROR_NULL_PARAMETER,
                               "Invalid Disk Handle passed in KraGetDiskState");
    }
    Error error;
    if (disk->GetOwner() != nullptr) {
        // The controller info is read for its error alone and then dropped. An error does not stop
        // the function: the state is still filled in below, and the error is returned at the end.
        _KRA_ControllerInfo controllerInfo{};
        error = fillControllerInfo(session, *disk->GetOwner(), &controllerInfo);
    }
    CIoctlRaidDiskGroup& record = *disk->GetRaidDiskGroup();
    DWORD flags = record.GetDiskStateFlags();
    DiskStates states = DiskStatesOfFlags(flags);
    info->state = states.state;
    info->kraDiskState = states.kraDiskState;
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        for (const std::unique_ptr<RaidVolume>& volume : controller->GetVolumes()) {
            // Recovery volumes are matched to the disk by array ordinal, over all controllers of
            // the session and not just the disk's owner.
            if (!isRecoveryVolume(*volume) ||
                volume->GetVolumeGroup()->GetArrayOrd() != record.GetArrayOrd()) {
                continue;
            }
            // For such a member a clear present bit outranks whatever the flag rules chose: 0x8000
            // changes from offline to missing. With the bit set, 0x90 changes from manual offline
            // to offline, and other states stay as they are.
            if ((flags & FLAG_PRESENT) == 0) {
                setStates(info, KraDiskStateMissing);
            } else if (info->state == KraDiskStateManualOffline) {
                setStates(info, KraDiskStateOffline);
            }
        }
    }
    return error;
}

CConsolidatedError KraGetDiskUsage(const Disk* disk, std::uint32_t* usage) {
    if (disk == nullptr || !disk->HasRaidRecord()) {
        return KraErrors::Make(Error::GENERAL_ERROR_NULL_PARAMETER,
                               "Disk handle passed is null in KraGetDiskUsage");
    }
    *usage = DiskUsageOfCode(disk->GetRaidDiskGroup()->GetDiskUsageCode());
    return Error();
}

// The flag is cleared first, so every early return leaves the disk reported as not the master. A
// disk that belongs to no array is a normal case, not an error.
CConsolidatedError getArrayOfDisk(Session* session, const Disk& disk, std::uint32_t* isMasterDisk) {
    *isMasterDisk = 0;
    const RaidArray* diskArray = disk.GetArray();
    if (diskArray == nullptr) {
        return Error();
    }
    Controller* controller = nullptr;
    Error error = getControllerOfDisk(session, disk.GetHandle(), &controller);
    if (Error::IsError(error)) {
        return error;
    }
    const RaidVolume* firstVolume = nullptr;
    // The first match in the controller's order decides which volume's configuration names the
    // master; arrays are compared by ordinal, not by pointer.
    for (const std::unique_ptr<RaidVolume>& volume : controller->GetVolumes()) {
        if (volume->GetArray() != nullptr && volume->GetArray()->GetOrdinal() == diskArray->GetOrdinal()) {
            firstVolume = volume.get();
            break;
        }
    }
    // Without a locator entry there is no device to lock or ask, so the function ends here without
    // an error and the flag stays 0.
    if (controller->GetEntry() == nullptr) {
        return error;
    }
    // From here on each way out has to unlock the device, both the failure return just below and
    // the normal end after the loop.
    HANDLE device = DeviceLocator::Lock(controller->GetEntry());
    RaidArray* array = session->GetArrayByHandle(diskArray->GetHandle());
    if (array == nullptr || array->GetArrayGroup() == nullptr) {
        DeviceLocator::Unlock(device);
        return KraErrors::Make(Error::ZUL_ERROR_FAILED, "Could not get array associated with the disk");
    }
    const DWORD members = array->GetArrayGroup()->GetNumDisks();
    for (DWORD member = 0; member < members; ++member) {
        CIoctlRaidArrayDiskGroup request(device, array->GetOrdinal(), member);
        request.SetAutoVerify(true);
        Error sent = request.Invoke();
        // A member that cannot be read does not end the search. Its error is kept and returned
        // even if a later member turns out to be the master, so the flag can be 1 together with an
        // error.
        if (Error::IsError(sent)) {
            error = sent;
            continue;
        }
        char serial[CIoctlRaidVolumeGroup::NAME_SIZE + 1] = {};
        request.GetSerialNumber(serial);
        // The comparison reaches one character past the serial length, so a full-length serial
        // number must also end at the same place.
        bool sameSerial = std::strncmp(serial, disk.GetSerialNumber().c_str(), Disk::SERIAL_LENGTH + 1) == 0;
        // Both the serial number and the position must agree: with master index 1, the disk read
        // as member 1 is the master, and the same disk read as member 0 is not.
        if (sameSerial && firstVolume != nullptr && firstVolume->GetDeviceConfig() != nullptr &&
            firstVolume->GetDeviceConfig()->GetMasterMemberIndex() == member) {
            *isMasterDisk = 1;
            break;
        }
    }
    DeviceLocator::Unlock(device);
    return error;
}

CConsolidatedError refineDiskUsageForReadOnlyMount(Session* session, const Controller& controller,
                                                   const Disk& disk, _KRA_EndDeviceInfo* info) {
    bool passThrough = info->kraDiskUsage == KraDiskUsagePassThru;
    bool missingMember =
        info->kraDiskState == KraDiskStateMissing && info->kraDiskUsage == KraDiskUsageArrayMember;
    // Any other combination of state and usage, or a controller without a read-only recovery
    // mount, leaves the info record untouched.
    if ((!passThrough && !missingMember) || !mountsRecoveryReadOnly(controller)) {
        return Error();
    }
    // The length is bounded by the field's size, so a serial number that fills the field without a
    // terminator is not read past its end.
    const std::string serialNo(info->serialNo, strnlen(info->serialNo, sizeof info->serialNo));
    bool changed = false;
    for (const std::unique_ptr<Disk>& candidate : controller.GetDisks()) {
        const auto* ahci = dynamic_cast<const AhciDisk*>(candidate.get());
        // The cast comes first because the identify view needs an AhciDisk; disks of other types,
        // disks without a RAID record and packet devices cannot be the counterpart.
        if (ahci == nullptr || !ahci->HasRaidRecord() || IdentifyView(*ahci).IsPacketDevice()) {
            continue;
        }
        CIoctlRaidDiskGroup& record = *ahci->GetRaidDiskGroup();
        DWORD code = record.GetDiskUsageCode();
        std::string serial = recordSerialOf(record);
        // A missing member looks for a pass-through disk here, and a pass-through disk looks for
        // an absent member below. The pass-through disk's serial number is the first argument in
        // both calls, which is why the arguments are swapped between them.
        if (missingMember && code == USAGE_CODE_PASS_THROUGH && SerialMatcherAccepts(serial, serialNo)) {
            setUsage(info, KraDiskUsageArrayMemberReadOnlyMount);
            changed = true;
            break;
        }
        if (passThrough && code == USAGE_CODE_MEMBER && (record.GetDiskStateFlags() & FLAG_PRESENT) == 0 &&
            SerialMatcherAccepts(serialNo, serial)) {
            setUsage(info, KraDiskUsagePassThruReadOnlyMount);
            changed = true;
            break;
        }
    }
    // The master flag is worked out again only after the usage has changed, which spares the
    // device requests when no counterpart was found.
    if (changed) {
        getArrayOfDisk(session, disk, &info->isMasterDisk);
    }
    return Error();
}

/*
 * Decides whether a create request may go ahead, using queries on the session and sending no
 * create itself. The rule groups run in a fixed order and the first refusal ends the check, so the
 * order also decides which status a request with several problems gets. Early groups fill a shared
 * Facts record with the controller, the disk records and the level's limits, and later groups rely
 * on it. The controller is handed to the caller only when all groups have passed.
 */
#include "VolumeCreateValidation.h"

#include "ActionRefusal.h"
#include "VolumePolicies.h"

#include "api/ApiHandles.h"
#include "api/ControllerOfObject.h"
#include "api/KraControllerQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraRaidQueries.h"
#include "api/KraVolumeQueries.h"
#include "errors/KraError.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Error = CConsolidatedError;

// This is 2 times 2 to the power of 40 bytes, 2199023255552. The rules compare with "greater or
// equal", so a size of exactly this value already counts as too large.
constexpr std::uint64_t TWO_TB = 0x20000000000ull;
// The controller's PCI subclass when it runs in AHCI mode.
constexpr std::uint8_t AHCI_MODE_SUBCLASS = 6;
// Shared by the check among the members and the one of the journaling drive, so both give the same
// text.
constexpr char SECTOR_SIZE_MESSAGE[] =
    "Cannot create a volume. Selected drives have different logical sector size.";

Error withDebug(Error error, const char* debug) {
    if (Error::IsError(error)) {
        error.AddDebugInformation(debug);
    }
    return error;
}

// What the rules learn on the way.
struct Facts {
    // Set by the first group from the first listed disk. Later groups dereference it without a
    // test, so none of them may run before that group has succeeded.
    Controller* controller = nullptr;
    _KRA_ControllerInfo controllerInfo{};
    // One record per listed disk, in the order of the request. After checkDisks succeeds it is not
    // empty, which checkAgainstFirst and checkSource depend on.
    std::vector<_KRA_EndDeviceInfo> disks;
    DWORD raidInfoHandle = 0;
    _KRA_RaidInfo raidInfo{};
    _KRA_RaidLevelInfo levelInfo{};
};

// Rules 1 to 7: the list, the controller and the elements' controllers.
Error checkListAndController(Session* session, const VolumeCreateRequest& request, Facts& facts) {
    // Has to come first: the following lines read element 0 and copy the list by its count.
    if (request.disks == nullptr || request.diskCount == 0) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_NUMBER_OF_DISKS, "Disks not set properly");
    }
    Error error = getControllerOfDisk(session, request.disks[0], &facts.controller);
    if (Error::IsError(error)) {
        return withDebug(error, "Controler not found in internalKraVolumeCreate");
    }
    error = internalKraGetControllerInfo(session, facts.controller->GetHandle(), &facts.controllerInfo);
    if (Error::IsError(error)) {
        return error;
    }
    if (facts.controllerInfo.hardwareVer.subClassCode == AHCI_MODE_SUBCLASS) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_CONTROLLER_MODE,
                                     "Cannot create a volume. Controller is set to AHCI mode");
    }
    if (facts.controllerInfo.controllerType == KraControllerTypeNvme && request.rwhPolicy != RwhPolicyOff) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_PARAMETER,
                                     "Cannot set RAID Write hole policy for NVMe Controller.");
    }
    // The elements: the disks, and the journaling drive when its policy names one.
    std::vector<DWORD> elements(request.disks, request.disks + request.diskCount);
    // A handle of 0 is not added here. The missing drive is refused by the last rule with a status
    // of its own, instead of failing here as an unknown disk.
    if (request.rwhPolicy == RwhPolicyJournalingDrive && request.journalingDrive != 0) {
        elements.push_back(request.journalingDrive);
    }
    // Sorting brings equal handles together: 5, 9, 5 becomes 5, 5, 9 and is refused. It works on a
    // copy because the loop below needs the first disk to stay at index 0. A journaling drive that
    // is also a member is caught the same way.
    std::vector<DWORD> sorted = elements;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        return withDebug(ActionRefusal::Refuse(ZUL_STATUS_INVALID_PARAMETER, "Disks not set properly"),
                         "Disks are not uniqueinternalKraVolumeCreate");
    }
    // Starts at 1, since element 0 supplied the controller the others are compared with.
    for (std::size_t i = 1; i < elements.size(); ++i) {
        Controller* owner = nullptr;
        error = getControllerOfDisk(session, elements[i], &owner);
        if (Error::IsError(error)) {
            return withDebug(error, "Disk not found in internalKraVolumeCreate");
        }
        if (owner != facts.controller) {
            // A status without a code of its own: the record shows status 16.
            return ActionRefusal::Refuse(ActionRefusal::UNFIT_DISK, "disks on different controllers");
        }
    }
    return Error();
}

// Rule 8: each listed disk's record.
Error checkDisks(Session* session, const VolumeCreateRequest& request, Facts& facts) {
    for (DWORD i = 0; i < request.diskCount; ++i) {
        _KRA_EndDeviceInfo disk{};
        Error error = internalKraGetEndDeviceInfo(session, request.disks[i], &disk);
        if (Error::IsError(error)) {
            return error;
        }
        // The size limit holds only for a controller that reports no support for such disks; with
        // support, the size is not looked at here.
        if (facts.controllerInfo.twoTbDiskPrebootSupport == 0 && disk.totalSize >= TWO_TB) {
            return ActionRefusal::Refuse(ZUL_STATUS_INVALID_SIZE,
                                         "Disk Size is >= 2TB when Controller does not support it!");
        }
        if (disk.deviceType != KraEndDeviceTypeDisk || disk.kraDiskState != KraDiskStateNormal) {
            return ActionRefusal::Refuse(ZUL_STATUS_INVALID_STATE,
                                         "Invalid disk state. Disk cannot be used!");
        }
        if (disk.systemDisk != 0 && disk.diskType == KraDiskTypeNvme) {
            return ActionRefusal::Refuse(ZUL_STATUS_INVALID_PARAMETER,
                                         "Cannot create system volume from NVMe* disks.");
        }
        // Stored only after the disk has passed the rules above, so later groups see accepted
        // disks only.
        facts.disks.push_back(disk);
    }
    return Error();
}

// Rules 9 to 12: the controller's limits and the level's.
Error checkLimits(Session* session, const VolumeCreateRequest& request, Facts& facts) {
    facts.raidInfoHandle = ApiHandles::RaidInfoOf(*facts.controller);
    Error error = internalKraRaidInfo(session, facts.raidInfoHandle, &facts.raidInfo);
    if (Error::IsError(error)) {
        return withDebug(error, "Couldn't get RAID info in internalKraVolumeCreate");
    }
    // The level's record drives the checks further down: support, strip sizes, disk range and
    // parity of the count.
    error = internalKraGetRaidLevelInfo(session, facts.raidInfoHandle,
                                        static_cast<_KRA_RaidLevel>(request.raidLevel), &facts.levelInfo);
    if (Error::IsError(error)) {
        return withDebug(error, "Couldn't get RAID level in internalKraVolumeCreate");
    }
    CIoctlRaidCfgGroup* config = facts.controller->GetConfigGroup();
    // Without a configuration group the controller counts as having no volumes. The disk count
    // below is then 0 as well, so a create from disks, which lists at least one, is refused there.
    DWORD volumes = config != nullptr ? config->GetNumRaidDevs() : 0;
    // At the limit or beyond it: a driver that counts more than it allows is no reason to add one.
    if (volumes >= facts.raidInfo.maxVolumesPerHba) {
        return ActionRefusal::Refuse(ZUL_STATUS_DATA_EXCEEDS_LIMITS,
                                     "Number of Volumes exceeds limits on the Controller");
    }
    error = internalKraGetControllerInfo(session, facts.controller->GetHandle(), &facts.controllerInfo);
    if (Error::IsError(error)) {
        return error;
    }
    DWORD raidDisks = config != nullptr ? config->GetNumDisks() : 0;
    // Skipped for a create on an existing array, whose disks are already in use by it. For a
    // create from disks, either limit alone is enough to refuse.
    if (request.array == 0 &&
        (request.diskCount > raidDisks || request.diskCount > facts.controllerInfo.totalSupportedDisks)) {
        return ActionRefusal::Refuse(ZUL_STATUS_DATA_EXCEEDS_LIMITS,
                                     "Total number of support disks exceeds limits");
    }
    const _KRA_RaidLevelInfo& level = facts.levelInfo;
    if (level.isSupported == 0) {
        return ActionRefusal::Refuse(ZUL_STATUS_UNSUPPORTED_RAID_LEVEL, "RAID level not supported");
    }
    // Strip sizes are single bits and the level reports a mask. With a mask of 12, a request of 4
    // gives 4 and passes, while 2 gives 0 and is refused. A request of 0 shares no bit with any
    // mask and is refused too.
    if ((request.stripSize & level.stripSizesSupported) == 0) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_STRIP_SIZE, "Invalid strip size");
    }
    if (request.rwhPolicy == RwhPolicyInvalid) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_RWH_MODE, "Invalid RAID Write Hole mode");
    }
    // Both ends of the range are allowed: with a range of 3 to 6, counts of 3 and 6 pass, 2 and 7
    // do not.
    if (request.diskCount < level.minDisks || request.diskCount > level.maxDisks) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_NUMBER_OF_DISKS, "Invalid number of disks");
    }
    // Each parity rule applies only when the level sets its flag. Three disks leave a remainder of
    // 1 and fail the even rule; four leave 0 and fail the odd one.
    if (level.evenDiskCount != 0 && request.diskCount % 2 != 0) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_NUMBER_OF_DISKS, "Even disk count required");
    }
    if (level.oddDiskCount != 0 && request.diskCount % 2 == 0) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_NUMBER_OF_DISKS, "Odd disk count required");
    }
    return Error();
}

// Rule 13: every disk against the first.
Error checkAgainstFirst(const VolumeCreateRequest& request, const Facts& facts) {
    const _KRA_EndDeviceInfo& first = facts.disks.front();
    // The first disk is included in the loop. Its block size trivially matches itself, but the
    // test for cards with two drives has to cover it as well.
    for (const _KRA_EndDeviceInfo& disk : facts.disks) {
        if (request.raidLevel != Raid0 && (disk.isx8A != 0 || disk.isx8B != 0)) {
            return ActionRefusal::Refuse(
                ZUL_STATUS_INVALID_RAID_LEVEL,
                "The selected drive(s) consists of two SSD drives behind a switch on a single card. "
                "Cannot create RAID 1, RAID 5 and RAID 10.");
        }
        if (disk.blockSize != first.blockSize) {
            return ActionRefusal::Refuse(ZUL_STATUS_INVALID_LOGICAL_SECTOR_SIZE, SECTOR_SIZE_MESSAGE);
        }
    }
    return Error();
}

// Rule 14: the source disk. A record that cannot be read ends the create.
Error checkSource(Session* session, const VolumeCreateRequest& request, const Facts& facts) {
    if (request.source == 0) {
        return Error();
    }
    // Starts at the largest 64-bit value so that the first disk replaces it. The list is known not
    // to be empty, so the start value does not survive.
    std::uint64_t smallest = UINT64_MAX;
    for (const _KRA_EndDeviceInfo& disk : facts.disks) {
        smallest = std::min(smallest, disk.totalSize);
    }
    _KRA_EndDeviceInfo source{};
    Error error = internalKraGetEndDeviceInfo(session, request.source, &source);
    if (Error::IsError(error)) {
        return withDebug(error, "Disk is invalid(?) in internalKraVolumeCreate");
    }
    // No listed disk may be smaller than the source. A source of 500 GB with a smallest disk of
    // 480 GB is refused; equal sizes pass.
    if (source.totalSize > smallest) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_SIZE,
                                     "One or more disks are smaller than the source disk!");
    }
    // Computed from the level and the disks, because a requested size of 0 says nothing about how
    // large the volume will be. Four disks of 1 TiB in RAID 5 give an estimate of 3 TiB, so an MBR
    // source is refused even with size 0.
    std::uint64_t estimate = EstimateVolumeSize(request.raidLevel, request.diskCount, smallest);
    if (source.partitionTableType == KraPartitionTableTypeMbr &&
        (request.sizeInBytes >= TWO_TB || estimate >= TWO_TB)) {
        return ActionRefusal::Refuse(ZUL_STATUS_VOLUME_OVER_2TB_NOT_ALLOWED,
                                     "Cannot create >=2TB volumes from a disk with MBR parition");
    }
    // Reached only with a source disk, so the same level and strip size remain allowed for a
    // create that keeps no data.
    if (request.raidLevel == Raid10 && request.stripSize == StripSize128kB) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_STRIP_SIZE,
                                     "Cannot create RAID10 with keep data when stripeSize is set to 128kB");
    }
    return Error();
}

// Rule 15: the existing volumes. A record that cannot be read ends the create.
Error checkVolumes(Session* session, const VolumeCreateRequest& request) {
    // Goes through the volumes of all controllers in the session, not just the request's own, so a
    // name has to be unique across them.
    for (const auto& controller : session->GetControllers()) {
        for (const auto& volume : controller->GetVolumes()) {
            _KRA_VolumeInfo info{};
            Error error = fillVolumeInfo(session, *controller, *volume, &info);
            if (Error::IsError(error)) {
                return error;
            }
            // The comparison stops at the terminating zero or at the end of the record's name
            // field, whichever comes first.
            if (std::strncmp(info.volumeName, request.volumeName, sizeof info.volumeName) == 0) {
                return ActionRefusal::Refuse(ZUL_STATUS_INVALID_STRING, "Duplicate Volume Name");
            }
            // A create from disks names no array: a volume without array is not on "its" array.
            if (request.array != 0 && info.arrayHandle == request.array &&
                info.zulState != KraVolumeStateNormal) {
                return ActionRefusal::Refuse(
                    ZUL_STATUS_INVALID_STATE,
                    "Cannot create volume.Volume existing on the same array must be in normal state.");
            }
        }
    }
    return Error();
}

// Rules 16 and 17: the recovery level and the journaling drive.
Error checkLevelAndJournalingDrive(Session* session, const VolumeCreateRequest& request) {
    // Refused whatever the write-hole policy is, so it stands before the early return for the
    // other policies.
    if (request.raidLevel == RaidMebo) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_HANDLE, "Invalid Masterdisk Handle");
    }
    if (request.rwhPolicy != RwhPolicyJournalingDrive) {
        return Error();
    }
    if (request.journalingDrive == 0) {
        return ActionRefusal::Refuse(
            ZUL_STATUS_NOT_SUPPORTED,
            "RWH policy is set to 'Journaling drive', but drive parameter is not correct.");
    }
    _KRA_EndDeviceInfo first{};
    Error error = internalKraGetEndDeviceInfo(session, request.disks[0], &first);
    if (Error::IsError(error)) {
        return withDebug(error, "Error getting disk info for the handle passed in!");
    }
    _KRA_EndDeviceInfo drive{};
    error = internalKraGetEndDeviceInfo(session, request.journalingDrive, &drive);
    if (Error::IsError(error)) {
        return withDebug(error, "Error getting journalingDrive info for the handle passed in!");
    }
    // Comparing with the first disk is enough: checkAgainstFirst has already shown that the other
    // members have the same block size.
    if (first.blockSize != drive.blockSize) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_LOGICAL_SECTOR_SIZE, SECTOR_SIZE_MESSAGE);
    }
    return Error();
}

} // namespace

// The product is computed in 64 bits because smallestBytes is 64 bits wide. For 4 disks of 1000
// bytes, RAID 0 gives 4000, RAID 1 gives 1000, RAID 10 gives 2000 and RAID 5 gives 3000. This is
// an upper estimate from the smallest disk, not the size the driver will offer.
std::uint64_t EstimateVolumeSize(std::uint32_t raidLevel, DWORD n, std::uint64_t smallestBytes) {
    switch (raidLevel) {
    case Raid0:
        return n * smallestBytes;
    case Raid1:
    case RaidMebo:
        return smallestBytes;
    case Raid10:
        return n * smallestBytes / 2;
    case Raid5:
        // The test keeps 0 disks from wrapping around, as n is unsigned and n - 1 would become a
        // huge count.
        return n > 0 ? (n - 1) * smallestBytes : 0;
    default:
        // An unknown level gives 0, which never reaches the 2 TB limit in checkSource.
        return 0;
    }
}

// Runs the groups one after the other, each only if those before it succeeded. On a refusal the
// caller's controller pointer is left as it was, so it may be used only after a successful result.
CConsolidatedError ValidateVolumeCreate(Session* session, const VolumeCreateRequest& request,
                                        Controller** controller) {
    Facts facts;
    Error error = checkListAndController(session, request, facts);
    if (Error::IsSuccessful(error)) {
        error = checkDisks(session, request, facts);
    }
    if (Error::IsSuccessful(error)) {
        error = checkLimits(session, request, facts);
    }
    if (Error::IsSuccessful(error)) {
        error = checkAgainstFirst(request, facts);
    }
    if (Error::IsSuccessful(error)) {
        error = checkSource(session, request, facts);
    }
    if (Error::IsSuccessful(error)) {
        error = checkVolumes(session, request);
    }
    if (Error::IsSuccessful(error)) {
        error = checkLevelAndJournalingDrive(session, request);
    }
    if (Error::IsSuccessful(error)) {
        *controller = facts.controller;
    }
    return error;
}

/*
 * Carries out a volume create in a fixed order on one controller: validate, claim disks, switch
 * caches off, mark and stage the journaling drive, then parse and create. Both public entry points
 * end in the same worker. They differ in where the member list comes from and in whether the array
 * handle is 0, which decides if disks are claimed and later given back. An Error value travels
 * through the steps, and a step runs only while it is successful. Some checks need a newly
 * populated session, because they look at what the driver reports after a change.
 */
#include "VolumeCreateActions.h"

#include "ActionDeviceLock.h"
#include "ActionRefusal.h"
#include "CreateModifyParams.h"
#include "DiskActions.h"
#include "NestedCallResult.h"
#include "VolumeCreateValidation.h"
#include "VolumePolicies.h"

#include "api/ApiHandles.h"
#include "api/ControllerOfObject.h"
#include "api/KraArrayQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraFrame.h"
#include "api/KraLibrary.h"
#include "api/KraRaidQueries.h"
#include "api/PhysicalDriveNumber.h"
#include "api/SessionGuard.h"
#include "api/SessionTable.h"
#include "ioctl/CIoctlDiskUpdateProperties.h"
#include "ioctl/CIoctlRaidNewVolumeGroup.h"
#include "model/DiskTransaction.h"
#include "model/VolumeTransaction.h"
#include "platform/DeviceIoEntryPoints.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Error = CConsolidatedError;

constexpr DWORD FAILED_CREATE_HANDLE = 0xFFFFFFFF;
// This is 2 GiB, 2147483648 bytes. The test against it uses "less than or equal", so an array with
// exactly that much free space is refused and one byte more passes.
constexpr std::uint64_t MINIMUM_ARRAY_FREE_BYTES = 0x80000000ull;
// Sixteen characters and the terminating zero. It has to equal the length of volumeName in the
// parameter records, since NameCopy binds to a char array of this size.
constexpr std::size_t NAME_FIELD = 17;

// Adds the text only to a failure, so callers can wrap a step's result without testing it first; a
// successful result passes through unchanged.
Error withDebug(Error error, const char* debug) {
    if (Error::IsError(error)) {
        error.AddDebugInformation(debug);
    }
    return error;
}

// A failed step reported as the status of its own: no message, the step's
// debug information kept and the text added.
Error asStatus(const Error& failure, DWORD status, const char* debug) {
    // The new error starts from the status alone, so the failed step's own code is replaced. Its
    // debug text goes in first and the caller's text after it, which keeps the lines in the order
    // in which things went wrong.
    Error error = ActionRefusal::Refuse(status);
    if (failure.HasDebugInformation()) {
        error.AddDebugInformation(failure.DebugInformationText().c_str());
    }
    error.AddDebugInformation(debug);
    return error;
}

// The handles of the RAID disks of the controller, in its order.
std::vector<DWORD> raidDisksOf(const Controller& controller) {
    std::vector<DWORD> handles;
    for (const auto& disk : controller.GetDisks()) {
        if (disk->HasRaidRecord()) {
            handles.push_back(disk->GetHandle());
        }
    }
    return handles;
}

// Execution step 2: the members' write cache off, checked in a session read
// afresh. A member whose cache stays on ends the create before anything is
// staged: a volume that asked for write-hole protection must not be built
// without it.
Error disableWriteCaches(Session* session, const Controller& controller, const std::vector<DWORD>& members) {
    Error error;
    // The lock is taken and released once per disk, and the first failure leaves the loop. All the
    // switching is done before the check below, so one new discovery serves all members.
    for (DWORD disk : members) {
        error = UnderDeviceLock(controller, [&](HANDLE device) {
            DiskTransaction transaction(controller.GetHandle(), disk);
            return transaction.singleDiskTransaction(*session, device, DiskActionCodeDisableWriteCache);
        });
        if (Error::IsError(error)) {
            return asStatus(error, ZUL_STATUS_DISABLE_CACHE_FAILED, "Unable to disable cache on disk");
        }
    }
    Session fresh;
    error = fresh.Populate();
    if (Error::IsError(error)) {
        return error;
    }
    for (DWORD disk : members) {
        _KRA_EndDeviceInfo info{};
        error = internalKraGetEndDeviceInfo(&fresh, disk, &info);
        if (Error::IsError(error)) {
            return withDebug(error, "Disk is invalid(?) in internalKraVolumeCreate");
        }
        // A transaction that reported success is not enough: the policy the disk now reports has
        // to be off. Any other value gives the same status as a failed transaction, and the debug
        // text tells the two apart.
        if (info.writeCachePolicy != KraWriteCachePolicyOff) {
            return withDebug(ActionRefusal::Refuse(ZUL_STATUS_DISABLE_CACHE_FAILED, nullptr),
                             "turning cache off on one of raid members failed");
        }
    }
    return error;
}

// Execution step 3: the journaling drive marked by the C API call itself. Its
// failure carries the code and the message; the call's debug lines are its own.
Error markJournalingDrive(DWORD journalingDrive) {
    _KRA_Error record = KraDiskMarkAsJournaling(journalingDrive, 0);
    // The record is converted before it is cleaned up, because the conversion reads from it. Keep
    // this order, and keep the cleanup on the success path too.
    Error error = FailureOfNestedCallWithMessage(record);
    CleanupKraError(&record);
    return error;
}

// Execution step 4: every journaling-drive checkbox cleared, the drive's set.
Error stageJournalingDrive(Session* session, const Controller& controller, DWORD journalingDrive) {
    return UnderDeviceLock(controller, [&](HANDLE device) {
        // The clearing covers the controller's RAID disks and not just the members, and it also
        // runs when no journaling drive was given. That way a box left set on some other disk
        // cannot take part in this create. The clearing comes before the setting, or it would wipe
        // the new mark.
        for (DWORD disk : raidDisksOf(controller)) {
            Error error = setDiskJdCheckbox(session, disk, device, 0);
            if (Error::IsError(error)) {
                return asStatus(error, ZUL_STATUS_UNCHECK_JOURNALING_DRIVE_FAILED,
                                "Unable to clear jdCheckbox before create volume");
            }
        }
        if (journalingDrive != 0) {
            // A checkbox the driver did not take shows in the parse's answer.
            setDiskJdCheckbox(session, journalingDrive, device, 1);
        }
        return Error();
    });
}

// The size to create of the requested one and the largest L the driver
// offers: 0 gives L, an excess below L/20 is taken as L, more is refused.
Error sizeToCreate(std::uint64_t requested, std::uint64_t largest, std::uint64_t& size) {
    // With L = 1000 the tolerance is 1000 / 20 = 50. A request of 1049 exceeds L by 49 and becomes
    // 1000, while 1050 exceeds it by 50 and is refused. The comparison with L stands before the
    // subtraction, which would otherwise wrap around for a smaller request.
    if (requested == 0 || (requested > largest && requested - largest < largest / 20)) {
        size = largest;
        return Error();
    }
    if (requested > largest) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_SIZE, "Invalid volume size");
    }
    size = requested;
    return Error();
}

// Meaningful only after the parse trigger, and on the same locked device. On failure largest keeps
// the caller's value, so the result must be tested before it is used.
Error readLargestSize(HANDLE device, std::uint64_t& largest) {
    CIoctlRaidNewVolumeGroup record(device);
    Error error = record.Invoke();
    try {
        if (Error::IsSuccessful(error)) {
            // The widening to 64 bits comes before the shift from megabytes to bytes. A size of
            // 4096 MB becomes 4294967296, which no longer fits in 32 bits.
            largest = static_cast<std::uint64_t>(record.GetSizeInMB()) << 20;
        }
    } catch (const Error& thrown) {
        // The getter can throw an Error instead of returning one. Catching it here turns it into
        // an ordinary result, so it gets the same debug text as a failed request.
        error = thrown;
    }
    return withDebug(error, "Unable to get new volume table after parseCreate in internalKraVolumeCreate");
}

// Execution steps 5 to 7 under one hold of the device lock.
Error parseAndCreate(Session* session, const Controller& controller, const VolumeCreateRequest& request,
                     const std::vector<DWORD>& members) {
    return UnderDeviceLock(controller, [&](HANDLE device) {
        // The transaction names volume 0, as the new volume has no handle yet.
        VolumeTransaction transaction(controller.GetHandle(), 0);
        // Stages the whole record for a given size. It is used twice with the same arguments
        // except the size and the failure text, so the parsed record and the created one cannot
        // drift apart in any other value.
        auto setUp = [&](std::uint64_t size, const char* failureText) {
            return withDebug(
                setUpCreateModifyParams(session, members.data(), static_cast<DWORD>(members.size()),
                                        request.source, request.array, request.volumeName, request.raidLevel,
                                        size, request.stripSize, controller, device, request.rwhPolicy),
                failureText);
        };
        // The first staging carries the size as requested, which may be 0 or too large. The parse
        // needs a staged record before the driver can offer a largest size, so the final size
        // cannot be known yet.
        Error error = setUp(request.sizeInBytes, "Unable to set up create params internalKraVolumeCreate");
        if (Error::IsSuccessful(error)) {
            error = withDebug(transaction.TriggerTransaction(device, RaidCfgTrigger::ParseCreation),
                              "Trigger ParseCreate failed");
        }
        std::uint64_t largest = 0;
        if (Error::IsSuccessful(error)) {
            error = readLargestSize(device, largest);
        }
        std::uint64_t size = 0;
        if (Error::IsSuccessful(error)) {
            error = sizeToCreate(request.sizeInBytes, largest, size);
        }
        if (Error::IsSuccessful(error)) {
            // Stages the record again with the settled size. For a request of 0 and an offer of
            // 500 GiB, the first record held 0 and this one holds 500 GiB. Without it the create
            // trigger would act on the unsettled request.
            error = setUp(size, "Unable to set up create params in internalKraVolumeCreate");
        }
        if (Error::IsSuccessful(error)) {
            // A source disk selects the trigger that builds the volume from that disk; without one
            // the plain create trigger is fired. The debug text follows the same choice.
            bool keepData = request.source != 0;
            error = withDebug(
                transaction.TriggerTransaction(device, keepData ? RaidCfgTrigger::CreateVolumeFromDisk
                                                                : RaidCfgTrigger::CreateVolume),
                keepData ? "Trigger CreateFromDisk failed in internalKraVolumeCreate"
                         : "Trigger create failed in internalKraVolumeCreate");
        }
        return error;
    });
}

// Execution step 9: the disks the create claimed go back to pass-through use,
// on a session read afresh. The disks of an existing array were not claimed
// and are left alone, as is the source disk.
void cleanUp(const VolumeCreateRequest& request, Error& error) {
    // The test matches the one that guards the claiming in internalKraVolumeCreate, as does the
    // skipping of the source disk below. Change them together, so that only disks claimed there
    // are cleared here.
    if (request.array != 0) {
        return;
    }
    SessionGuard guard;
    Session* session = nullptr;
    Error acquired = guard.Acquire(0, &session);
    if (Error::IsSuccessful(acquired)) {
        for (DWORD i = 0; i < request.diskCount; ++i) {
            if (request.disks[i] == request.source) {
                continue;
            }
            // A disk that cannot be cleared does not stop the loop, so the remaining disks still
            // get their turn. Failures here only add debug lines; the code of the create's own
            // failure stays the one reported.
            if (Error::IsError(internalKraDiskClearMetadata(session, request.disks[i]))) {
                error.AddDebugInformation("Unable to reset disk(s) during cleanup");
            }
        }
    } else {
        error.AddDebugInformation("Unable to reset disk(s) during cleanup");
    }
    guard.Release();
}

// Execution step 10: the member checkboxes cleared; failures are not reported.
void clearMemberCheckboxes(Session* session, const Controller& controller) {
    UnderDeviceLock(controller, [&](HANDLE device) {
        // Goes over the controller's RAID disks rather than the member list, so a box set on any
        // of them is cleared.
        for (DWORD disk : raidDisksOf(controller)) {
            setDiskCheckbox(session, disk, device, 0);
        }
        return Error();
    });
}

// Finds the physical drive number of the disk, opens that drive and sends the update request. A
// negative number without an error means there is no drive to address, and the function then ends
// with success.
Error updateDiskProperties(const _KRA_EndDeviceInfo& info) {
    Error error;
    std::int32_t number = getPhysicalDriveNumberForDisk(&info, error);
    if (Error::IsError(error) || number < 0) {
        return error;
    }
    // The fixed part of the path takes 17 characters and a non-negative 32-bit number at most 10,
    // so 28 bytes with the terminator fit. Number 2 gives a path ending in PhysicalDrive2.
    char path[32];
    std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", static_cast<int>(number));
    HANDLE drive = createFileAPtr(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    if (drive == INVALID_HANDLE_VALUE) {
        error.SetError(
            Error::GENERAL_ERROR_INVALID_VALUE,
            "Received invalid handle for disk update properties IOCTL in callDiskUpdatePropertiesIoctl");
        return error;
    }
    {
        // The inner block ends the request object's life before the handle it was built on is
        // closed.
        CIoctlDiskUpdateProperties request(drive);
        error = request.Invoke();
    }
    closeHandlePtr(drive);
    return error;
}

// Execution step 11: the operating system is told that the source disk changed.
Error announceSourceChange(DWORD source) {
    _KRA_EndDeviceInfo info{};
    _KRA_Error record = KraGetEndDeviceInfo(0, source, &info);
    Error error = FailureOfNestedCall(record);
    CleanupKraError(&record);
    if (Error::IsError(error)) {
        return error;
    }
    return updateDiskProperties(info);
}

} // namespace

// Works on the caller's session, apart from the steps that need a new one. A failure before
// parseAndCreate returns at once; from there on control always reaches the clearing of the member
// checkboxes, and a failure goes through cleanUp first.
CConsolidatedError internalKraVolumeCreate(Session* session, const DWORD* disks, DWORD diskCount,
                                           DWORD source, DWORD array, const char* volumeName,
                                           std::uint32_t raidLevel, std::uint32_t stripSize,
                                           std::uint64_t sizeInBytes, std::uint32_t rwhPolicy,
                                           DWORD journalingDrive) {
    VolumeCreateRequest request{
        disks,     diskCount, source,      array,     volumeName != nullptr ? volumeName : "",
        raidLevel, stripSize, sizeInBytes, rwhPolicy, journalingDrive};
    Controller* controller = nullptr;
    Error error = ValidateVolumeCreate(session, request, &controller);
    if (Error::IsError(error)) {
        return error;
    }
    // Checked before the first disk is touched, because the later steps lock the controller's
    // device through its entry.
    if (controller->GetEntry() == nullptr) {
        return ActionRefusal::Refuse(ActionRefusal::INVALID_HANDLE);
    }
    // The copy is made after validation, which has refused a null list and a count of 0. Made
    // earlier, it could read from a null pointer.
    std::vector<DWORD> members(disks, disks + diskCount);
    // Disks of an existing array already belong to it and are not claimed. The source disk is left
    // out because its data has to survive into the new volume.
    if (array == 0) {
        for (DWORD disk : members) {
            if (disk == source) {
                continue;
            }
            error = internalKraDiskClaim(session, disk);
            if (Error::IsError(error)) {
                return withDebug(error, "Unable to claim disk in internalKraVolumeCreate");
            }
        }
    }
    // Applies to each policy other than off, not just to the journaling drive, whose own marking
    // follows in the next step.
    if (rwhPolicy != RwhPolicyOff) {
        error = disableWriteCaches(session, *controller, members);
        if (Error::IsError(error)) {
            return error;
        }
    }
    if (rwhPolicy == RwhPolicyJournalingDrive) {
        error = markJournalingDrive(journalingDrive);
        if (Error::IsError(error)) {
            return error;
        }
    }
    error = stageJournalingDrive(session, *controller, journalingDrive);
    if (Error::IsError(error)) {
        return error;
    }
    try {
        error = parseAndCreate(session, *controller, request, members);
    } catch (const Error& thrown) {
        // A reply getter that found its reply unverified: the clean-up and the
        // checkboxes' clearing still run.
        error = thrown;
    }
    if (Error::IsError(error)) {
        cleanUp(request, error);
    }
    clearMemberCheckboxes(session, *controller);
    // Runs only when the create succeeded with a source disk. The result of the announcement then
    // becomes the result of the whole call.
    if (Error::IsSuccessful(error) && source != 0) {
        error = announceSourceChange(source);
    }
    return error;
}

namespace {

// The new volume's handle: the first volume of the first disk's controller, in
// a session read afresh, whose name is the requested one (at most 16 characters).
Error findCreatedVolume(DWORD firstDisk, const char* volumeName, DWORD* volumeHandle) {
    Session fresh;
    Error error = fresh.Populate();
    if (Error::IsError(error)) {
        return error;
    }
    Disk* disk = fresh.GetDiskByHandle(firstDisk);
    if (disk == nullptr || disk->GetOwner() == nullptr) {
        return ActionRefusal::Refuse(ZUL_STATUS_INTERNAL_ERROR);
    }
    for (const auto& volume : disk->GetOwner()->GetVolumes()) {
        // A volume without a group record has no name to compare and is passed over.
        if (volume->GetVolumeGroup() == nullptr) {
            continue;
        }
        char name[NAME_FIELD] = {};
        volume->GetVolumeGroup()->GetSerialNumber(name, sizeof name);
        // Compares at most 16 characters. The buffer is zero-filled and one byte longer, so a name
        // that uses all 16 is still terminated.
        if (std::strncmp(name, volumeName, NAME_FIELD - 1) == 0) {
            if (volumeHandle != nullptr) {
                *volumeHandle = volume->GetHandle();
            }
            break;
        }
    }
    return error;
}

// A name field of the parameter records, terminated even when it was filled
// to the last byte.
struct NameCopy {
    // The text has 18 bytes, one more than the field. A field with 17 non-zero bytes becomes a
    // 17-character string, so the later name check sees the excess and no reader runs past the
    // end.
    explicit NameCopy(const char (&field)[NAME_FIELD]) {
        std::memcpy(text, field, NAME_FIELD);
        text[NAME_FIELD] = '\0';
    }
    char text[NAME_FIELD + 1];
};

// Replaces the code of the error passed in, so this refusal wins over one found earlier. Both
// entry points rely on that by calling it without looking at the error first.
Error wrongWriteHoleState(Error error) {
    error.SetError(ZUL_STATUS_INVALID_STRING, "Wrong state for RAID Write hole", nullptr);
    return error;
}

} // namespace

// Checks the library state, the write-hole policy and the name before the worker runs, and looks
// up the new handle only after it succeeded.
_KRA_Error KraVolumeCreateFromDisks(_ZUL_CreateFromDisksParams params, DWORD* volumeHandle) {
    NameCopy name(params.volumeName);
    Error error;
    SessionTable::Instance();
    SessionGuard guard;
    Session* session = nullptr;
    if (!KraIsInitialized()) {
        error.SetError(Error::ZUL_ERROR_NOT_INITIALIZED);
    } else {
        error = guard.Acquire(0, &session);
    }
    if (params.raidWriteHole == RwhPolicyInvalid) {
        error = wrongWriteHoleState(error);
    }
    if (Error::IsSuccessful(error)) {
        error = validateVolumeName(name.text);
    }
    if (Error::IsSuccessful(error)) {
        // The record's handles are u32, the library's DWORD (wider on some compilers).
        std::vector<DWORD> disks;
        if (params.disks != nullptr) {
            disks.assign(params.disks, params.disks + params.diskCount);
        }
        // An empty or missing list is passed as null with count 0, which the worker's validation
        // refuses. The array argument 0 marks this as a create from disks, so the worker claims
        // them.
        error = internalKraVolumeCreate(session, disks.empty() ? nullptr : disks.data(),
                                        static_cast<DWORD>(disks.size()), params.source, 0, name.text,
                                        params.raidLevel, params.stripSize, params.volumeSizeBytes,
                                        params.raidWriteHole, params.journalingDrive);
    }
    // The create's session is given up before findCreatedVolume populates its own.
    guard.Release();
    if (Error::IsError(error)) {
        if (volumeHandle != nullptr) {
            *volumeHandle = FAILED_CREATE_HANDLE;
        }
    } else {
        // Reading the first list element is valid here, because a successful create implies a list
        // that was neither null nor empty.
        error = findCreatedVolume(params.disks[0], name.text, volumeHandle);
    }
    return ConvertToKraError(Error(error));
}

namespace {

// Checks the limits, the free space and the name, collects the array's disks as members and hands
// over to the shared worker.
Error createOnArray(Session* session, const _ZUL_CreateFromArrayParams& params, const char* name) {
    RaidArray* array = session->GetArrayByHandle(params.array);
    if (array == nullptr) {
        return ActionRefusal::Refuse(ActionRefusal::INVALID_HANDLE);
    }
    Controller* controller = nullptr;
    Error error = getControllerOfArray(session, params.array, &controller);
    _KRA_RaidInfo raidInfo{};
    if (Error::IsSuccessful(error)) {
        error = internalKraRaidInfo(session, ApiHandles::RaidInfoOf(*controller), &raidInfo);
    }
    if (Error::IsError(error)) {
        return error;
    }
    // A missing group record counts as no volumes, for the array as well as for the controller.
    DWORD arrayVolumes = array->GetArrayGroup() != nullptr ? array->GetArrayGroup()->GetNumRaidDevs() : 0;
    DWORD controllerVolumes =
        controller->GetConfigGroup() != nullptr ? controller->GetConfigGroup()->GetNumRaidDevs() : 0;
    // The test is "at the limit or above", since one more volume is about to be added: with a
    // maximum of 2, an array holding 2 is refused and one holding 1 passes.
    if (arrayVolumes >= raidInfo.maxVolumesPerArray) {
        error = ActionRefusal::Refuse(ZUL_STATUS_DATA_EXCEEDS_LIMITS, "Exceeds Maximum Volumes Per Array");
    } else if (controllerVolumes >= raidInfo.maxVolumesPerHba) {
        error = ActionRefusal::Refuse(ZUL_STATUS_DATA_EXCEEDS_LIMITS, "Exceeds Maximum Volumes Per HBA");
    }
    // Stands outside the chain above on purpose of order: an invalid policy is reported even when
    // a limit was exceeded too, as it overwrites that refusal.
    if (params.raidWriteHole == RwhPolicyInvalid) {
        error = wrongWriteHoleState(error);
    }
    if (Error::IsError(error)) {
        return error;
    }
    std::vector<DWORD> members;
    for (const auto& disk : controller->GetDisks()) {
        // Membership is decided by equal array ordinals among this controller's disks. Disks
        // without an array are skipped before the ordinal is read.
        if (disk->GetArray() != nullptr && disk->GetArray()->GetOrdinal() == array->GetOrdinal()) {
            members.push_back(disk->GetHandle());
        }
    }
    _KRA_ArrayInfo arrayInfo{};
    error = internalKraArrayInfo(session, params.array, &arrayInfo);
    if (Error::IsError(error)) {
        return error;
    }
    if (arrayInfo.freeSize <= MINIMUM_ARRAY_FREE_BYTES) {
        return ActionRefusal::Refuse(ZUL_STATUS_INVALID_SIZE,
                                     "Cannot create volume. 2 GB of free space are required on array.");
    }
    error = validateVolumeName(name);
    if (Error::IsSuccessful(error) && params.volumeSizeBytes != 0) {
        error = ActionRefusal::Refuse(ZUL_STATUS_INVALID_SIZE, "InValid Size passed");
    }
    if (Error::IsError(error)) {
        return error;
    }
    // Source 0 means no data is kept, and size 0 makes the worker take the largest size the driver
    // offers. The array handle is what keeps the worker from claiming or clearing the members.
    return internalKraVolumeCreate(session, members.data(), static_cast<DWORD>(members.size()), 0,
                                   params.array, name, params.raidLevel, params.stripSize, 0,
                                   params.raidWriteHole, params.journalingDrive);
}

} // namespace

_KRA_Error KraVolumeCreate(_ZUL_CreateFromArrayParams params) {
    NameCopy name(params.volumeName);
    return RunKraFrame(0, [&](Session* session) { return createOnArray(session, params, name.text); });
}

#include "KraRaidQueries.h"

#include "ApiHandles.h"
#include "HandleList.h"
#include "KraErrors.h"
#include "KraFrame.h"
#include "RaidLevelTable.h"
#include "RaidVersionView.h"
#include "VolumeRaidLevel.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Error = CConsolidatedError;
using View = RaidVersionView;

// Bits of the version records' level word and the levels they stand for.
constexpr std::uint32_t levelOfBit[] = {Raid0, Raid1, Raid10, Raid1E, Raid5, RaidMebo};

// The controller whose RAID-info handle is the one asked for, in session order.
const Controller* controllerOfRaidInfo(Session* session, DWORD raidInfoHandle) {
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        if (ApiHandles::RaidInfoOf(*controller) == raidInfoHandle) {
            return controller.get();
        }
    }
    return nullptr;
}

// The plain levels of the controller's volumes that have both their records.
std::uint32_t levelsInUse(const Controller& controller) {
    std::uint32_t inUse = 0;
    for (const std::unique_ptr<RaidVolume>& volume : controller.GetVolumes()) {
        if (volume->GetVolumeGroup() == nullptr || volume->GetDeviceConfig() == nullptr) {
            continue;
        }
        std::uint32_t level = mapVolumeRaidLevel(*volume).zulRaidLevel;
        // Other levels are left out, so isCreated stays 0 for Raid1E, for example, whatever
        // volumes exist.
        if (level == Raid0 || level == Raid1 || level == Raid10 || level == Raid5) {
            inUse |= level;
        }
    }
    return inUse;
}

// The level is one of the mask's levels (a single level, not a combination).
bool holdsLevel(std::uint32_t mask, std::uint32_t level) {
    // A single bit ANDed with itself minus one leaves nothing: 0x8 & 0x7 is 0. Raid0 and Raid5
    // together, 0x9 & 0x8, leave 0x8 and are refused.
    return level != 0 && (level & (level - 1)) == 0 && (mask & level) != 0;
}

// diskAdd is a mask of target levels; the others are 0 or 1. traitsOf fills the fields by
// position, so their order matters.
struct LevelTraits {
    std::uint32_t diskAdd, even, odd, redundant;
};

// Gives the rules that hold for a level on any controller. Raid0 and Raid1 need added disks to
// become Raid5. Levels without a case, RaidSDR0 among them, get all zeros.
LevelTraits traitsOf(std::uint32_t level) {
    switch (level) {
    case Raid0:
        return {Raid5, 0, 0, 0};
    case Raid1:
        return {Raid5, 1, 0, 1};
    case Raid10:
        return {0, 1, 0, 1};
    case Raid5:
    case Raid6:
    case RaidMebo:
        return {0, 0, 0, 1};
    case Raid1E:
        return {0, 0, 1, 1};
    default:
        return {0, 0, 0, 0};
    }
}

} // namespace

CConsolidatedError GetControllerRaidLevels(const Controller& controller, std::uint32_t* levels) {
    View driver = View::DriverOf(controller);
    std::uint32_t bits = 0;
    if (controller.GetKind() == ControllerKind::Spanning) {
        bits = driver.Features1();
    } else {
        bits = driver.Word16(View::OFFSET_RAID_LEVELS) &
               View::OptionRomOf(controller).Word16(View::OFFSET_RAID_LEVELS);
    }
    std::uint32_t mask = RaidSDR0;
    for (unsigned bit = 0; bit < std::size(levelOfBit); ++bit) {
        if ((bits & (1u << bit)) != 0) {
            mask |= levelOfBit[bit];
        }
    }
    *levels = mask;
    return Error();
}

CConsolidatedError fillRaidInfo(const Controller& controller, _KRA_RaidInfo* info, DWORD raidInfoHandle) {
    std::memset(info, 0, sizeof *info);
    info->raidHandle = raidInfoHandle;
    View optionRom = View::OptionRomOf(controller);
    // This is still a success: the handle is set and raidEnabled stays 0, which buildRaidLevelInfo
    // reads as RAID being off.
    if (!optionRom.Present()) {
        return Error();
    }
    View driver = View::DriverOf(controller);
    std::uint32_t perArray = driver.Word16(View::OFFSET_DISKS_PER_ARRAY);
    std::uint32_t total = driver.Word16(View::OFFSET_TOTAL_DISKS);
    // The option ROM's disk limits count only if its total exceeds its per-array number. With 8
    // per array and 10 in total from the driver, option-ROM values of 6 and 12 give 6 and 10,
    // while 6 and 6 leave 8 and 10.
    if (optionRom.Word16(View::OFFSET_TOTAL_DISKS) > optionRom.Word16(View::OFFSET_DISKS_PER_ARRAY)) {
        perArray = std::min<std::uint32_t>(perArray, optionRom.Word16(View::OFFSET_DISKS_PER_ARRAY));
        total = std::min<std::uint32_t>(total, optionRom.Word16(View::OFFSET_TOTAL_DISKS));
    }
    info->maxRaidDisksSupported = total;
    // An array can't hold more disks than the total: 8 per array with a total of 6 becomes 6.
    info->maxDisksPerArray = std::min(perArray, total);
    info->maxVolumesPerArray =
        std::min(optionRom.Byte(View::OFFSET_VOLUMES_PER_ARRAY), driver.Byte(View::OFFSET_VOLUMES_PER_ARRAY));
    info->maxVolumesPerHba = std::min(optionRom.Byte(View::OFFSET_VOLUMES_PER_CONTROLLER),
                                      driver.Byte(View::OFFSET_VOLUMES_PER_CONTROLLER));
    // These hold for every controller with an option-ROM record. Dedicated spares and empty arrays
    // keep the 0 from the memset.
    info->raidEnabled = 1;
    info->supportsGlobalSpare = 1;
    info->supportsCreateFromExisting = 1;
    return Error();
}

CConsolidatedError buildRaidLevelInfo(Session* session, const Controller& controller, DWORD raidInfoHandle,
                                      _KRA_RaidLevel level, _KRA_RaidLevelInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->isCreated = holdsLevel(levelsInUse(controller), level) ? 1 : 0;
    std::uint32_t supported = 0;
    GetControllerRaidLevels(controller, &supported);
    info->isSupported = holdsLevel(supported, level) ? 1 : 0;
    if (info->isSupported == 0 && info->isCreated == 0) {
        return Error();
    }
    _KRA_RaidInfo raidInfo;
    Error error = internalKraRaidInfo(session, raidInfoHandle, &raidInfo);
    if (Error::IsError(error)) {
        return error;
    }
    if (raidInfo.raidEnabled == 0) {
        info->isSupported = 0;
    }
    const RaidLevelTableRow* row = FindRaidLevelRow(level);
    if (row == nullptr) {
        info->isSupported = 0;
        return error;
    }
    info->minDisks = row->minDisks;
    info->defaultStripSize = row->defaultStripSize;
    info->quarnSsdDefStripSize = row->ssdDefaultStripSize;
    info->defaultDomain = row->defaultDomain;
    LevelTraits traits = traitsOf(level);
    info->evenDiskCount = traits.even;
    info->oddDiskCount = traits.odd;
    info->isRedundant = traits.redundant;
    info->maxDisks = std::min(row->maxDisks, raidInfo.maxDisksPerArray);
    info->migrTargets = info->migrSupport = row->migrationTargets & supported;
    info->migrDiskAdd = info->migrDiskAddTargets = traits.diskAdd & supported;
    info->stripSizesSupported = row->stripSizes &
                                View::DriverOf(controller).Word16(View::OFFSET_STRIP_SIZES) &
                                View::OptionRomOf(controller).Word16(View::OFFSET_STRIP_SIZES);
    return error;
}

CConsolidatedError internalKraGetRaidInfoHandles(Session* session, DWORD* handleList, DWORD* handleCount) {
    Error error;
    // Tested before the session, so a rejected list is what gets reported when both are bad.
    if (HandleList::RejectsNullList(handleList, handleCount, error)) {
        return error;
    }
    if (session == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_SESSION);
    }
    std::vector<DWORD> handles;
    // One handle per controller, in session order, whether or not RAID is enabled on it.
    for (const std::unique_ptr<Controller>& controller : session->GetControllers()) {
        handles.push_back(ApiHandles::RaidInfoOf(*controller));
    }
    return HandleList::FillWhole(handles, handleList, handleCount, Error::ZUL_ERROR_BUFFER_TOO_SMALL,
                                 "Insufficient handle count passed into get raid handles\n");
}

CConsolidatedError internalKraRaidInfo(Session* session, DWORD raidInfoHandle, _KRA_RaidInfo* info) {
    if (session == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_SESSION,
                               "NULL Session passed into internalKraRaidInfo");
    }
    const Controller* controller = controllerOfRaidInfo(session, raidInfoHandle);
    if (controller == nullptr) {
        return KraErrors::InvalidHandle("internalKraRaidInfo", raidInfoHandle);
    }
    return fillRaidInfo(*controller, info, raidInfoHandle);
}

CConsolidatedError internalKraGetRaidLevelInfo(Session* session, DWORD raidInfoHandle, _KRA_RaidLevel level,
                                               _KRA_RaidLevelInfo* info) {
    if (session == nullptr) {
        return KraErrors::Make(Error::ZUL_ERROR_INVALID_SESSION,
                               "NULL Session passed into internalKraGetRaidLevelInfo");
    }
    const Controller* controller = controllerOfRaidInfo(session, raidInfoHandle);
    if (controller == nullptr) {
        return KraErrors::InvalidHandle("internalKraGetRaidLevelInfo", raidInfoHandle);
    }
    return buildRaidLevelInfo(session, *controller, raidInfoHandle, level, info);
}

_KRA_Error KraGetRaidInfoHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount) {
    return RunKraFrame(sessionId, [&](Session* session) {
        return internalKraGetRaidInfoHandles(session, handleList, handleCount);
    });
}

_KRA_Error KraGetRaidInfo(DWORD sessionId, DWORD raidInfoHandle, _KRA_RaidInfo* info) {
    return RunKraFrame(sessionId,
                       [&](Session* session) { return internalKraRaidInfo(session, raidInfoHandle, info); });
}

_KRA_Error KraGetRaidLevelInfo(DWORD sessionId, DWORD raidInfoHandle, _KRA_RaidLevel level,
                               _KRA_RaidLevelInfo* info) {
    return RunKraFrame(sessionId, [&](Session* session) {
        return internalKraGetRaidLevelInfo(session, raidInfoHandle, level, info);
    });
}

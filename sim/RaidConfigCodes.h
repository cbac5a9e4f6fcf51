// The codes a RAID configuration change is made of: the trigger written to the
// controller record's Trigger word and the actions staged in the StagedAction
// word of a disk or a volume record. (DELETE is a macro of the Windows headers.)
#pragma once

#include <cstdint>

namespace Sim {

namespace RaidTrigger {
constexpr std::uint32_t NONE = 0, VOLUME_ACTIONS = 1, DISK_ACTIONS = 2, RESET_CONFIGURATION = 3,
                        PARSE_CREATION = 4, CREATE_VOLUME = 5, CREATE_VOLUME_FROM_DISK = 6, PARSE_EXPAND = 7,
                        EXPAND_ARRAY = 8, PARSE_MIGRATION = 9, MIGRATE_VOLUME = 10;
}

namespace RaidDiskAction {
constexpr std::uint32_t NONE = 0, CLAIM = 1, PASS_THROUGH = 2, FAILED = 3, NORMAL = 4, SPARE = 5,
                        JOURNALING = 6, UNKNOWN = 7, LOCATE = 8, REMOVE = 9, OFFLINE = 12, ONLINE = 13,
                        ERASE_CONFIG = 14, DISABLE_WRITE_CACHE = 16, SET_SMART_EVENT = 17,
                        RESET_SMART_EVENT = 18;
}

namespace RaidVolumeAction {
constexpr std::uint32_t NONE = 0, DELETE_VOLUME = 1, NORMAL = 2, INITIALIZE = 3, VERIFY = 4,
                        CANCEL_VERIFY = 6, CACHE_POLICY = 9, RWH_POLICY = 18;
}

} // namespace Sim

// The driver's rules for the controller settings that actions change directly:
// the read patrol and ROHI words of the controller record take only 0 (off) and
// 1 (on), and a read of the partition-refresh group makes the driver refresh the
// partition information of its disks, which a controller can refuse.
#pragma once

#include <cstdint>

namespace Sim {

namespace ControllerPolicyWords {
// Words of the controller record (fields 85 and 86).
constexpr unsigned READ_PATROL = 20, ROHI = 21;
} // namespace ControllerPolicyWords

class ControllerActionRules {
public:
    // The driver's status for a write of the word of the controller record
    // (RaidStatus::OK when the value may be stored).
    static std::uint32_t CheckControllerWord(unsigned word, std::uint32_t value);

    // The status the next partition refreshes are refused with (OK: carried out).
    void RefusePartitionRefresh(std::uint32_t status) { refreshRefusal_ = status; }
    std::uint32_t PartitionRefreshStatus() const { return refreshRefusal_; }

private:
    std::uint32_t refreshRefusal_ = 0;
};

} // namespace Sim

#include "ControllerActionRules.h"

#include "RaidConfigStore.h"

namespace Sim {

std::uint32_t ControllerActionRules::CheckControllerWord(unsigned word, std::uint32_t value) {
    if ((word == ControllerPolicyWords::READ_PATROL || word == ControllerPolicyWords::ROHI) && value > 1) {
        return RaidStatus::INVALID_PARAMETER;
    }
    return RaidStatus::OK;
}

} // namespace Sim

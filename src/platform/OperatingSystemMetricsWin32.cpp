#include "OperatingSystemMachine.h"

#include <windows.h>

namespace Platform {

int OperatingSystemMachine::GetSystemMetrics(int index) {
    return ::GetSystemMetrics(index);
}

} // namespace Platform

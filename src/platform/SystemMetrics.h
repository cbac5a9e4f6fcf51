// GetSystemMetrics, reaching the current machine. Only the metrics the library
// reads are named here.
#pragma once

#include "Win32Types.h"

namespace Platform {

// Non-zero when the system was started in a safe (clean) boot mode.
constexpr int SYSTEM_METRIC_CLEAN_BOOT = 67;

int GetSystemMetrics(int index);

} // namespace Platform

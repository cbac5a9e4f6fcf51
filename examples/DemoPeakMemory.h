// The example's own peak memory, for the test that bounds it.
#pragma once

#include <cstddef>
#include <optional>

// The process's peak resident size in kB (VmHWM of /proc/self/status), or none
// where the system does not tell it.
std::optional<std::size_t> PeakResidentKilobytes();

// With AXODATA_DEMO_PEAK_RSS_LIMIT_MB set (by the tests), false and an error
// when the peak resident size is above that many MiB or is not known; true
// without the variable.
bool PeakResidentWithinLimit();

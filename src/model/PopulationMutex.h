// The one process-wide mutex that serialises every session population. It is
// made when the library loads and lives until it unloads; locking or unlocking
// it fails with std::system_error.
#pragma once

#include <mutex>

namespace Model {

std::mutex& PopulationMutex();

} // namespace Model

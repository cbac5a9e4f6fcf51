// Process-wide state is kept per process, as the library expects. Each module
// that keeps such state registers how to bring it back to its state at load, so
// tests can start from a clean process without one process per test.
#pragma once

namespace Platform {

using ResetFunction = void (*)();

// Registers a reset; call from a static initialiser. Returns true so it can
// initialise a namespace-scope constant.
bool RegisterProcessStateReset(ResetFunction reset);

// Runs every registered reset, then restores the default machine, the system
// clock and the device-I/O entry points.
void ResetProcessState();

} // namespace Platform

#include "SystemMetrics.h"

#include "Machine.h"

namespace Platform {

// A machine that knows no metric reads every one as 0, as Windows does for an
// index it does not know.
int Machine::GetSystemMetrics(int) {
    return 0;
}

int GetSystemMetrics(int index) {
    return CurrentMachine().GetSystemMetrics(index);
}

} // namespace Platform

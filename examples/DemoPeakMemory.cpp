#include "DemoPeakMemory.h"

#include "DemoOutput.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

std::optional<std::size_t> PeakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            std::size_t kilobytes = 0;
            if (fields >> kilobytes) {
                return kilobytes;
            }
        }
    }
    return std::nullopt;
}

bool PeakResidentWithinLimit() {
    const char* limit = std::getenv("AXODATA_DEMO_PEAK_RSS_LIMIT_MB");
    if (limit == nullptr) {
        return true;
    }
    const std::size_t limitKilobytes = std::strtoull(limit, nullptr, 10) * 1024;
    const std::optional<std::size_t> peak = PeakResidentKilobytes();
    if (!peak) {
        DemoOutput::Error("the peak resident size is not known here");
        return false;
    }
    if (*peak > limitKilobytes) {
        DemoOutput::Error("peak resident size %zu kB is above the limit of %s MiB", *peak, limit);
        return false;
    }
    return true;
}

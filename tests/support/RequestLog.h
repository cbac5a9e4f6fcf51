// Reading the simulated machine's request log in tests: the requests sent from
// a point on, their kinds, and the (index, value) pairs of one-field writes.
#pragma once

#include "platform/ByteOrder.h"
#include "sim/SimMachine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

class RequestLog {
public:
    using Writes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Offsets in a framed GET_SET_RAID_PARAMS request.
    static constexpr std::size_t INDEX1 = 28 + 8;
    static constexpr std::size_t DATA = 28 + 52;

    explicit RequestLog(const Sim::SimMachine& machine) : machine_(machine) {}

    // From now on.
    void Restart() { start_ = machine_.Log().size(); }

    std::vector<Sim::LoggedRequest> Sent() const {
        std::vector<Sim::LoggedRequest> log = machine_.Log();
        return {log.begin() + static_cast<std::ptrdiff_t>(start_), log.end()};
    }
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const auto& request : Sent()) {
            kinds.push_back(request.kind);
        }
        return kinds;
    }
    // (Index1, data word 0) of each request of the kind, in order.
    Writes WritesOf(const std::string& kind) const {
        Writes writes;
        for (const auto& request : Sent()) {
            if (request.kind == kind && request.input.size() >= DATA + 4) {
                writes.emplace_back(Platform::ReadLe32(&request.input[INDEX1]),
                                    Platform::ReadLe32(&request.input[DATA]));
            }
        }
        return writes;
    }

private:
    const Sim::SimMachine& machine_;
    std::size_t start_ = 0;
};

} // namespace TestSupport

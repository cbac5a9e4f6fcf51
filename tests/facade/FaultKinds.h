// The ways the facade's fault sweeps fail one request of the simulated machine.
#pragma once

#include "model/ModelTestMachine.h"
#include "sim/Faults.h"

#include <functional>
#include <vector>

namespace FacadeTestSupport {

struct FaultKind {
    const char* name;
    std::function<Sim::Fault(const ModelTestSupport::SentRequest&)> make;
};

inline const std::vector<FaultKind>& faultKinds() {
    using Sent = ModelTestSupport::SentRequest;
    static const std::vector<FaultKind> kinds = {
        {"win32", [](const Sent& s) { return Sim::Faults::Win32Error(s.kind, ERROR_NOT_READY, s.call); }},
        {"busy", [](const Sent& s) { return Sim::Faults::Busy(s.kind, s.call); }},
        {"header", [](const Sent& s) { return Sim::Faults::HeaderLength(s.kind, 12, s.call); }},
        {"return code", [](const Sent& s) { return Sim::Faults::ReturnCode(s.kind, 5, s.call); }},
        {"short", [](const Sent& s) { return Sim::Faults::BytesReturned(s.kind, 8, s.call); }},
        {"overrun", [](const Sent& s) { return Sim::Faults::Overrun(s.kind, 4, s.call); }},
    };
    return kinds;
}

} // namespace FacadeTestSupport

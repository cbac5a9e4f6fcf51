// A device of the simulated machine that can be opened by path and answers
// device I/O control requests. Drivers parse what they receive and check it.
#pragma once

#include "platform/Win32Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sim {

struct IoRequest {
    std::string path;
    DWORD ioControlCode = 0;
    const std::uint8_t* input = nullptr;
    DWORD inputSize = 0;
    std::uint8_t* output = nullptr;
    DWORD outputSize = 0;
    DWORD threadId = 0;
};

struct IoReply {
    bool succeeded = true;
    DWORD lastError = 0; // set as the thread's last error when the send fails
    DWORD bytesReturned = 0;
    std::string violation; // a malformed request: what was wrong with it
};

class SimDevice {
public:
    virtual ~SimDevice() = default;
    // Names the request for logs, faults and latches, such as "miniport.identify";
    // "unknown" when the device does not recognise it.
    virtual std::string Classify(const IoRequest& request) const = 0;
    virtual IoReply Control(const IoRequest& request) = 0;
    // The request's input as the log keeps it; secrets are blanked.
    virtual std::vector<std::uint8_t> Redact(const IoRequest& request) const {
        return std::vector<std::uint8_t>(request.input, request.input + request.inputSize);
    }
};

// A reply that refuses a malformed request and says why.
IoReply Violation(std::string what, DWORD lastError = ERROR_INVALID_PARAMETER);

} // namespace Sim

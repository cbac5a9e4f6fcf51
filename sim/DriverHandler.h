// One interface of a simulated driver (miniport requests, RAID configuration,
// dictionaries, management requests). A controller device hands each request to
// the first handler that accepts it.
#pragma once

#include "SimDevice.h"

namespace Sim {

class DriverHandler {
public:
    virtual ~DriverHandler() = default;
    // The request's kind when this handler serves it, else an empty text.
    virtual std::string Classify(const IoRequest& request) const = 0;
    virtual IoReply Handle(const IoRequest& request) = 0;
    virtual std::vector<std::uint8_t> Redact(const IoRequest& request) const {
        return std::vector<std::uint8_t>(request.input, request.input + request.inputSize);
    }
};

} // namespace Sim

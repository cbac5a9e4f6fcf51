#include "ControllerDevice.h"

#include <cstdio>

namespace Sim {

void ControllerDevice::AddHandler(std::shared_ptr<DriverHandler> handler) {
    handlers_.push_back(std::move(handler));
}

// The pointer returned is borrowed from handlers_. The kind is written only on a match, and
// callers that don't need it pass null.
DriverHandler* ControllerDevice::handlerFor(const IoRequest& request, std::string* kind) const {
    for (const auto& handler : handlers_) {
        std::string found = handler->Classify(request);
        if (!found.empty()) {
            if (kind != nullptr) {
                *kind = found;
            }
            return handler.get();
        }
    }
    return nullptr;
}

std::string ControllerDevice::Classify(const IoRequest& request) const {
    std::string kind;
    return handlerFor(request, &kind) != nullptr ? kind : "unknown";
}

IoReply ControllerDevice::Control(const IoRequest& request) {
    DriverHandler* handler = handlerFor(request, nullptr);
    if (handler == nullptr) {
        char code[32];
        std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(request.ioControlCode));
        return Violation(std::string("no driver interface serves control code ") + code,
                         ERROR_INVALID_FUNCTION);
    }
    std::lock_guard<std::recursive_mutex> guard(driverLock_);
    return handler->Handle(request);
}

std::vector<std::uint8_t> ControllerDevice::Redact(const IoRequest& request) const {
    DriverHandler* handler = handlerFor(request, nullptr);
    if (handler == nullptr) {
        return SimDevice::Redact(request);
    }
    return handler->Redact(request);
}

} // namespace Sim

// A simulated controller device: a set of driver handlers behind one path.
#pragma once

#include "DriverHandler.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Sim {

class ControllerDevice : public SimDevice {
public:
    void AddHandler(std::shared_ptr<DriverHandler> handler);
    template <typename T> std::shared_ptr<T> Handler() const {
        for (const auto& handler : handlers_) {
            if (auto typed = std::dynamic_pointer_cast<T>(handler)) {
                return typed;
            }
        }
        return nullptr;
    }

    std::string Classify(const IoRequest& request) const override;
    IoReply Control(const IoRequest& request) override;
    std::vector<std::uint8_t> Redact(const IoRequest& request) const override;

private:
    DriverHandler* handlerFor(const IoRequest& request, std::string* kind) const;

    std::vector<std::shared_ptr<DriverHandler>> handlers_;
    // The simulated driver serves one request at a time per device, as its model is shared.
    std::recursive_mutex driverLock_;
};

} // namespace Sim

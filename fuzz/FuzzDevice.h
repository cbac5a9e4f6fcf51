// A device of the simulated machine that answers every request from the fuzz
// input, one that answers only some kinds of request from it and passes the
// others to a simulated driver, and the device that records a simulated
// driver's replies in the same layout (for seeds). The machine around them
// does the buffered I/O.
#pragma once

#include "FuzzInput.h"

#include "sim/SimDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace Fuzz {

// The next reply record of the input (FuzzInput.h) as the reply to the request.
Sim::IoReply ReplyFromInput(FuzzInput& input, const Sim::IoRequest& request);

class FuzzDevice : public Sim::SimDevice {
public:
    explicit FuzzDevice(FuzzInput& input) : input_(input) {}

    std::string Classify(const Sim::IoRequest&) const override { return "fuzz"; }
    Sim::IoReply Control(const Sim::IoRequest& request) override;
    // Nothing of the request is logged.
    std::vector<std::uint8_t> Redact(const Sim::IoRequest&) const override { return {}; }

private:
    FuzzInput& input_;
};

// A device in front of a simulated driver's device: it classifies and redacts
// requests as that device does.
class FrontDevice : public Sim::SimDevice {
public:
    std::string Classify(const Sim::IoRequest& request) const override { return device_->Classify(request); }
    std::vector<std::uint8_t> Redact(const Sim::IoRequest& request) const override {
        return device_->Redact(request);
    }

protected:
    FrontDevice(std::shared_ptr<Sim::SimDevice> device, std::vector<std::string> kinds)
        : device_(std::move(device)), kinds_(std::move(kinds)) {}

    // Whether the request is of one of the kinds (any request when there are none).
    bool Listed(const Sim::IoRequest& request) const;
    Sim::IoReply Forward(const Sim::IoRequest& request) { return device_->Control(request); }

private:
    std::shared_ptr<Sim::SimDevice> device_;
    std::vector<std::string> kinds_;
};

// Requests of the listed kinds answer from the input; the device behind
// answers the others.
class PartlyFuzzedDevice : public FrontDevice {
public:
    PartlyFuzzedDevice(std::shared_ptr<Sim::SimDevice> device, std::vector<std::string> kinds,
                       FuzzInput& input)
        : FrontDevice(std::move(device), std::move(kinds)), input_(input) {}

    Sim::IoReply Control(const Sim::IoRequest& request) override;

private:
    FuzzInput& input_;
};

// Records the replies of the device behind to the listed kinds of request (to
// every request when there are none).
class RecordingDevice : public FrontDevice {
public:
    RecordingDevice(std::shared_ptr<Sim::SimDevice> device, FuzzInputWriter& writer,
                    std::vector<std::string> kinds = {})
        : FrontDevice(std::move(device), std::move(kinds)), writer_(writer) {}

    Sim::IoReply Control(const Sim::IoRequest& request) override;

private:
    FuzzInputWriter& writer_;
};

} // namespace Fuzz

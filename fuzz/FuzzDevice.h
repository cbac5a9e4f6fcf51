// A device of the simulated machine that answers every request from the fuzz
// input, and the device that records a real simulated driver's replies in the
// same layout (for seeds). The machine around them does the buffered I/O.
#pragma once

#include "FuzzInput.h"

#include "sim/SimDevice.h"

#include <memory>

namespace Fuzz {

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

class RecordingDevice : public Sim::SimDevice {
public:
    RecordingDevice(std::shared_ptr<Sim::SimDevice> device, FuzzInputWriter& writer)
        : device_(std::move(device)), writer_(writer) {}

    std::string Classify(const Sim::IoRequest& request) const override { return device_->Classify(request); }
    Sim::IoReply Control(const Sim::IoRequest& request) override;
    std::vector<std::uint8_t> Redact(const Sim::IoRequest& request) const override {
        return device_->Redact(request);
    }

private:
    std::shared_ptr<Sim::SimDevice> device_;
    FuzzInputWriter& writer_;
};

} // namespace Fuzz

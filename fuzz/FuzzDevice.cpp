#include "FuzzDevice.h"

#include <algorithm>
#include <cstring>

namespace Fuzz {

Sim::IoReply ReplyFromInput(FuzzInput& input, const Sim::IoRequest& request) {
    Sim::IoReply reply;
    if (input.AtEnd()) {
        reply.succeeded = false;
        reply.lastError = ERROR_GEN_FAILURE;
        return reply;
    }
    switch (input.Byte() % 4) {
    case ReplyKind::Failure:
        reply.succeeded = false;
        reply.lastError = input.Le16();
        return reply;
    case ReplyKind::NoBytes:
        return reply;
    case ReplyKind::WholeOutput:
        reply.bytesReturned = request.outputSize;
        break;
    default:
        reply.bytesReturned = input.Le32();
        break;
    }
    std::vector<std::uint8_t> bytes = input.Bytes(input.Le16());
    if (request.output != nullptr && !bytes.empty()) {
        std::memcpy(request.output, bytes.data(), std::min<std::size_t>(bytes.size(), request.outputSize));
    }
    return reply;
}

Sim::IoReply FuzzDevice::Control(const Sim::IoRequest& request) {
    return ReplyFromInput(input_, request);
}

bool FrontDevice::Listed(const Sim::IoRequest& request) const {
    return kinds_.empty() || std::find(kinds_.begin(), kinds_.end(), Classify(request)) != kinds_.end();
}

Sim::IoReply PartlyFuzzedDevice::Control(const Sim::IoRequest& request) {
    return Listed(request) ? ReplyFromInput(input_, request) : Forward(request);
}

Sim::IoReply RecordingDevice::Control(const Sim::IoRequest& request) {
    Sim::IoReply reply = Forward(request);
    if (!Listed(request)) {
        return reply;
    }
    if (!reply.succeeded) {
        writer_.Byte(ReplyKind::Failure);
        writer_.Le16(static_cast<std::uint16_t>(reply.lastError));
        return reply;
    }
    writer_.Byte(ReplyKind::Success);
    writer_.Le32(reply.bytesReturned);
    // What reaches the caller: the bytes returned, within the output (and a record's limit).
    std::size_t length = std::min<std::size_t>({reply.bytesReturned, request.outputSize, 0xFFFF});
    writer_.Le16(static_cast<std::uint16_t>(length));
    writer_.Bytes(request.output, length);
    return reply;
}

} // namespace Fuzz

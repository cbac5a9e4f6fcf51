/*
 * Answers device requests from fuzz bytes, and records the replies of another device as such
 * bytes. Both directions share one record layout, so a change to the order of reads in the first
 * Control needs the same change in the second.
 */
#include "FuzzDevice.h"

#include <algorithm>
#include <cstring>

namespace Fuzz {

Sim::IoReply FuzzDevice::Control(const Sim::IoRequest& request) {
    Sim::IoReply reply;
    if (input_.AtEnd()) {
        reply.succeeded = false;
        reply.lastError = ERROR_GEN_FAILURE;
        return reply;
    }
    switch (input_.Byte() % 4) {
    case ReplyKind::Failure:
        reply.succeeded = false;
        reply.lastError = input_.Le16();
        return reply;
    case ReplyKind::NoBytes:
        return reply;
    case ReplyKind::WholeOutput:
        reply.bytesReturned = request.outputSize;
        break;
    default:
        reply.bytesReturned = input_.Le32();
        break;
    }
    std::vector<std::uint8_t> bytes = input_.Bytes(input_.Le16());
    // The bytes written and the bytes reported are independent: a reply may report 64 while only 4
    // were written.
    if (request.output != nullptr && !bytes.empty()) {
        std::memcpy(request.output, bytes.data(), std::min<std::size_t>(bytes.size(), request.outputSize));
    }
    return reply;
}

Sim::IoReply RecordingDevice::Control(const Sim::IoRequest& request) {
    Sim::IoReply reply = device_->Control(request);
    // A failure record has room for the low 16 bits of the error only.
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

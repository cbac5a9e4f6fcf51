#include "Faults.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace Sim::Faults {
namespace {

Fault altering(const std::string& kind, unsigned call,
               std::function<void(std::uint8_t*, DWORD, IoReply&)> alter) {
    Fault fault;
    fault.kind = kind;
    fault.call = call;
    fault.alterReply = std::move(alter);
    return fault;
}

} // namespace

Fault Win32Error(const std::string& kind, DWORD error, unsigned call) {
    Fault fault;
    fault.kind = kind;
    fault.call = call;
    fault.win32Error = error;
    return fault;
}

Fault Busy(const std::string& kind, unsigned call) {
    return Win32Error(kind, ERROR_BUSY, call);
}

// Only a field that fits whole is written: in a 28-byte buffer offset 24 works and 25 does
// nothing. The reported byte count stays as it was.
Fault Patch32(const std::string& kind, DWORD offset, std::uint32_t value, unsigned call) {
    return altering(kind, call, [offset, value](std::uint8_t* output, DWORD size, IoReply&) {
        if (output != nullptr && offset + 4 <= size) {
            Platform::WriteLe32(output + offset, value);
        }
    });
}

Fault Patch16(const std::string& kind, DWORD offset, std::uint16_t value, unsigned call) {
    return altering(kind, call, [offset, value](std::uint8_t* output, DWORD size, IoReply&) {
        if (output != nullptr && offset + 2 <= size) {
            Platform::WriteLe16(output + offset, value);
        }
    });
}

Fault HeaderLength(const std::string& kind, std::uint32_t value, unsigned call) {
    return Patch32(kind, 0, value, call);
}

// ReturnCode follows HeaderLength (4 bytes), Signature (8), Timeout (4) and ControlCode (4), hence
// offset 20.
Fault ReturnCode(const std::string& kind, std::uint32_t value, unsigned call) {
    return Patch32(kind, 20, value, call);
}

Fault BytesReturned(const std::string& kind, DWORD bytes, unsigned call) {
    return altering(kind, call,
                    [bytes](std::uint8_t*, DWORD, IoReply& reply) { reply.bytesReturned = bytes; });
}

Fault NoBytes(const std::string& kind, unsigned call) {
    return BytesReturned(kind, 0, call);
}

Fault ShorterThanFrame(const std::string& kind, unsigned call) {
    constexpr DWORD headerSize = 28;
    return altering(kind, call, [](std::uint8_t*, DWORD, IoReply& reply) {
        // Caps the count at 27 instead of setting it, so a reply that is already shorter keeps its
        // own count.
        reply.bytesReturned = std::min<DWORD>(reply.bytesReturned, headerSize - 1);
    });
}

Fault ZeroHeaderLength(const std::string& kind, unsigned call) {
    return HeaderLength(kind, 0, call);
}

Fault Overrun(const std::string& kind, DWORD extra, unsigned call) {
    return altering(kind, call, [extra](std::uint8_t*, DWORD size, IoReply& reply) {
        reply.bytesReturned = size + extra;
    });
}

Fault ShortReply(const std::string& kind, DWORD missing, unsigned call) {
    return altering(kind, call, [missing](std::uint8_t*, DWORD, IoReply& reply) {
        // The comparison keeps the unsigned subtraction from wrapping: 5 missing from a 3-byte
        // reply gives 0.
        reply.bytesReturned = reply.bytesReturned > missing ? reply.bytesReturned - missing : 0;
    });
}

} // namespace Sim::Faults

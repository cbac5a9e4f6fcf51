#include "SrbFrame.h"

#include "platform/ByteOrder.h"

#include <cstdio>
#include <cstring>

namespace Sim::SrbFrame {

bool IsFramed(const IoRequest& request) {
    return request.ioControlCode == IOCTL_SCSI_MINIPORT && request.input != nullptr &&
           request.inputSize >= HEADER_SIZE;
}

// Does no bounds check of its own, so IsFramed must have returned true: the last field ends at
// byte 28, exactly the minimum that IsFramed demands.
Header Read(const IoRequest& request) {
    Header header;
    header.headerLength = In32(request, 0);
    // The explicit length keeps zero bytes inside the signature and needs no terminator in the
    // buffer.
    header.signature.assign(reinterpret_cast<const char*>(request.input + OFFSET_SIGNATURE), 8);
    header.timeout = In32(request, OFFSET_TIMEOUT);
    header.controlCode = In32(request, OFFSET_CONTROL_CODE);
    header.returnCode = In32(request, OFFSET_RETURN_CODE);
    header.length = In32(request, OFFSET_LENGTH);
    return header;
}

std::string Mismatch(const char* name, std::uint32_t value, std::uint32_t expected) {
    char text[160];
    std::snprintf(text, sizeof text, "%s is %u (0x%X), expected %u (0x%X)", name,
                  static_cast<unsigned>(value), static_cast<unsigned>(value), static_cast<unsigned>(expected),
                  static_cast<unsigned>(expected));
    return text;
}

// Stops at the first difference, so the text names one problem even when several fields are wrong.
std::string Check(const IoRequest& request, const char* signature, std::uint32_t controlCode,
                  std::uint32_t length) {
    if (!IsFramed(request)) {
        return Mismatch("input size", request.inputSize, HEADER_SIZE);
    }
    Header header = Read(request);
    if (header.headerLength != HEADER_SIZE) {
        return Mismatch("SRB_IO_CONTROL.HeaderLength", header.headerLength, HEADER_SIZE);
    }
    // Exactly 8 characters are read from the expected signature, and zero bytes among them count
    // in the comparison.
    if (header.signature != std::string(signature, 8)) {
        return "SRB_IO_CONTROL.Signature is \"" + header.signature + "\", expected \"" + signature + "\"";
    }
    if (header.timeout != TIMEOUT) {
        return Mismatch("SRB_IO_CONTROL.Timeout", header.timeout, TIMEOUT);
    }
    if (header.controlCode != controlCode) {
        return Mismatch("SRB_IO_CONTROL.ControlCode", header.controlCode, controlCode);
    }
    if (header.length != length) {
        return Mismatch("SRB_IO_CONTROL.Length", header.length, length);
    }
    // Length counts the payload alone: with a length of 16 each buffer needs at least 44 bytes.
    // Larger buffers pass.
    if (request.inputSize < HEADER_SIZE + length) {
        return Mismatch("input size", request.inputSize, HEADER_SIZE + length);
    }
    if (request.output == nullptr || request.outputSize < HEADER_SIZE + length) {
        return Mismatch("output size", request.outputSize, HEADER_SIZE + length);
    }
    return std::string();
}

// Both buffers must hold at least the header, which a successful Check ensures.
void WriteReply(const IoRequest& request, std::uint32_t returnCode, std::uint32_t length) {
    // Input and output may be one buffer: keep the header before clearing.
    std::uint8_t header[HEADER_SIZE];
    std::memcpy(header, request.input, HEADER_SIZE);
    // This wipes the whole output, so payload fields must be written after WriteReply, not before.
    std::memset(request.output, 0, request.outputSize);
    std::memcpy(request.output, header, HEADER_SIZE);
    Out32(request, OFFSET_RETURN_CODE, returnCode);
    Out32(request, OFFSET_LENGTH, length);
}

std::uint32_t In32(const IoRequest& request, DWORD offset) {
    return Platform::ReadLe32(request.input + offset);
}

std::uint16_t In16(const IoRequest& request, DWORD offset) {
    return Platform::ReadLe16(request.input + offset);
}

// The request is const, but that covers its pointer and not the bytes behind it, so writing the
// output is allowed.
void Out32(const IoRequest& request, DWORD offset, std::uint32_t value) {
    Platform::WriteLe32(request.output + offset, value);
}

void Out16(const IoRequest& request, DWORD offset, std::uint16_t value) {
    Platform::WriteLe16(request.output + offset, value);
}

} // namespace Sim::SrbFrame

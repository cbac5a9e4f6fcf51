// The SRB_IO_CONTROL frame of SCSI-miniport requests as a simulated driver sees
// it: reading and checking the header it receives, writing the reply's header.
#pragma once

#include "SimDevice.h"

#include <cstdint>
#include <string>

namespace Sim::SrbFrame {

constexpr DWORD IOCTL_SCSI_MINIPORT = 0x4D008;
constexpr DWORD HEADER_SIZE = 28;
constexpr DWORD TIMEOUT = 500;
constexpr DWORD OFFSET_SIGNATURE = 4;
constexpr DWORD OFFSET_TIMEOUT = 12;
constexpr DWORD OFFSET_CONTROL_CODE = 16;
constexpr DWORD OFFSET_RETURN_CODE = 20;
constexpr DWORD OFFSET_LENGTH = 24;

struct Header {
    std::uint32_t headerLength = 0;
    std::string signature; // 8 characters
    std::uint32_t timeout = 0;
    std::uint32_t controlCode = 0;
    std::uint32_t returnCode = 0;
    std::uint32_t length = 0;
};

// Whether the request is a miniport request whose input holds a header.
bool IsFramed(const IoRequest& request);
// The header of a framed request.
Header Read(const IoRequest& request);

// Checks HeaderLength, signature, Timeout, ControlCode and Length, and that both
// buffers hold the header and the payload. Returns what is wrong, or an empty text.
std::string Check(const IoRequest& request, const char* signature, std::uint32_t controlCode,
                  std::uint32_t length);

// Clears the output buffer and writes the reply's header: the request's header
// with the return code and length given. Read the input before: input and
// output may be one buffer.
void WriteReply(const IoRequest& request, std::uint32_t returnCode, std::uint32_t length);

// Request inputs and outputs: little-endian fields, bounds checked by the caller.
std::uint32_t In32(const IoRequest& request, DWORD offset);
std::uint16_t In16(const IoRequest& request, DWORD offset);
void Out32(const IoRequest& request, DWORD offset, std::uint32_t value);
void Out16(const IoRequest& request, DWORD offset, std::uint16_t value);

// "name is value, expected expected" for violation texts.
std::string Mismatch(const char* name, std::uint32_t value, std::uint32_t expected);

} // namespace Sim::SrbFrame

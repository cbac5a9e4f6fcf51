// Ready-made faults for SimMachine::InjectFault. call is the 1-based call number
// of the request kind; 0 means every call.
#pragma once

#include "SimMachine.h"

#include <cstdint>
#include <string>

namespace Sim::Faults {

// The send fails with this last error without reaching the driver (0 allowed).
Fault Win32Error(const std::string& kind, DWORD error, unsigned call = 0);
// The driver is busy enumerating hardware (ERROR_BUSY).
Fault Busy(const std::string& kind, unsigned call = 0);
// The reply's SRB_IO_CONTROL.HeaderLength becomes the value.
Fault HeaderLength(const std::string& kind, std::uint32_t value, unsigned call = 0);
// The reply's SRB_IO_CONTROL.ReturnCode becomes the value.
Fault ReturnCode(const std::string& kind, std::uint32_t value, unsigned call = 0);
// The driver reports this many bytes returned.
Fault BytesReturned(const std::string& kind, DWORD bytes, unsigned call = 0);
// The driver reports extra bytes beyond the output buffer.
Fault Overrun(const std::string& kind, DWORD extra = 1, unsigned call = 0);
// The reply has `missing` bytes fewer than the driver wrote.
Fault ShortReply(const std::string& kind, DWORD missing = 1, unsigned call = 0);
// Success with no byte returned: under buffered I/O the caller's output buffer
// keeps what the caller put there.
Fault NoBytes(const std::string& kind, unsigned call = 0);
// Success with fewer bytes than the 28-byte SRB_IO_CONTROL header.
Fault ShorterThanFrame(const std::string& kind, unsigned call = 0);
// Success with SRB_IO_CONTROL.HeaderLength 0 in the reply.
Fault ZeroHeaderLength(const std::string& kind, unsigned call = 0);
// A little-endian field of the reply is overwritten (ignored beyond the buffer).
Fault Patch32(const std::string& kind, DWORD offset, std::uint32_t value, unsigned call = 0);
Fault Patch16(const std::string& kind, DWORD offset, std::uint16_t value, unsigned call = 0);

} // namespace Sim::Faults

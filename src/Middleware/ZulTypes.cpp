/*
 * Converts identifiers between the driver's 16 bytes and their parts, with both directions using
 * the same offsets 0, 4, 6, 8 and 10, so a round trip gives back the same bytes.
 */
#include "ZulTypes.h"

#include "platform/ByteOrder.h"

#include <cstring>

namespace ZUL {

_zul_guid _zul_guid::FromBytes(const std::uint8_t* bytes) {
    _zul_guid guid;
    guid.Data1 = Platform::ReadLe32(bytes);
    guid.Data2 = Platform::ReadLe16(bytes + 4);
    guid.Data3 = Platform::ReadLe16(bytes + 6);
    guid.Data4 = Platform::ReadLe16(bytes + 8);
    std::memcpy(guid.Data5, bytes + 10, sizeof guid.Data5);
    return guid;
}

// The buffer must have room for 16 bytes; a Data1 of 0x11223344 goes out as 44 33 22 11.
void _zul_guid::ToBytes(std::uint8_t* bytes) const {
    Platform::WriteLe32(bytes, Data1);
    Platform::WriteLe16(bytes + 4, Data2);
    Platform::WriteLe16(bytes + 6, Data3);
    Platform::WriteLe16(bytes + 8, Data4);
    std::memcpy(bytes + 10, Data5, sizeof Data5);
}

} // namespace ZUL

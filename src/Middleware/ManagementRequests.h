// The management request frame and the request structures with their control
// codes. Every request is a SCSI-miniport control request whose header carries
// the signature "VYREMgmt"; one buffer carries the request and the reply.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZUL {

// IOCTL_SCSI_MINIPORT
inline constexpr std::uint32_t ManagementIoControlCode = 0x4D008;

// Frame layout (multi-byte fields little-endian).
inline constexpr std::uint32_t FrameHeaderLength = 28;
inline constexpr char FrameSignature[8] = {'V', 'Y', 'R', 'E', 'M', 'g', 'm', 't'};
inline constexpr std::uint32_t FrameTimeout = 30000;
inline constexpr std::uint32_t FrameHeaderLengthOffset = 0;
inline constexpr std::uint32_t FrameSignatureOffset = 4;
inline constexpr std::uint32_t FrameTimeoutOffset = 12;
inline constexpr std::uint32_t FrameControlCodeOffset = 16;
inline constexpr std::uint32_t FrameReturnCodeOffset = 20;
inline constexpr std::uint32_t FrameLengthOffset = 24;
// Header and the zero word; the payload follows.
inline constexpr std::uint32_t FrameSize = 32;
inline constexpr std::uint32_t FramePayloadOffset = 32;
// Scoped requests: scope byte, then the identifier of the object in scope.
inline constexpr std::uint32_t FrameScopeOffset = 32;
inline constexpr std::uint32_t FrameScopedIdentifierOffset = 33;
inline constexpr std::uint32_t ScopedFrameSize = 49;
// List replies: a 16-bit count, then the entries.
inline constexpr std::uint32_t FrameCountOffset = 32;
inline constexpr std::uint32_t FrameEntriesOffset = 34;

// Identifier lists in a request: a count n is the caller's number cut to 16 bits.
inline constexpr std::uint32_t GuidSize = 16;
constexpr std::uint16_t CutCount(std::size_t count) {
    return static_cast<std::uint16_t>(count);
}

// Controller information: 34 + 335 n bytes.
inline constexpr std::uint32_t ControllerInfoEntrySize = 335;
constexpr std::uint32_t ControllerInfoSize(std::uint32_t entries) {
    return FrameEntriesOffset + ControllerInfoEntrySize * entries;
}
// Drive information: 34 + 167 n bytes.
inline constexpr std::uint32_t DriveInfoEntrySize = 167;
constexpr std::uint32_t DriveInfoSize(std::uint32_t entries) {
    return FrameEntriesOffset + DriveInfoEntrySize * entries;
}

// Reads are (0x11000 | function) x 4, changes (0x12000 | function) x 4.
constexpr std::uint32_t ReadControlCode(std::uint32_t function) {
    return (0x11000u | function) * 4u;
}
constexpr std::uint32_t WriteControlCode(std::uint32_t function) {
    return (0x12000u | function) * 4u;
}

// A request structure: its control code, its usual total size and the smallest
// total size that holds its fixed fields.
template <std::uint32_t Code, std::uint32_t DefaultBytes, std::uint32_t MinimumBytes = DefaultBytes>
struct ManagementRequest {
    static_assert(MinimumBytes >= FrameSize, "a request holds at least the frame");
    static constexpr std::uint32_t ControlCode() { return Code; }
    static constexpr std::uint32_t DefaultSize = DefaultBytes;
    static constexpr std::uint32_t MinimumSize = MinimumBytes;
};

// Reads (default size: one object or the first call of a list).
struct GET_CONTROLLER_INFO_VYRE_MGMT_IOCTL : ManagementRequest<ReadControlCode(0x0), 369, 34> {};
struct GET_CONTROLLER_IDENTIFIERS_MGMT_IOCTL : ManagementRequest<ReadControlCode(0x1), 49> {};
struct GET_CONTROLLER_CAPABILITIES_VYRE_MGMT_IOCTL : ManagementRequest<ReadControlCode(0x2), 73> {};
struct GET_DRIVE_INFO_VYRE_MGMT_IOCTL : ManagementRequest<ReadControlCode(0x3), 216, FrameSize> {};
struct GET_DRIVE_IDENTIFIERS_MGMT_IOCTL : ManagementRequest<ReadControlCode(0x4), 49> {};
struct GET_VOLUME_INFO_VYRE_MGMT_IOCTL : ManagementRequest<ReadControlCode(0x5), 143, FrameSize> {};
struct GET_VOLUME_IDENTIFIERS_MGMT_IOCTL : ManagementRequest<ReadControlCode(0x6), 49> {};
struct GET_VOLUME_MIGRATION_CAPABILITIES_MGMT_IOCTL : ManagementRequest<ReadControlCode(0x7), 48> {};
struct GET_ARRAY_INFO_VYRE_MGMT_IOCTL : ManagementRequest<ReadControlCode(0x8), 102, FrameSize> {};
struct GET_ARRAY_IDENTIFIERS_MGMT_IOCTL : ManagementRequest<ReadControlCode(0x9), 49> {};

// Changes (default size: no drive identifiers).
struct CREATE_VOLUME_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x00), 94> {};
struct MARK_AS_SPARE_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x01), 48> {};
struct UNMARK_SPARE_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x02), 48> {};
struct CLEAR_DRIVE_METADATA_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x03), 48> {};
struct MARK_DRIVE_AS_NORMAL_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x04), 48> {};
struct SET_VOLATILE_WRITE_CACHE_ON_DRIVE_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x05), 49> {};
struct RESET_SMART_EVENT_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x06), 48> {};
struct ACTIVATE_DRIVE_LED_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x07), 48> {};
struct REMOVE_DRIVE_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x08), 48> {};
struct MARK_VOLUME_AS_NORMAL_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x09), 48> {};
struct DELETE_VOLUME_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x0A), 48> {};
struct REBUILD_VOLUME_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x0B), 53> {};
struct EXPAND_VOLUME_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x0C), 56> {};
struct CHANGE_RAID_LEVEL_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x0D), 53> {};
struct RENAME_VOLUME_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x0E), 64> {};
struct VERIFY_VOLUME_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x0F), 49> {};
struct CANCEL_VOLUME_VERIFICATION_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x10), 48> {};
struct INITIALIZE_VOLUME_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x11), 48> {};
struct ADD_DRIVES_TO_ARRAY_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x12), 50> {};
struct SET_VOLUME_CACHE_POLICY_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x13), 49> {};
struct SET_VOLUME_RWH_POLICY_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x14), 65> {};
struct SET_ARRAY_CACHE_POLICY_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x15), 49> {};
struct SET_CONTROLLER_ROHI_POLICY_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x16), 49> {};
struct SET_CONTROLLER_READ_PATROL_POLICY_VYRE_MGMT_IOCTL : ManagementRequest<WriteControlCode(0x17), 49> {};

} // namespace ZUL

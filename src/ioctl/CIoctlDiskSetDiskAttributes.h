// IOCTL_DISK_SET_DISK_ATTRIBUTES with the operating system's 40-byte
// SET_DISK_ATTRIBUTES record: attribute mask 1 (offline) with the attributes 0,
// that is, the disk is brought online.
#pragma once

#include "CIoctl.h"

namespace DiskSetAttributes {

constexpr DWORD IOCTL_DISK_SET_DISK_ATTRIBUTES = 0x0007C0F4;
// SET_DISK_ATTRIBUTES: Version, Persist, Reserved1[3], Attributes (64 bits),
// AttributesMask (64 bits), Reserved2[4].
constexpr DWORD STRUCTURE_SIZE = 40;
constexpr DWORD OFFSET_VERSION = 0;
constexpr DWORD OFFSET_PERSIST = 4;
constexpr DWORD OFFSET_ATTRIBUTES = 8;
constexpr DWORD OFFSET_ATTRIBUTES_MASK = 16;
constexpr std::uint64_t DISK_ATTRIBUTE_OFFLINE = 1;

} // namespace DiskSetAttributes

class CIoctlDiskSetDiskAttributes : public CIoctl {
public:
    explicit CIoctlDiskSetDiskAttributes(HANDLE device,
                                         DWORD inBufferSize = DiskSetAttributes::STRUCTURE_SIZE);
    ~CIoctlDiskSetDiskAttributes() override = default;

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;
};

#include "CIoctlDiskSetDiskAttributes.h"

#include "platform/ByteOrder.h"

using namespace DiskSetAttributes;

CIoctlDiskSetDiskAttributes::CIoctlDiskSetDiskAttributes(HANDLE device, DWORD inBufferSize)
    : CIoctl(device, IOCTL_DISK_SET_DISK_ATTRIBUTES, inBufferSize, 0, 0) {}

void CIoctlDiskSetDiskAttributes::_realFormatInputBuffer(CConsolidatedError& error) {
    static constexpr RequestInputTexts texts{
        STRUCTURE_SIZE,
        "InBufferSize is too small, must be >= sizeof(SET_DISK_ATTRIBUTES) "
        "CIoctlDiskSetDiskAttributes::_realFormatInputBuffer",
        ", sizeof(SET_DISK_ATTRIBUTES)= ",
        "malloc returned null in CIoctlDiskSetDiskAttributes::_realFormatInputBuffer"};
    if (!allocateInput(error, texts)) {
        return;
    }
    Platform::WriteLe32(inBuffer_ + OFFSET_VERSION, STRUCTURE_SIZE);
    Platform::WriteLe32(inBuffer_ + OFFSET_ATTRIBUTES_MASK, static_cast<DWORD>(DISK_ATTRIBUTE_OFFLINE));
    Platform::WriteLe32(inBuffer_ + OFFSET_ATTRIBUTES_MASK + 4,
                        static_cast<DWORD>(DISK_ATTRIBUTE_OFFLINE >> 32));
}

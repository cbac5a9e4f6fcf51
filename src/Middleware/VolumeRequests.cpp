#include "VolumeRequests.h"

namespace ZUL {
namespace {

// The product is taken in 32 bits, so the longest list, 65535 drives, adds 1048560 bytes without
// overflow.
template <typename T> std::uint32_t sizeWithDrives(std::uint16_t count) {
    return T::DefaultSize + GuidSize * count;
}

} // namespace

CreateVolumeIoctl::CreateVolumeIoctl(DeviceHandle* device, const _zul_new_volume_parameters& parameters,
                                     const std::vector<_zul_guid>& drives)
    : VyreIoctl(device, sizeWithDrives<CREATE_VOLUME_VYRE_MGMT_IOCTL>(CutCount(drives.size()))) {
    std::uint16_t count = CutCount(drives.size());
    SetLe16(32, count);
    SetBytes(34, parameters.description, _zul_new_volume_parameters::DescriptionSize);
    SetLe64(82, parameters.size);
    SetLe32(90, parameters.options);
    // The count stands at 32, but the identifiers follow the last fixed field: two drives end at
    // 94 + 32 = 126, the frame's size.
    SetIdentifiers(94, drives, count);
}

RebuildVolumeIoctl::RebuildVolumeIoctl(DeviceHandle* device, const _zul_guid& volume,
                                       const std::vector<_zul_guid>& drives)
    : VyreIoctl(device, sizeWithDrives<REBUILD_VOLUME_VYRE_MGMT_IOCTL>(CutCount(drives.size()))) {
    std::uint16_t count = CutCount(drives.size());
    SetIdentifier(32, volume);
    SetLe16(48, count);
    SetIdentifiers(50, drives, count);
}

ExpandVolumeIoctl::ExpandVolumeIoctl(DeviceHandle* device, const _zul_expand_volume_request& request)
    : VyreIoctl(device) {
    SetIdentifier(32, request.volume);
    SetLe64(48, request.size);
}

ChangeRaidLevelIoctl::ChangeRaidLevelIoctl(DeviceHandle* device, const _zul_guid& volume,
                                           zul_strip_size stripSize, zul_raid_level raidLevel,
                                           const std::vector<_zul_guid>& drives)
    : VyreIoctl(device, sizeWithDrives<CHANGE_RAID_LEVEL_VYRE_MGMT_IOCTL>(CutCount(drives.size()))) {
    std::uint16_t count = CutCount(drives.size());
    SetIdentifier(32, volume);
    SetLe16(48, stripSize);
    SetByte(50, raidLevel);
    SetLe16(51, count);
    SetIdentifiers(53, drives, count);
}

RenameVolumeIoctl::RenameVolumeIoctl(DeviceHandle* device, const _zul_rename_volume_request& request)
    : VyreIoctl(device) {
    SetIdentifier(32, request.volume);
    // Copies the whole name field, including whatever follows a shorter name. The 64-byte frame
    // has 16 bytes left from 48; a larger field would throw.
    SetBytes(48, request.name, sizeof request.name);
}

VerifyVolumeIoctl::VerifyVolumeIoctl(DeviceHandle* device, const _zul_verify_volume_request& request)
    : VyreIoctl(device) {
    SetIdentifier(32, request.volume);
    SetByte(48, request.flag);
}

AddDrivesToArrayIoctl::AddDrivesToArrayIoctl(DeviceHandle* device, const _zul_guid& array,
                                             const std::vector<_zul_guid>& drives)
    : VyreIoctl(device, sizeWithDrives<ADD_DRIVES_TO_ARRAY_VYRE_MGMT_IOCTL>(CutCount(drives.size()))) {
    std::uint16_t count = CutCount(drives.size());
    SetIdentifier(32, array);
    SetLe16(48, count);
    SetIdentifiers(50, drives, count);
}

SetVolumeRaidWriteHolePolicyIoctl::SetVolumeRaidWriteHolePolicyIoctl(DeviceHandle* device,
                                                                     const _zul_guid& volume,
                                                                     std::uint8_t policy,
                                                                     const _zul_guid& drive)
    : VyreIoctl(device) {
    SetIdentifier(32, volume);
    SetByte(48, policy);
    SetIdentifier(49, drive);
}

} // namespace ZUL

// The volume requests and their parameter records. Values arrive as the caller
// gives them; flag and policy bytes arrive in their driver form.
#pragma once

#include "Ioctl.h"
#include "ManagementRequests.h"
#include "ObjectRequests.h"
#include "ZulTypes.h"

#include <cstdint>
#include <vector>

namespace ZUL {

struct _zul_expand_volume_request {
    _zul_guid volume;
    std::uint64_t size = 0;
};

struct _zul_rename_volume_request {
    _zul_guid volume;
    std::uint8_t name[16] = {};
};

struct _zul_verify_volume_request {
    _zul_guid volume;
    std::uint8_t flag = 0;
};

// A new volume as the caller describes it; the request carries its leading 60
// bytes: the 48 description bytes as they stand, the size and the options.
struct _zul_new_volume_parameters {
    static constexpr std::uint32_t DescriptionSize = 48;
    static constexpr std::uint32_t RequestBytes = 60;
    std::uint8_t description[DescriptionSize] = {};
    std::uint64_t size = 0;
    std::uint32_t options = 0;
};

using GetSingleVolumeInfoIoctl = ScopedIoctl<GET_VOLUME_INFO_VYRE_MGMT_IOCTL, ZulScopeVolume>;
using GetVolumeMigrationCapabilitiesIoctl = ObjectIoctl<GET_VOLUME_MIGRATION_CAPABILITIES_MGMT_IOCTL>;
using MarkVolumeAsNormalIoctl = ObjectIoctl<MARK_VOLUME_AS_NORMAL_VYRE_MGMT_IOCTL>;
using DeleteVolumeIoctl = ObjectIoctl<DELETE_VOLUME_VYRE_MGMT_IOCTL>;
using CancelVerifyVolumeIoctl = ObjectIoctl<CANCEL_VOLUME_VERIFICATION_VYRE_MGMT_IOCTL>;
using InitializeVolumeIoctl = ObjectIoctl<INITIALIZE_VOLUME_VYRE_MGMT_IOCTL>;
// The policy in bits 4 to 7 of byte 48.
using SetVolumeCachePolicyIoctl = ObjectFlagIoctl<SET_VOLUME_CACHE_POLICY_VYRE_MGMT_IOCTL>;

// 94 + 16 n: the count at 32, the 60 parameter bytes at 34, the drives at 94.
class CreateVolumeIoctl : public VyreIoctl<CREATE_VOLUME_VYRE_MGMT_IOCTL> {
public:
    CreateVolumeIoctl(DeviceHandle* device, const _zul_new_volume_parameters& parameters,
                      const std::vector<_zul_guid>& drives);
};

// 53 + 16 n: the volume at 32, the count at 48, the drives at 50, 3 zero bytes.
class RebuildVolumeIoctl : public VyreIoctl<REBUILD_VOLUME_VYRE_MGMT_IOCTL> {
public:
    RebuildVolumeIoctl(DeviceHandle* device, const _zul_guid& volume, const std::vector<_zul_guid>& drives);
};

// 56: the volume at 32, the 64-bit value at 48.
class ExpandVolumeIoctl : public VyreIoctl<EXPAND_VOLUME_VYRE_MGMT_IOCTL> {
public:
    ExpandVolumeIoctl(DeviceHandle* device, const _zul_expand_volume_request& request);
};

// 53 + 16 n: the volume at 32, strip size at 48, RAID level at 50, the count at
// 51, the drives at 53.
class ChangeRaidLevelIoctl : public VyreIoctl<CHANGE_RAID_LEVEL_VYRE_MGMT_IOCTL> {
public:
    ChangeRaidLevelIoctl(DeviceHandle* device, const _zul_guid& volume, zul_strip_size stripSize,
                         zul_raid_level raidLevel, const std::vector<_zul_guid>& drives);
};

// 64: the volume at 32, the 16 name bytes at 48.
class RenameVolumeIoctl : public VyreIoctl<RENAME_VOLUME_VYRE_MGMT_IOCTL> {
public:
    RenameVolumeIoctl(DeviceHandle* device, const _zul_rename_volume_request& request);
};

// 49: the volume at 32, the flag byte at 48.
class VerifyVolumeIoctl : public VyreIoctl<VERIFY_VOLUME_VYRE_MGMT_IOCTL> {
public:
    VerifyVolumeIoctl(DeviceHandle* device, const _zul_verify_volume_request& request);
};

// 50 + 16 n: the array at 32, the count at 48, the drives at 50.
class AddDrivesToArrayIoctl : public VyreIoctl<ADD_DRIVES_TO_ARRAY_VYRE_MGMT_IOCTL> {
public:
    AddDrivesToArrayIoctl(DeviceHandle* device, const _zul_guid& array, const std::vector<_zul_guid>& drives);
};

// 65: the volume at 32, the policy byte at 48, the journaling drive at 49.
class SetVolumeRaidWriteHolePolicyIoctl : public VyreIoctl<SET_VOLUME_RWH_POLICY_VYRE_MGMT_IOCTL> {
public:
    SetVolumeRaidWriteHolePolicyIoctl(DeviceHandle* device, const _zul_guid& volume, std::uint8_t policy,
                                      const _zul_guid& drive);
};

} // namespace ZUL

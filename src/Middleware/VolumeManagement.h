// Volume management: the volume records and volume requests of a controller.
#pragma once

#include "DeviceHandle.h"
#include "Ioctl.h"
#include "ManagementRequests.h"
#include "VolumeRequests.h"
#include "ZulTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ZUL {

// One volume as the driver reports it: the bytes of its information entry and
// the 16-bit values it lists.
struct Volume {
    std::vector<std::uint8_t> entry;
    std::vector<std::uint16_t> values;
};

using VolumeMap = std::map<_zul_guid, std::unique_ptr<Volume>>;

class VolumeManagement {
public:
    // Starts with both maps empty and sends nothing.
    VolumeManagement();
    // Frees the records of both maps.
    virtual ~VolumeManagement();
    // The maps own their records through unique_ptr, which cannot be copied. Declaring the copy
    // operations also keeps the compiler from adding moves.
    VolumeManagement(const VolumeManagement&) = delete;
    VolumeManagement& operator=(const VolumeManagement&) = delete;

    // Unscoped, of the caller's size, with an all-zero payload.
    virtual std::unique_ptr<VyreIoctl<GET_VOLUME_INFO_VYRE_MGMT_IOCTL>>
    InvokeGetVolumeInfoIoctl(DeviceHandle* device, unsigned size) const;
    virtual std::unique_ptr<GetSingleVolumeInfoIoctl>
    InvokeGetSingleVolumeInfoIoctl(DeviceHandle* device, const _zul_guid& volume) const;
    virtual std::unique_ptr<AddDrivesToArrayIoctl>
    InvokeAddDrivesToArrayIoctl(DeviceHandle* device, const _zul_guid& array,
                                const std::vector<_zul_guid>& drives) const;
    virtual std::unique_ptr<CancelVerifyVolumeIoctl>
    InvokeCancelVerifyVolumeIoctl(DeviceHandle* device, const _zul_guid& volume) const;
    virtual std::unique_ptr<ChangeRaidLevelIoctl>
    InvokeChangeRaidLevelIoctl(DeviceHandle* device, const _zul_guid& volume, zul_strip_size stripSize,
                               zul_raid_level raidLevel, const std::vector<_zul_guid>& drives) const;
    virtual std::unique_ptr<CreateVolumeIoctl>
    InvokeCreateVolumeIoctl(DeviceHandle* device, const _zul_new_volume_parameters& parameters,
                            const std::vector<_zul_guid>& drives) const;
    virtual std::unique_ptr<DeleteVolumeIoctl> InvokeDeleteVolumeIoctl(DeviceHandle* device,
                                                                       const _zul_guid& volume) const;
    virtual std::unique_ptr<ExpandVolumeIoctl>
    InvokeExpandVolumeIoctl(DeviceHandle* device, const _zul_expand_volume_request& request);
    virtual std::unique_ptr<GetVolumeMigrationCapabilitiesIoctl>
    InvokeGetVolumeMigrationCapabilitiesIoctl(DeviceHandle* device, const _zul_guid& volume) const;
    virtual std::unique_ptr<InitializeVolumeIoctl> InvokeInitializeVolumeIoctl(DeviceHandle* device,
                                                                               const _zul_guid& volume) const;
    virtual std::unique_ptr<MarkVolumeAsNormalIoctl>
    InvokeMarkVolumeAsNormalIoctl(DeviceHandle* device, const _zul_guid& volume) const;
    virtual std::unique_ptr<RebuildVolumeIoctl>
    InvokeRebuildVolumeIoctl(DeviceHandle* device, const _zul_guid& volume,
                             const std::vector<_zul_guid>& drives) const;
    virtual std::unique_ptr<RenameVolumeIoctl>
    InvokeRenameVolumeIoctl(DeviceHandle* device, const _zul_rename_volume_request& request);
    virtual std::unique_ptr<SetVolumeCachePolicyIoctl>
    InvokeSetVolumeCachePolicyIoctl(DeviceHandle* device, const _zul_guid& volume,
                                    zul_volume_cache_policy policy) const;
    virtual std::unique_ptr<SetVolumeRaidWriteHolePolicyIoctl>
    InvokeSetVolumeRaidWriteHolePolicyIoctl(DeviceHandle* device, const _zul_guid& volume,
                                            zul_rwh_policy policy, const _zul_guid& drive) const;
    virtual std::unique_ptr<VerifyVolumeIoctl>
    InvokeVerifyVolumeIoctl(DeviceHandle* device, const _zul_verify_volume_request& request) const;

    // Gives the map itself, not a copy, so changes through the reference change this object.
    // Indexing with an unknown identifier adds an entry with a null record; use find to look one
    // up.
    VolumeMap& GetVolumes() { return volumes_; }
    VolumeMap& GetSecondVolumes() { return secondVolumes_; }

private:
    // Each identifier has at most one record in a map, but it may stand in both maps with a
    // separate Volume in each.
    VolumeMap volumes_;
    VolumeMap secondVolumes_;
};

} // namespace ZUL

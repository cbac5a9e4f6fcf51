#include "VolumeManagement.h"

#include "ObjectRequests.h"
#include "VyreException.h"

namespace ZUL {
VolumeManagement::VolumeManagement() = default;

// Empties volumes_ before secondVolumes_; left to the members alone, destruction would run in
// reverse order of declaration and free secondVolumes_ first. Pointers to records taken from
// either map dangle afterwards.
VolumeManagement::~VolumeManagement() {
    volumes_.clear();
    secondVolumes_.clear();
}

// The size is that of the whole frame, header included, and the reply comes back in the same
// buffer, so it bounds what the driver can return. A size below 32 throws VyreException before
// anything is allocated; 143, the structure's default, leaves 111 bytes after the frame.
std::unique_ptr<VyreIoctl<GET_VOLUME_INFO_VYRE_MGMT_IOCTL>>
VolumeManagement::InvokeGetVolumeInfoIoctl(DeviceHandle* device, unsigned size) const {
    // __PRETTY_FUNCTION__ and __LINE__ expand where the macro stands, so an exception names this
    // method; inside a shared helper the macro would name the helper for every operation.
    return ZUL_SEND_REQUEST(VyreIoctl<GET_VOLUME_INFO_VYRE_MGMT_IOCTL>,
                            "Unable to retrieve volume information. IOCTL was unsuccessful.", device, size);
}

std::unique_ptr<GetSingleVolumeInfoIoctl>
VolumeManagement::InvokeGetSingleVolumeInfoIoctl(DeviceHandle* device, const _zul_guid& volume) const {
    return ZUL_SEND_REQUEST(GetSingleVolumeInfoIoctl,
                            "Unable to retrieve single volume information. IOCTL was unsuccessful.", device,
                            volume);
}

std::unique_ptr<AddDrivesToArrayIoctl>
VolumeManagement::InvokeAddDrivesToArrayIoctl(DeviceHandle* device, const _zul_guid& array,
                                              const std::vector<_zul_guid>& drives) const {
    return ZUL_SEND_REQUEST(AddDrivesToArrayIoctl, "Unable to add drives to array. IOCTL was unsuccessful.",
                            device, array, drives);
}

std::unique_ptr<CancelVerifyVolumeIoctl>
VolumeManagement::InvokeCancelVerifyVolumeIoctl(DeviceHandle* device, const _zul_guid& volume) const {
    return ZUL_SEND_REQUEST(CancelVerifyVolumeIoctl,
                            "Unable to cancel volume verification. IOCTL was unsuccessful.", device, volume);
}

std::unique_ptr<ChangeRaidLevelIoctl>
VolumeManagement::InvokeChangeRaidLevelIoctl(DeviceHandle* device, const _zul_guid& volume,
                                             zul_strip_size stripSize, zul_raid_level raidLevel,
                                             const std::vector<_zul_guid>& drives) const {
    return ZUL_SEND_REQUEST(ChangeRaidLevelIoctl, "Unable to change RAID level. IOCTL was unsuccessful.",
                            device, volume, stripSize, raidLevel, drives);
}

std::unique_ptr<CreateVolumeIoctl>
VolumeManagement::InvokeCreateVolumeIoctl(DeviceHandle* device, const _zul_new_volume_parameters& parameters,
                                          const std::vector<_zul_guid>& drives) const {
    return ZUL_SEND_REQUEST(CreateVolumeIoctl, "Unable to create volume. IOCTL was unsuccessful.", device,
                            parameters, drives);
}

std::unique_ptr<DeleteVolumeIoctl> VolumeManagement::InvokeDeleteVolumeIoctl(DeviceHandle* device,
                                                                             const _zul_guid& volume) const {
    return ZUL_SEND_REQUEST(DeleteVolumeIoctl, "Unable to delete volume. IOCTL was unsuccessful.", device,
                            volume);
}

std::unique_ptr<ExpandVolumeIoctl>
VolumeManagement::InvokeExpandVolumeIoctl(DeviceHandle* device, const _zul_expand_volume_request& request) {
    return ZUL_SEND_REQUEST(ExpandVolumeIoctl, "Unable to expand volume. IOCTL was unsuccessful.", device,
                            request);
}

std::unique_ptr<GetVolumeMigrationCapabilitiesIoctl>
VolumeManagement::InvokeGetVolumeMigrationCapabilitiesIoctl(DeviceHandle* device,
                                                            const _zul_guid& volume) const {
    return ZUL_SEND_REQUEST(GetVolumeMigrationCapabilitiesIoctl,
                            "Unable to get volume migration capabilities. IOCTL was unsuccessful.", device,
                            volume);
}

std::unique_ptr<InitializeVolumeIoctl>
VolumeManagement::InvokeInitializeVolumeIoctl(DeviceHandle* device, const _zul_guid& volume) const {
    return ZUL_SEND_REQUEST(InitializeVolumeIoctl, "Unable to initialize volume. IOCTL was unsuccessful.",
                            device, volume);
}

std::unique_ptr<MarkVolumeAsNormalIoctl>
VolumeManagement::InvokeMarkVolumeAsNormalIoctl(DeviceHandle* device, const _zul_guid& volume) const {
    return ZUL_SEND_REQUEST(MarkVolumeAsNormalIoctl,
                            "Unable to mark volume as normal. IOCTL was unsuccessful.", device, volume);
}

std::unique_ptr<RebuildVolumeIoctl>
VolumeManagement::InvokeRebuildVolumeIoctl(DeviceHandle* device, const _zul_guid& volume,
                                           const std::vector<_zul_guid>& drives) const {
    return ZUL_SEND_REQUEST(RebuildVolumeIoctl, "Unable to rebuild volume. IOCTL was unsuccessful.", device,
                            volume, drives);
}

std::unique_ptr<RenameVolumeIoctl>
VolumeManagement::InvokeRenameVolumeIoctl(DeviceHandle* device, const _zul_rename_volume_request& request) {
    return ZUL_SEND_REQUEST(RenameVolumeIoctl, "Unable to rename volume. IOCTL was unsuccessful.", device,
                            request);
}

std::unique_ptr<SetVolumeCachePolicyIoctl>
VolumeManagement::InvokeSetVolumeCachePolicyIoctl(DeviceHandle* device, const _zul_guid& volume,
                                                  zul_volume_cache_policy policy) const {
    return ZUL_SEND_REQUEST(SetVolumeCachePolicyIoctl,
                            "Unable to set volume cache policy. IOCTL was unsuccessful.", device, volume,
                            PolicyFlag(policy));
}

std::unique_ptr<SetVolumeRaidWriteHolePolicyIoctl> VolumeManagement::InvokeSetVolumeRaidWriteHolePolicyIoctl(
    DeviceHandle* device, const _zul_guid& volume, zul_rwh_policy policy, const _zul_guid& drive) const {
    return ZUL_SEND_REQUEST(SetVolumeRaidWriteHolePolicyIoctl,
                            "Unable to set volume RWH policy. IOCTL was unsuccessful.", device, volume,
                            PolicyFlag(policy), drive);
}

std::unique_ptr<VerifyVolumeIoctl>
VolumeManagement::InvokeVerifyVolumeIoctl(DeviceHandle* device,
                                          const _zul_verify_volume_request& request) const {
    return ZUL_SEND_REQUEST(VerifyVolumeIoctl, "Unable to verify volume. IOCTL was unsuccessful.", device,
                            request);
}

} // namespace ZUL

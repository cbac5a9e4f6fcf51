// The actions of AxoDataSource::Action and their parameters. This header holds
// no code: it tells how to call Action.
//
// The parameters are a ParameterDictionary: "name" (a std::u16string) names the
// action, exactly and case-sensitively, and the other keys are the action's own,
// listed below in the order the action reads them. Each value must be boxed as
// exactly the type listed for its key:
//
//     parameters[u"name"] = AxoData::Object(std::u16string(u"VolumeCreateFromDisks"));
//     parameters[u"disks"] = AxoData::Object(std::vector<std::uint32_t>{first, second});
//     parameters[u"raidLevel"] = AxoData::Object(static_cast<std::int32_t>(managed_RaidLevel::Raid1));
//
// Any other type throws std::bad_any_cast out of Action before anything is sent
// to the hardware: the enumeration itself (Object(managed_RaidLevel::Raid1)), an
// int for a std::uint32_t, a u"..." literal (a const char16_t*) for a
// std::u16string. Parameters without "name" throw std::out_of_range.
//
// The first required key that is absent ends the action with one AxoError
// under key 0 (type 4; code 0xA002006A for "disk", 0xA002006B for "array",
// 0xA002006C for "volume", 0xA002006E for any other key); the keys after it are
// not read and nothing is sent to the hardware. An optional key that is absent
// counts as 0. Keys that an action does not list are ignored.
//
// What the keys hold:
//   disk, source, journalingDrive   a disk's handle, endDeviceHandle of its managed_EndDeviceInfo
//   disks                           disks' handles, in the order given
//   array                           arrayHandle of a managed_ArrayInfo
//   volume                          volumeHandle of a managed_VolumeInfo
//   phy                             phyHandle of a managed_PhyInfo
//   controller                      controllerHandle of a managed_ControllerInfo
//   raidLevel                       a managed_RaidLevel value
//   stripSize                       a managed_StripSize value
//   raidWriteHole, policyRwh        a managed_RaidWriteHole value
//   policy                          a managed_VolumeCachePolicy value
//   volumeSizeBytes, NewVolumeSize  a size in bytes
//   volumeName, newName             a volume name; its first 16 characters are used
//   password                        a disk password; its first 31 characters are used
// The texts are converted to the calling thread's ANSI code page.
//
// The result gets only key 0: the errors, as a std::shared_ptr<ErrorList>, when
// there are any, and Action returns true exactly when there are none. A failure
// of the library or the driver carries the code of its status (a busy driver
// reads IsBusyError()). An unknown name gives one AxoError of code 0xA001000E
// whose message is the name followed by " is not a supported driver action.".
// An action takes effect on the hardware: the next Load or Update shows it.
//
// The actions, in the library's order:
//
// "UpdateData": does nothing.
//
// "DiskClearMetadata": clears the RAID metadata of a disk.
//     disk                 std::uint32_t               required
//
// "DiskMarkAsSpare": makes a disk a spare.
//     disk                 std::uint32_t               required
//     array                std::uint32_t               optional  leave it out: any other than 0 is refused
//
// "DiskMarkAsJournaling": makes a disk the journaling drive.
//     disk                 std::uint32_t               required
//     array                std::uint32_t               optional  leave it out: any other than 0 is refused
//
// "DiskUnmarkAsJournaling": a journaling drive becomes a plain disk again.
//     disk                 std::uint32_t               required
//
// "DiskUnmarkAsSpare": a spare becomes a plain disk again.
//     disk                 std::uint32_t               required
//
// "DiskMarkAsNormal": marks a disk as normal.
//     disk                 std::uint32_t               required
//
// "DiskUnlock": unlocks a locked disk with its password.
//     disk                 std::uint32_t               required
//     password             std::u16string              required
//     IsUserLevelPassword  bool                        required  true: the user password, false: the master
//   writes "status" as std::int32_t: 1 unlocked, 2 wrong password, 3 too many
//   attempts, with no AxoError for any of the three. Any other failure is an
//   AxoError and writes no "status".
//
// "DiskAssignStoragePool": accepted; the library assigns nothing.
//     disk                 std::uint32_t               required
//     storagePool          std::uint8_t                required
//
// "DiskResetSmartEvent": resets a disk's SMART event.
//     disk                 std::uint32_t               required
//
// "VolumeMarkAsNormal": marks a volume as normal.
//     volume               std::uint32_t               required
//
// "VolumeRebuild": rebuilds a volume onto a disk.
//     volume               std::uint32_t               required
//     disk                 std::uint32_t               required
//
// "VolumeDelete": deletes a volume.
//     volume               std::uint32_t               required
//
// "VolumeCreateFromDisks": creates a volume, and its array, from disks. The new
// volume's handle is not given back: find the volume by its name in the next
// Update.
//     disks                std::vector<std::uint32_t>  required
//     source               std::uint32_t               optional  the disk whose data the volume keeps
//     raidLevel            std::int32_t                required
//     volumeName           std::u16string              required
//     stripSize            std::int32_t                required
//     volumeSizeBytes      std::uint64_t               required
//     raidWriteHole        std::int32_t                required
//     journalingDrive      std::uint32_t               optional
//
// "VolumeCreateFromArray": creates a volume on the free space of an array.
//     array                std::uint32_t               required
//     raidLevel            std::int32_t                required
//     volumeName           std::u16string              required
//     stripSize            std::int32_t                required
//     volumeSizeBytes      std::uint64_t               required
//     raidWriteHole        std::int32_t                required
//     journalingDrive      std::uint32_t               optional
//
// "RaidLevelModify": migrates a volume to another RAID level or strip size.
//     volume               std::uint32_t               required
//     stripSize            std::int32_t                required
//     volumeSizeBytes      std::uint64_t               required
//     disks                std::vector<std::uint32_t>  optional  the disks to add
//     raidLevel            std::int32_t                required
//
// "VolumeRename": renames a volume, which then comes back under a new handle.
//     volume               std::uint32_t               required
//     newName              std::u16string              required
//
// "AddDisksToArray": adds disks to an array.
//     array                std::uint32_t               required
//     disks                std::vector<std::uint32_t>  required
//     stripSize            std::int32_t                optional
//
// "ExpandVolume": grows a volume to a new size.
//     volume               std::uint32_t               required
//     NewVolumeSize        std::uint64_t               required
//
// "CanExpandVolume": whether a volume can grow to a new size.
//     volume               std::uint32_t               required
//     NewVolumeSize        std::uint64_t               required
//   writes "CanExpand" as bool: false when the library refuses the size, with
//   no AxoError. A failure that is an AxoError writes no "CanExpand".
//
// "VolumeSetCachePolicy": sets a volume's cache policy; VolumeCachePolicyUnknown
// (0) is refused with code 0xA002006E.
//     volume               std::uint32_t               required
//     policy               std::int32_t                required
//
// "VolumeSetRwhPolicy": sets a volume's RAID write-hole policy;
// RaidWriteHoleModeInvalid (3) is refused with code 0xA002006E.
//     volume               std::uint32_t               required
//     policyRwh            std::int32_t                required
//     disk                 std::uint32_t               optional  the journaling drive
//
// "VolumeInitialize": initialises a volume.
//     volume               std::uint32_t               required
//
// "VolumeVerify": verifies a volume.
//     volume               std::uint32_t               required
//     repair               bool                        required  repairs what it finds
//
// "VolumeCancelVerify": stops a volume's verification.
//     volume               std::uint32_t               required
//
// "ArraySetWriteCacheState": switches the write cache of an array's disks.
//     array                std::uint32_t               required
//     enable               bool                        required
//
// "PhyLocate": locates the disk on a phy (its locate LED).
//     phy                  std::uint32_t               required
//     mode                 bool                        required  not used
//
// "PhyRemove": removes the disk on a phy.
//     phy                  std::uint32_t               required
//     mode                 bool                        required  not used
//
// "SetVolCacheSize": accepted; the library does not support it and does nothing.
//
// "Rescan": has the system enumerate the hardware again.
//
// "PassthroughCommand": accepted; the library does not support it and does nothing.
//
// "ReadStorageArea": accepted; the library does not support it and does nothing.
//
// "WriteStorageArea": accepted; the library does not support it and does nothing.
//
// "SetReadPatrolState": switches a controller's read patrol on or off.
//     controller           std::uint32_t               required
//     value                bool                        required
//
// "SetRohiState": switches a controller's ROHI on or off.
//     controller           std::uint32_t               required
//     value                bool                        required
//
// "RefreshPartitionInfo": has every controller refresh its disks' partition
// information.
#pragma once

#include "ManagedEnumerations.h"
#include "ResultDictionary.h"

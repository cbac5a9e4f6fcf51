// The conversions from the C API's records into the facade's records, which only
// the loader calls: an application never holds a C API record, so none of this
// is installed or exported. Each is defined beside its record's constructor.
#pragma once

#include "ManagedArrayInfo.h"
#include "ManagedControllerInfo.h"
#include "ManagedEndDeviceInfo.h"
#include "ManagedEnumerations.h"
#include "ManagedNestedRecords.h"
#include "ManagedPhyInfo.h"
#include "ManagedPortInfo.h"
#include "ManagedRaidInfo.h"
#include "ManagedStorageFilterInfo.h"
#include "ManagedSystemInfo.h"
#include "ManagedVolumeInfo.h"

#include <memory>
#include <span>

struct _ZUL_ScsiAddress;
struct _ZUL_Address;
struct _KRA_VersionInfo;
struct _ZUL_HardwareVersion;
struct _KRA_SystemInfo;
struct _KRA_StorageFilterInfo;
struct _KRA_ControllerInfo;
struct _KRA_PortInfo;
struct _KRA_PhyInfo;
struct _KRA_ArrayInfo;
struct _KRA_RaidInfo;
struct _KRA_RaidLevelInfo;
struct _KRA_EndDeviceInfo;
struct _KRA_VolumeInfo;

namespace AxoData {

// The nested records. The address carries only its SCSI address.
std::shared_ptr<managed_ScsiAddress> ToManaged(const _ZUL_ScsiAddress& native);
std::shared_ptr<managed_Address> ToManaged(const _ZUL_Address& native);
std::shared_ptr<managed_VersionInfo> ToManaged(const _KRA_VersionInfo& native);
std::shared_ptr<managed_HardwareVersion> ToManaged(const _ZUL_HardwareVersion& native);

std::shared_ptr<managed_SystemInfo> ToManaged(const _KRA_SystemInfo& native);
// Unlike the other records' flags, any word other than 0 reads as present.
std::shared_ptr<managed_StorageFilterInfo> ToManaged(const _KRA_StorageFilterInfo& native);
std::shared_ptr<managed_ControllerInfo> ToManaged(const _KRA_ControllerInfo& native);
std::shared_ptr<managed_PortInfo> ToManaged(const _KRA_PortInfo& native);
// The counters of a phy record, whether or not it says that it holds any.
std::shared_ptr<managed_PhyPerformanceCounts> ToManagedPerformanceCounts(const _KRA_PhyInfo& native);
std::shared_ptr<managed_PhyInfo> ToManaged(const _KRA_PhyInfo& native);
std::shared_ptr<managed_ArrayInfo> ToManaged(const _KRA_ArrayInfo& native);
std::shared_ptr<managed_RaidInfo> ToManaged(const _KRA_RaidInfo& native);
// Null for a level that is neither supported nor in use. The record does not
// carry its level: raidLevel is RaidUnknown until the caller sets it.
std::shared_ptr<managed_RaidLevelInfo> ToManaged(const _KRA_RaidLevelInfo& native);
std::shared_ptr<managed_EndDeviceInfo> ToManaged(const _KRA_EndDeviceInfo& native);
std::shared_ptr<managed_VolumeInfo> ToManaged(const _KRA_VolumeInfo& native);

// The members of managed_RaidLevel in ascending order of their values taken as
// unsigned: RaidInvalid first, RaidUnknown last.
std::span<const managed_RaidLevel> RaidLevelsAscending();

} // namespace AxoData

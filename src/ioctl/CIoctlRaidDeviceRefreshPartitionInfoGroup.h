// Group 17: reading it makes the driver refresh the partition information of its
// disks. Its one data byte is not used.
#pragma once

#include "CIoctlRaidGetSetConfig.h"

class CIoctlRaidDeviceRefreshPartitionInfoGroup : public CIoctlRaidGetSetConfig {
public:
    static constexpr DWORD GROUP = 17;
    static constexpr DWORD BUFFER_SIZE = 512;
    static constexpr DWORD DATA_LENGTH = 1;

    explicit CIoctlRaidDeviceRefreshPartitionInfoGroup(HANDLE device);
    ~CIoctlRaidDeviceRefreshPartitionInfoGroup() override;
};

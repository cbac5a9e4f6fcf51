/*
 * Builds a get request for group 17 whose framed reply must hold 81 bytes: 28 of frame, 52 of
 * parameters and 1 of data.
 */
#include "CIoctlRaidDeviceRefreshPartitionInfoGroup.h"

CIoctlRaidDeviceRefreshPartitionInfoGroup::CIoctlRaidDeviceRefreshPartitionInfoGroup(HANDLE device)
    : CIoctlRaidGetSetConfig(device, GROUP, 0, 0, RaidConfig::WHOLE_RECORD, RaidConfig::DIRECTION_GET,
                             BUFFER_SIZE, DATA_LENGTH, RaidConfig::MinimumReplyOf(DATA_LENGTH)) {}

CIoctlRaidDeviceRefreshPartitionInfoGroup::~CIoctlRaidDeviceRefreshPartitionInfoGroup() = default;

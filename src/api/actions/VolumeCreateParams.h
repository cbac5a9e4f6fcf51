// The arguments of the two volume creates, filled by the facade and passed by
// value. Levels and strip sizes are the C API's bit values.
#pragma once

#include <cstdint>

struct _ZUL_CreateFromDisksParams {
    std::uint32_t* disks; // member disk handles, an array the facade allocates
    std::uint32_t diskCount;
    std::uint32_t source; // disk whose data migrates into the new volume, 0 for none
    char volumeName[17];  // at most 16 characters and a terminating zero
    std::uint32_t stripSize;
    std::uint32_t raidLevel;
    std::uint64_t volumeSizeBytes; // 0 for the largest possible
    std::uint32_t raidWriteHole;   // a _ZUL_RwhPolicy value
    std::uint32_t journalingDrive; // disk handle, 0 for none
};

struct _ZUL_CreateFromArrayParams {
    std::uint32_t array;
    char volumeName[17];
    std::uint32_t stripSize;
    std::uint32_t raidLevel;
    std::uint64_t volumeSizeBytes; // must be 0
    std::uint32_t raidWriteHole;
    std::uint32_t journalingDrive;
};

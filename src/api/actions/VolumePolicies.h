// The policy arguments of the volume actions.
#pragma once

#include <cstdint>

enum _ZUL_VolumeCachePolicy : std::uint32_t {
    VolumeCachePolicyUnknown = 0, // refused
    VolumeCachePolicyOff = 1,
    VolumeCachePolicyWriteThrough = 2, // refused
    VolumeCachePolicyWriteBack = 3,
};

enum _ZUL_RwhPolicy : std::uint32_t {
    RwhPolicyOff = 0,
    RwhPolicyDistributed = 1,
    RwhPolicyJournalingDrive = 2,
    RwhPolicyInvalid = 3, // refused
};

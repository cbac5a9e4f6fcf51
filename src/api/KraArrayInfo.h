// What the C API reports about one RAID array.
#pragma once

#include "KraWriteCachePolicy.h"
#include "RecordLayout.h"

#include <cstdint>

enum _KRA_ArrayState : std::uint32_t {
    // Also the value left in the record when fillArrayInfo finds no array group.
    KraArrayStateUnknown = 0,
    KraArrayStateNormal = 1,
    KraArrayStateBusy = 2,
};

// name ends at byte 25, and three padding bytes bring state to its 4-byte boundary at 28.
struct _KRA_ArrayInfo {
    std::uint32_t arrayHandle;
    char name[21];
    std::uint32_t state;
    std::uint64_t totalSize; // bytes
    std::uint64_t freeSize;  // bytes
    std::uint32_t writeCachePolicy;
    std::uint32_t numDisks;
    std::uint32_t numVolumes;
    std::uint32_t controllerHandle;
    std::uint64_t minDiskSize;
};

// Callers see these offsets, so a field moved, resized or inserted changes the interface. The
// 64-bit fields sit at 32, 40 and 64, multiples of 8.
KRA_RECORD_SIZE(_KRA_ArrayInfo, 72);
KRA_FIELD_AT(_KRA_ArrayInfo, arrayHandle, 0);
KRA_FIELD_AT(_KRA_ArrayInfo, name, 4);
KRA_FIELD_AT(_KRA_ArrayInfo, state, 28);
KRA_FIELD_AT(_KRA_ArrayInfo, totalSize, 32);
KRA_FIELD_AT(_KRA_ArrayInfo, freeSize, 40);
KRA_FIELD_AT(_KRA_ArrayInfo, writeCachePolicy, 48);
KRA_FIELD_AT(_KRA_ArrayInfo, numDisks, 52);
KRA_FIELD_AT(_KRA_ArrayInfo, numVolumes, 56);
KRA_FIELD_AT(_KRA_ArrayInfo, controllerHandle, 60);
KRA_FIELD_AT(_KRA_ArrayInfo, minDiskSize, 64);

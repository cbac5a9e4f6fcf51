/*
 * Finds where one instance's record starts in the values copied from each interface. The position
 * is computed from counts the driver reported, so it is checked against the size of the copy
 * before a pointer is handed out.
 */
#include "CDictionary.h"

#include "CDictionaryBuffer.h"

#include <algorithm>
#include <cstdint>

using Error = CConsolidatedError;

namespace {

// The instance's record when it lies wholly inside the values; null otherwise.
const BYTE* recordOf(const CDictionaryBuffer::Interface& interface, DWORD index) {
    // A record holds the value bytes plus an 8-byte descriptor per field. With 20 value bytes and
    // 3 fields it takes 44 bytes, so instance 1 starts at 44 and needs a buffer of at least 88.
    std::uint64_t record = interface.valueByteTotal + 8ull * interface.fieldCount;
    std::uint64_t start = record * index;
    if (interface.values.Empty() || start + record > interface.values.Size()) {
        return nullptr;
    }
    return interface.values.Data() + start;
}

} // namespace

CConsolidatedError CDictionary::PointToInstance(CConsolidatedError& error, const CDictionaryBuffer& buffer,
                                                DWORD index, const BYTE** raidPortInstance,
                                                const BYTE** miniportInstance) {
    Error running;
    // An interface that was not fetched counts 0 instances, which makes the minimum 0 and skips
    // the range check; the index is then limited by recordOf alone.
    DWORD instances = std::min(buffer.RaidPort().instanceCount, buffer.Miniport().instanceCount);
    if (index >= instances && instances != 0) {
        running.SetError(Error::GENERAL_ERROR_INVALID_VALUE, nullptr,
                         "Index out of bounds in CDictionary::PointToInstance");
        running.AddErrorMessage(
            "Index out of bounds. Index %u is greater than 0-based maximum instances (%u)",
            static_cast<unsigned>(index), static_cast<unsigned>(instances));
        error = running;
        return running;
    }
    const struct {
        const CDictionaryBuffer::Interface& interface;
        const BYTE** instance;
    } interfaces[] = {{buffer.RaidPort(), raidPortInstance}, {buffer.Miniport(), miniportInstance}};
    for (const auto& each : interfaces) {
        if (each.interface.valueByteTotal == 0) {
            continue;
        }
        // The counts are the driver's: the record must lie inside what was copied.
        const BYTE* record = recordOf(each.interface, index);
        // The RAID port comes first, so its pointer may already be set when the miniport's record
        // fails.
        if (record == nullptr) {
            running.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE,
                             "Dictionary instance lies outside the values buffer",
                             "Instance outside the values buffer in CDictionary::PointToInstance");
            error = running;
            return running;
        }
        *each.instance = record;
    }
    return running;
}

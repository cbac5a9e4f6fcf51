// The process-wide map from a disk's legacy SCSI address, as the end-device query
// reports it, to the drive's current address in the management middleware. The
// end-device query writes it and the facade's lookups read it, on any thread, so
// every read and write takes the map's lock. Entries are overwritten, never
// removed; only the tests' process-state reset empties the map.
#pragma once

#include "ZulAddress.h"

#include "Middleware/Drive.h"

#include <map>
#include <mutex>

class LegacyScsiAddressMap {
public:
    using Entries = std::map<_ZUL_ScsiAddress, ZUL::Scsi>;

    // Creates the entry of the legacy address or overwrites its value.
    void Set(const _ZUL_ScsiAddress& legacy, const ZUL::Scsi& current);
    // The value of the legacy address; an address never set gets an all-zero
    // entry, which a later Set overwrites, so a lookup never fails.
    ZUL::Scsi Lookup(const _ZUL_ScsiAddress& legacy);
    // A copy of every entry in key order.
    Entries Snapshot() const;

private:
    friend void ResetLegacyScsiAddressMap();

    mutable std::mutex lock_;
    Entries entries_;
};

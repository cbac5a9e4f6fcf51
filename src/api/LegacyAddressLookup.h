// Enters a disk's legacy SCSI address in the legacy address map with the
// current address of the same drive as the management middleware knows it.
#pragma once

#include "ZulAddress.h"

#include "Middleware/Drive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Asks the middleware for the drives of every controller and maps the legacy
// address to the current address of the first drive (in identifier order)
// whose serial number equals serial, both trimmed. No such drive: the map is
// not touched. The middleware failing in any way: the address maps to itself.
// Within a DriveLookupScope the middleware is asked once.
void MapLegacyAddressOfDisk(const _ZUL_ScsiAddress& legacy, std::string_view serial);

// One middleware lookup per C API call: while the scope lives on the calling
// thread (the frame of one call), every MapLegacyAddressOfDisk uses the drives
// of one lookup, made by the first that needs it. A population on the thread
// meanwhile makes the next one look again, and the next call looks for itself.
// An inner scope (a C API function that another one calls) looks for itself and
// leaves the outer one's drives as they were.
class DriveLookupScope {
public:
    // The outcome of one lookup: by trimmed serial number, the current address
    // of the first drive in identifier order that has it; or the middleware failed.
    struct Drives {
        bool failed = false;
        std::unordered_map<std::string, ZUL::Scsi> addresses;
    };

    DriveLookupScope();
    ~DriveLookupScope();
    DriveLookupScope(const DriveLookupScope&) = delete;
    DriveLookupScope& operator=(const DriveLookupScope&) = delete;

    // The innermost scope of the calling thread; null outside every scope.
    static DriveLookupScope* Current();
    // The drives of this call's lookup, looking when there is none yet or a
    // population has run on the thread since.
    const Drives& GetDrives();

private:
    DriveLookupScope* outer_;
    std::optional<Drives> drives_;
    std::uint64_t populations_ = 0;
};

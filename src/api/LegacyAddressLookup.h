// Enters a disk's legacy SCSI address in the legacy address map with the
// current address of the same drive as the management middleware knows it.
#pragma once

#include "ZulAddress.h"

#include <string_view>

// Asks the middleware for the drives of every controller and maps the legacy
// address to the current address of the first drive (in identifier order)
// whose serial number equals serial, both trimmed. No such drive: the map is
// not touched. The middleware failing in any way: the address maps to itself.
void MapLegacyAddressOfDisk(const _ZUL_ScsiAddress& legacy, std::string_view serial);

// Prints the picture of the machine as the C API reports it.
#pragma once

// Prints the system info, initialises the C API, opens a session, prints every
// controller, RAID info with its RAID levels, port, phy, array, volume and end
// device with their handles and the legacy SCSI address map, closes the
// session and finalises. Returns false when a call failed.
bool PrintThroughCApi();

// "RAID 5" and the like for a _KRA_RaidLevel value.
const char* RaidLevelName(unsigned level);

// Prints the picture of the machine as the C API reports it.
#pragma once

// Initialises the C API, opens a session, prints every controller, RAID info
// with its RAID levels, port and phy with their handles, closes the session and
// finalises. Returns false when a call failed.
bool PrintThroughCApi();

// Creates a volume through the C API and shows what a discovery finds.
#pragma once

// Creates a RAID 1 volume from the first two healthy pass-through disks of one
// controller, prints the new volume and its array as a new session finds them,
// then asks for the same volume again and prints the refusal (its status,
// code, message and debug text). Returns false when the create failed.
bool DemonstrateVolumeCreate();

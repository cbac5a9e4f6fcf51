// Migrates a volume to another RAID level with an added disk through the C API.
#pragma once

// Finds the first RAID 0 volume whose controller has a free pass-through disk,
// migrates it to RAID 5 over that disk with KraRaidLevelModify, and prints the
// volume before, while it migrates and after. Returns false when a call failed.
bool DemonstrateVolumeModify();

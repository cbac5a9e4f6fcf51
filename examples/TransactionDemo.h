// Marks a disk as spare through a disk transaction and shows its state before
// and after.
#pragma once

// Populates a session, finds the first pass-through RAID disk of a SATA
// controller, claims it and marks it as spare (as the spare action does), and
// prints the disk as a new population finds it.
void DemonstrateMarkAsSpare();

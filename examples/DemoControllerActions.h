// The phy, controller and array actions and the rescan through the C API.
#pragma once

// Switches the locate LED of the first SATA disk through its phy, switches read
// patrol on for its controller, toggles the write cache of the first array that
// has one volume's drive, runs a rescan, and prints what the C API reports
// before and after.
void DemonstrateControllerActions();

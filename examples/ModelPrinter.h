// Prints the storage model built from the device table: each controller with
// its handle, ports, disks, arrays and volumes.
#pragma once

#include <vector>

class Controller;

// Builds one controller per SATA entry and one for the first NVMe or spanning
// entry, as a session does, prints them and destroys them.
void PrintModel();

// Prints one controller with its ports, disks, arrays and volumes (only when
// each object is printed).
void PrintController(const Controller& controller);

// On a large machine, the line of the controllers' counts of disks, arrays and volumes.
void PrintModelCounts(const std::vector<const Controller*>& controllers);

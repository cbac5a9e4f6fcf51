// Prints the storage model built from the device table: each controller with
// its handle, ports, disks, arrays and volumes.
#pragma once

class Controller;

// Builds one controller per SATA entry and one for the first NVMe or spanning
// entry, as a session does, prints them and destroys them.
void PrintModel();

// Prints one controller with its ports, disks, arrays and volumes.
void PrintController(const Controller& controller);

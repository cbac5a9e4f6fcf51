// Finds the controller that owns a disk, an array or a volume of a session, by
// the object's handle: the first object in session order whose handle matches.
#pragma once

#include "errors/CConsolidatedError.h"
#include "model/Session.h"

// Failures are type 4, 0xA0000006, with "Session is null", "Failed to get
// controller" (also for a null out pointer) or "Failed to get disk".
CConsolidatedError getControllerOfDisk(Session* session, DWORD diskHandle, Controller** controller);
// As for disks, with "Controller is null" for a null out pointer and "Failed to
// get array" when no array matches.
CConsolidatedError getControllerOfArray(Session* session, DWORD arrayHandle, Controller** controller);
// As for arrays, with "Failed to get volume for the given volume handle" when
// no volume matches.
CConsolidatedError getControllerOfVolume(Session* session, DWORD volumeHandle, Controller** controller);

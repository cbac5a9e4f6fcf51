// The end devices (disks) of a session: their handles and one
// _KRA_EndDeviceInfo each, which the actions read as well.
#pragma once

#include "KraEndDeviceInfo.h"

#include "errors/KraError.h"
#include "model/Session.h"

_KRA_Error KraGetEndDeviceHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount);
_KRA_Error KraGetEndDeviceInfo(DWORD sessionId, DWORD endDeviceHandle, _KRA_EndDeviceInfo* info);

// Every disk of every controller, in session order; a disk is listed once for
// each time the controller holds it, also when two disks share a handle.
CConsolidatedError internalKraGetEndDeviceHandles(Session* session, DWORD* handleList, DWORD* handleCount);
// The first disk in session order with the handle.
CConsolidatedError internalKraGetEndDeviceInfo(Session* session, DWORD endDeviceHandle,
                                               _KRA_EndDeviceInfo* info);
// Fills the record from the disk's RAID record, identify data, controller info
// and state and usage rules, and enters the disk's legacy address in the legacy
// address map.
CConsolidatedError fillEndDeviceInfo(Session* session, const Controller& controller, const Disk& disk,
                                     _KRA_EndDeviceInfo* info);

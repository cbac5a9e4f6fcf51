// The RAID info of each controller (its RAID limits, _KRA_RaidInfo) and, per
// RAID level, what the controller can do with it (_KRA_RaidLevelInfo). A RAID
// info has a handle of its own: "RaidInfo%d" with the controller's handle.
#pragma once

#include "KraRaidInfo.h"

#include "errors/KraError.h"
#include "model/Session.h"

_KRA_Error KraGetRaidInfoHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount);
_KRA_Error KraGetRaidInfo(DWORD sessionId, DWORD raidInfoHandle, _KRA_RaidInfo* info);
_KRA_Error KraGetRaidLevelInfo(DWORD sessionId, DWORD raidInfoHandle, _KRA_RaidLevel level,
                               _KRA_RaidLevelInfo* info);

CConsolidatedError internalKraGetRaidInfoHandles(Session* session, DWORD* handleList, DWORD* handleCount);
// Also serves the controller info and the actions.
CConsolidatedError internalKraRaidInfo(Session* session, DWORD raidInfoHandle, _KRA_RaidInfo* info);
CConsolidatedError internalKraGetRaidLevelInfo(Session* session, DWORD raidInfoHandle, _KRA_RaidLevel level,
                                               _KRA_RaidLevelInfo* info);

// The mask of levels the controller supports; RaidSDR0 always.
CConsolidatedError GetControllerRaidLevels(const Controller& controller, std::uint32_t* levels);
// The record of the controller's RAID limits; all 0 without an option-ROM record.
CConsolidatedError fillRaidInfo(const Controller& controller, _KRA_RaidInfo* info, DWORD raidInfoHandle);
CConsolidatedError buildRaidLevelInfo(Session* session, const Controller& controller, DWORD raidInfoHandle,
                                      _KRA_RaidLevel level, _KRA_RaidLevelInfo* info);

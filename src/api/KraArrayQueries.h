// The RAID arrays of a session: their handles and one _KRA_ArrayInfo each.
#pragma once

#include "KraArrayInfo.h"

#include "errors/KraError.h"
#include "model/Session.h"

_KRA_Error KraGetArrayHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount);
_KRA_Error KraGetArrayInfo(DWORD sessionId, DWORD arrayHandle, _KRA_ArrayInfo* info);

CConsolidatedError internalKraGetArrayHandles(Session* session, DWORD* handleList, DWORD* handleCount);
// The first array in session order with the handle.
CConsolidatedError internalKraArrayInfo(Session* session, DWORD arrayHandle, _KRA_ArrayInfo* info);
// Without the array's record: 0xA0010010 "No Valid RaidArrayGroup inside fillArrayInfo".
CConsolidatedError fillArrayInfo(const Controller& controller, const RaidArray& array, _KRA_ArrayInfo* info);

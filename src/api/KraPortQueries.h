// The ports of a session as the C API reports them (_KRA_PortInfo): for each
// controller a controller-side entry per reported port object and a disk-side
// entry per disk seen on it, under handles of their own.
#pragma once

#include "KraPortInfo.h"

#include "errors/KraError.h"
#include "model/Session.h"

_KRA_Error KraGetPortHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount);
_KRA_Error KraGetPortInfo(DWORD sessionId, DWORD portHandle, _KRA_PortInfo* info);

CConsolidatedError internalKraGetPortHandles(Session* session, DWORD* handleList, DWORD* handleCount);
CConsolidatedError internalKraGetPortInfo(Session* session, DWORD portHandle, _KRA_PortInfo* info);

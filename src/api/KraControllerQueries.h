// The controllers of a session: their handles and one _KRA_ControllerInfo each.
#pragma once

#include "KraControllerInfo.h"

#include "errors/KraError.h"
#include "model/Session.h"

_KRA_Error KraGetControllerHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount);
_KRA_Error KraGetControllerInfo(DWORD sessionId, DWORD controllerHandle, _KRA_ControllerInfo* info);

CConsolidatedError internalKraGetControllerHandles(Session* session, DWORD* handleList, DWORD* handleCount);
// Also read by the actions for the controller's support flags.
CConsolidatedError internalKraGetControllerInfo(Session* session, DWORD controllerHandle,
                                                _KRA_ControllerInfo* info);
CConsolidatedError fillControllerInfo(Session* session, const Controller& controller,
                                      _KRA_ControllerInfo* info);

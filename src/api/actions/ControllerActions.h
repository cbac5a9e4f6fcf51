// Controller settings written directly to the controller's configuration record
// (read patrol, ROHI), and the partition refresh every controller is asked for.
#pragma once

#include "errors/KraError.h"
#include "model/Session.h"

// A nonzero state switches the setting on.
_KRA_Error KraReadPatrolSetState(DWORD controllerHandle, DWORD state);
_KRA_Error KraROHISetState(DWORD controllerHandle, DWORD state);
_KRA_Error KraRefreshPartitionInfo();

CConsolidatedError internalKraReadPatrolSetState(Session* session, DWORD controllerHandle, DWORD state);
// Written whether or not the controller reports ROHI support.
CConsolidatedError internalKraROHISetState(Session* session, DWORD controllerHandle, DWORD state);
// Every controller is asked, also after one failed; the last one's result
// (its reply checked as well) is returned. No controller: success.
CConsolidatedError internalKraRefreshPartitionInfo(Session* session);

// The phys of a session as the C API reports them (_KRA_PhyInfo): one per port
// object of a SATA controller and one per disk, under handles of their own.
#pragma once

#include "KraPhyInfo.h"

#include "errors/KraError.h"
#include "model/Session.h"

_KRA_Error KraGetPhyHandles(DWORD sessionId, DWORD* handleList, DWORD* handleCount);
_KRA_Error KraGetPhyInfo(DWORD sessionId, DWORD phyHandle, _KRA_PhyInfo* info);

CConsolidatedError internalKraGetPhyHandles(Session* session, DWORD* handleList, DWORD* handleCount);
CConsolidatedError internalKraGetPhyInfo(Session* session, DWORD phyHandle, _KRA_PhyInfo* info);

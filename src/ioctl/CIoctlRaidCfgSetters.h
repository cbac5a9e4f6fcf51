// One-field writes and reads of the controller's configuration record (group 1).
#pragma once

#include "CIoctlRaidCfgGroup.h"
#include "CIoctlRaidOneWordRequest.h"

// Writes 0 to ErrorNum (field 69).
class CIoctlRaidCfg_ClearErrorNum : public CIoctlRaidOneWordRequest<CIoctlRaidCfgGroup> {
public:
    explicit CIoctlRaidCfg_ClearErrorNum(HANDLE device);
    ~CIoctlRaidCfg_ClearErrorNum() override;
};

// DiskIndex (field 72): a disk ordinal, or 0xFFFFFFFF for none.
class CIoctlRaidCfg_SetDiskIndex : public CIoctlRaidOneWordRequest<CIoctlRaidCfgGroup> {
public:
    CIoctlRaidCfg_SetDiskIndex(HANDLE device, DWORD diskIndex);
    ~CIoctlRaidCfg_SetDiskIndex() override;
};

// Trigger (field 74): a RaidCfgTrigger code.
class CIoctlRaidCfg_SetTrigger : public CIoctlRaidOneWordRequest<CIoctlRaidCfgGroup> {
public:
    CIoctlRaidCfg_SetTrigger(HANDLE device, DWORD trigger);
    ~CIoctlRaidCfg_SetTrigger() override;
};

// ArrayIndex (field 76): an array ordinal, or 0xFFFFFFFF for none.
class CIoctlRaidCfg_SetArrayIndex : public CIoctlRaidOneWordRequest<CIoctlRaidCfgGroup> {
public:
    CIoctlRaidCfg_SetArrayIndex(HANDLE device, DWORD arrayIndex);
    ~CIoctlRaidCfg_SetArrayIndex() override;
};

// ReadPatrol (field 85): 0 off, 1 on.
class CIoctlRaidCfg_SetReadPatrol : public CIoctlRaidOneWordRequest<CIoctlRaidCfgGroup> {
public:
    CIoctlRaidCfg_SetReadPatrol(HANDLE device, BYTE enabled);
    ~CIoctlRaidCfg_SetReadPatrol() override;
};

// ROHI (field 86): 0 off, 1 on.
class CIoctlRaidCfg_SetROHI : public CIoctlRaidOneWordRequest<CIoctlRaidCfgGroup> {
public:
    CIoctlRaidCfg_SetROHI(HANDLE device, BYTE enabled);
    ~CIoctlRaidCfg_SetROHI() override;
};

// Reads ReadPatrol (field 85).
class CIoctlRaidCfg_GetPatrolPolicy : public CIoctlRaidOneWordRequest<CIoctlRaidCfgGroup> {
public:
    explicit CIoctlRaidCfg_GetPatrolPolicy(HANDLE device);
    ~CIoctlRaidCfg_GetPatrolPolicy() override;
    // The policy word of the verified reply; throws as the record accessors do.
    DWORD GetValue();
};

// Reads ROHI (field 86).
class CIoctlRaidCfg_GetROHIPolicy : public CIoctlRaidOneWordRequest<CIoctlRaidCfgGroup> {
public:
    explicit CIoctlRaidCfg_GetROHIPolicy(HANDLE device);
    ~CIoctlRaidCfg_GetROHIPolicy() override;
    DWORD GetValue();
};

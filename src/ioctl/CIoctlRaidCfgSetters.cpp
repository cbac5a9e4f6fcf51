/*
 * Defines small requests that each write or read one word of the controller's configuration
 * record. Every constructor passes a value, a field id and a direction to the shared one-word
 * request and asks for verification on Invoke. The setters differ just in field and value; the two
 * policy getters send the same field ids as their setters with the direction reversed and take the
 * answer from replyValue.
 */
#include "CIoctlRaidCfgSetters.h"

#include "RaidFieldIds.h"

using RaidConfig::DIRECTION_GET;
using RaidConfig::DIRECTION_SET;
using Cfg = CIoctlRaidCfgGroup;

// Field ids and record words number the same data in two ways, and these checks stop the build if
// they drift apart. ErrorNum is word 4 and field 69, DiskIndex word 7 and field 72, so the base is
// 65.
static_assert(FieldIdErrorNum == FieldOf(FieldIdCfgBase, Cfg::ErrorNum));
static_assert(FieldIdDiskIndex == FieldOf(FieldIdCfgBase, Cfg::DiskIndex));
static_assert(FieldIdTrigger == FieldOf(FieldIdCfgBase, Cfg::Trigger));
static_assert(FieldIdArrayIndex == FieldOf(FieldIdCfgBase, Cfg::ArrayIndex));
static_assert(FieldIdReadPatrol == FieldOf(FieldIdCfgBase, Cfg::ReadPatrol));
static_assert(FieldIdROHI == FieldOf(FieldIdCfgBase, Cfg::ROHI));

// Clearing is an ordinary write whose value is fixed at 0.
CIoctlRaidCfg_ClearErrorNum::CIoctlRaidCfg_ClearErrorNum(HANDLE device)
    : CIoctlRaidOneWordRequest(0, VerifyOnInvoke::Yes, device, FieldIdErrorNum, DIRECTION_SET) {}
CIoctlRaidCfg_ClearErrorNum::~CIoctlRaidCfg_ClearErrorNum() = default;

// The ordinal is passed on without a range check here, which lets 0xFFFFFFFF through to mean no
// disk.
CIoctlRaidCfg_SetDiskIndex::CIoctlRaidCfg_SetDiskIndex(HANDLE device, DWORD diskIndex)
    : CIoctlRaidOneWordRequest(diskIndex, VerifyOnInvoke::Yes, device, FieldIdDiskIndex, DIRECTION_SET) {}
CIoctlRaidCfg_SetDiskIndex::~CIoctlRaidCfg_SetDiskIndex() = default;

CIoctlRaidCfg_SetTrigger::CIoctlRaidCfg_SetTrigger(HANDLE device, DWORD trigger)
    : CIoctlRaidOneWordRequest(trigger, VerifyOnInvoke::Yes, device, FieldIdTrigger, DIRECTION_SET) {}
CIoctlRaidCfg_SetTrigger::~CIoctlRaidCfg_SetTrigger() = default;

CIoctlRaidCfg_SetArrayIndex::CIoctlRaidCfg_SetArrayIndex(HANDLE device, DWORD arrayIndex)
    : CIoctlRaidOneWordRequest(arrayIndex, VerifyOnInvoke::Yes, device, FieldIdArrayIndex, DIRECTION_SET) {}
CIoctlRaidCfg_SetArrayIndex::~CIoctlRaidCfg_SetArrayIndex() = default;

// The byte widens to a full word, so 1 is sent as 0x00000001.
CIoctlRaidCfg_SetReadPatrol::CIoctlRaidCfg_SetReadPatrol(HANDLE device, BYTE enabled)
    : CIoctlRaidOneWordRequest(enabled, VerifyOnInvoke::Yes, device, FieldIdReadPatrol, DIRECTION_SET) {}
CIoctlRaidCfg_SetReadPatrol::~CIoctlRaidCfg_SetReadPatrol() = default;

CIoctlRaidCfg_SetROHI::CIoctlRaidCfg_SetROHI(HANDLE device, BYTE enabled)
    : CIoctlRaidOneWordRequest(enabled, VerifyOnInvoke::Yes, device, FieldIdROHI, DIRECTION_SET) {}
CIoctlRaidCfg_SetROHI::~CIoctlRaidCfg_SetROHI() = default;

// The 0 fills the value slot of a read; the result comes from the reply.
CIoctlRaidCfg_GetPatrolPolicy::CIoctlRaidCfg_GetPatrolPolicy(HANDLE device)
    : CIoctlRaidOneWordRequest(0, VerifyOnInvoke::Yes, device, FieldIdReadPatrol, DIRECTION_GET) {}
CIoctlRaidCfg_GetPatrolPolicy::~CIoctlRaidCfg_GetPatrolPolicy() = default;
DWORD CIoctlRaidCfg_GetPatrolPolicy::GetValue() {
    return replyValue("CIoctlRaidCfg_GetPatrolPolicy::GetValue");
}

CIoctlRaidCfg_GetROHIPolicy::CIoctlRaidCfg_GetROHIPolicy(HANDLE device)
    : CIoctlRaidOneWordRequest(0, VerifyOnInvoke::Yes, device, FieldIdROHI, DIRECTION_GET) {}
CIoctlRaidCfg_GetROHIPolicy::~CIoctlRaidCfg_GetROHIPolicy() = default;
DWORD CIoctlRaidCfg_GetROHIPolicy::GetValue() {
    return replyValue("CIoctlRaidCfg_GetROHIPolicy::GetValue");
}

// One-field writes of a volume's device configuration (group 13): its name
// (field 834) and the parameter of the volume action that follows (field 853).
#pragma once

#include "CIoctlRaidDeviceCfg.h"
#include "CIoctlRaidOneWordRequest.h"
#include "RaidVolumeNameValue.h"

class CIoctlRaidDeviceCfg_SetSerialNumber : public CIoctlRaidDeviceCfg {
public:
    static constexpr DWORD SET_BUFFER_SIZE = 96;

    CIoctlRaidDeviceCfg_SetSerialNumber(HANDLE device, DWORD volumeOrdinal);
    ~CIoctlRaidDeviceCfg_SetSerialNumber() override;

    // Stores the name to write; call before Invoke. Throws as
    // CIoctlRaidNewVolumeGroup_SetGroup::ValuesToSet does.
    void ValueToSet(const char* name, DWORD nameLength);

protected:
    void _realVerify(CConsolidatedError& error) override;
    // Writes the 16 name bytes; throws 0xA003013C when no name is held.
    void _realFormatSetData(CConsolidatedError& error, BYTE* data, DWORD dataTransferLength) override;

private:
    RaidVolumeNameValue name_;
};

// Not verified when invoked: Invoke reports transport errors only, and the volume
// action that follows reports the outcome.
class CIoctlRaidDeviceCfg_SetAction : public CIoctlRaidOneWordRequest<CIoctlRaidDeviceCfg> {
public:
    CIoctlRaidDeviceCfg_SetAction(HANDLE device, DWORD volumeOrdinal, DWORD parameter);
    ~CIoctlRaidDeviceCfg_SetAction() override;
};

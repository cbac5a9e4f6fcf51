// Group 1: the controller's RAID configuration record (220 bytes).
#pragma once

#include "CIoctlRaidGetSetConfig.h"

class CIoctlRaidCfgGroup : public CIoctlRaidGetSetConfig {
public:
    static constexpr DWORD GROUP = 1;
    static constexpr DWORD BUFFER_SIZE = 300;
    static constexpr DWORD DATA_LENGTH = 220;

    // Record words.
    enum Word : unsigned {
        GroupLength = 0,
        NumRaidDevs = 1,
        NumDisks = 2,
        ErrorNum = 4,
        DiskIndex = 7,
        Trigger = 9,
        ArrayIndex = 11,
        ReadPatrol = 20,
        ROHI = 21,
        NumArrays = 44,
        NumVolActionsInProgress = 47,
        NumDiskActionsInProgress = 48,
    };

    // Reads the whole record.
    explicit CIoctlRaidCfgGroup(HANDLE device);
    // One field of the record (the setters and the policy getters).
    CIoctlRaidCfgGroup(HANDLE device, DWORD fieldId, DWORD direction);
    ~CIoctlRaidCfgGroup() override;

    // The record; throws the verification's error by value.
    const DWORD* GetRaidConfigData();

    DWORD GetGroupLength() { return word(GroupLength); }
    DWORD GetNumRaidDevs() { return word(NumRaidDevs); }
    DWORD GetNumDisks() { return word(NumDisks); }
    DWORD GetErrorNum() { return word(ErrorNum); }
    DWORD GetDiskIndex() { return word(DiskIndex); }
    DWORD GetTrigger() { return word(Trigger); }
    DWORD GetArrayIndex() { return word(ArrayIndex); }
    DWORD GetReadPatrol() { return word(ReadPatrol); }
    DWORD GetROHI() { return word(ROHI); }
    DWORD GetNumArrays() { return word(NumArrays); }
    std::int32_t GetNumVolActionsInProgress() {
        return static_cast<std::int32_t>(word(NumVolActionsInProgress));
    }
    std::int32_t GetNumDiskActionsInProgress() {
        return static_cast<std::int32_t>(word(NumDiskActionsInProgress));
    }
    // Disk or volume changes are still pending.
    bool HasActionsInProgress() {
        return GetNumVolActionsInProgress() != 0 || GetNumDiskActionsInProgress() != 0;
    }

protected:
    void _realVerify(CConsolidatedError& error) override;

private:
    DWORD word(unsigned index) { return recordWord("CIoctlRaidCfgGroup::GetRaidConfigData", index); }
};

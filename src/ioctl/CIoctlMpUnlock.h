// SECURITY_UNLOCK: unlocks a password-locked disk behind the miniport driver.
// The password lives only in buffers that are wiped before they are released.
#pragma once

#include "CIoctScsiMiniport.h"

#include <cstddef>

namespace MpUnlock {

constexpr DWORD CONTROL_CODE = 0x80000A08;
constexpr DWORD PASSWORD_SIZE = 32;
constexpr DWORD STRUCTURE_SIZE = 68;
constexpr DWORD MINIMUM_REPLY = 68;
constexpr DWORD PAYLOAD_LENGTH = 40;
constexpr DWORD OFFSET_PASSWORD = ScsiMiniport::HEADER_SIZE;
constexpr DWORD OFFSET_MASTER_FLAG = 60;
constexpr DWORD OFFSET_UNLOCK_STATUS = 64;

} // namespace MpUnlock

class CIoctlMpDiskUnlock : public CIoctScsiMiniport {
public:
    // masterFlag: 1 when the password given is not the user password.
    CIoctlMpDiskUnlock(HANDLE device, DWORD masterFlag, DWORD requestParameter);
    ~CIoctlMpDiskUnlock() override;

    // Keeps a copy of the password: its first PASSWORD_SIZE bytes, zero-padded
    // when shorter. Throws a CConsolidatedError by value when out of memory.
    void ValueToSet(const void* password, std::size_t size = MpUnlock::PASSWORD_SIZE);
    // The driver's unlock result; verifies the reply on every call.
    DWORD GetUnlockStatus();

    DWORD GetMasterFlag() const { return masterFlag_; }

protected:
    // Fails before anything is built when no password was set.
    void _realFormatInputBuffer(CConsolidatedError& error) override;

private:
    BYTE* password_ = nullptr;
    DWORD masterFlag_;
};

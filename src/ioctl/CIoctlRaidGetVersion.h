// VER_BUF: the version record of the RAID driver or of the option ROM. The current
// form travels in the miniport frame; the legacy form sends the RAID control code
// itself with VER_BUF at the start of the buffers.
#pragma once

#include "CIoctScsiMiniport.h"

namespace RaidGetVersion {

constexpr DWORD CONTROL_CODE = 0xC3512018;
constexpr DWORD BUFFER_SIZE = 74;
constexpr DWORD MINIMUM_REPLY = 46;
constexpr DWORD PAYLOAD_LENGTH = 46;
// The size the input is checked against.
constexpr DWORD STRUCTURE_SIZE = 9;
// VER_BUF: u32 version kind, u32 buffer length, then the body.
constexpr DWORD HEAD_SIZE = 8;
constexpr DWORD BODY_SIZE = 38;
constexpr DWORD OFFSET_KIND = 0;
constexpr DWORD OFFSET_BUFFER_LENGTH = 4;
// In the body: 16-bit major and minor version.
constexpr DWORD BODY_OFFSET_MAJOR = 6;
constexpr DWORD BODY_OFFSET_MINOR = 8;

constexpr DWORD KIND_OPTION_ROM = 1;
constexpr DWORD KIND_RAID_DRIVER = 2;

} // namespace RaidGetVersion

class CIoctlRaidGetVersion : public CIoctScsiMiniport {
public:
    // versionKind: RaidGetVersion::KIND_RAID_DRIVER or KIND_OPTION_ROM.
    CIoctlRaidGetVersion(HANDLE device, DWORD versionKind);
    ~CIoctlRaidGetVersion() override = default;

    // The 38-byte version body.
    BYTE* GetRaidVer();

    DWORD GetVersionKind() const { return versionKind_; }
    // Whether the input was built in the legacy form.
    bool IsLegacyForm() const { return legacyForm_; }

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;
    // Falls back to the legacy form once when the driver fails the send with ERROR_INVALID_PARAMETER.
    void _realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event, ULONG_PTR context) override;
    // The base check (no frame check), then VER_BUF's buffer length.
    void _realVerify(CConsolidatedError& error) override;

private:
    DWORD verBufOffset() const { return legacyForm_ ? 0 : ScsiMiniport::HEADER_SIZE; }

    DWORD versionKind_;
    // The form the input was built in; the reply is read in the same form.
    bool legacyForm_ = false;
};

// SCSI-miniport requests: IOCTL_SCSI_MINIPORT with input and output buffers that
// begin with an SRB_IO_CONTROL header. The header's signature selects the driver
// interface and its control code the request.
#pragma once

#include <cstdint>

#include "CIoctl.h"

namespace ScsiMiniport {

constexpr DWORD IOCTL_SCSI_MINIPORT = 0x4D008;

// SRB_IO_CONTROL: HeaderLength, Signature[8], Timeout, ControlCode, ReturnCode, Length.
constexpr DWORD HEADER_SIZE = 28;
constexpr DWORD OFFSET_HEADER_LENGTH = 0;
constexpr DWORD OFFSET_SIGNATURE = 4;
constexpr DWORD OFFSET_TIMEOUT = 12;
constexpr DWORD OFFSET_CONTROL_CODE = 16;
constexpr DWORD OFFSET_RETURN_CODE = 20;
constexpr DWORD OFFSET_LENGTH = 24;
constexpr DWORD SIGNATURE_SIZE = 8;
constexpr DWORD TIMEOUT_SECONDS = 500;

// The SATA/AHCI miniport driver.
inline constexpr char SIGNATURE_MINIPORT[] = "QuarnATA";
// The RAID driver.
inline constexpr char SIGNATURE_RAID[] = "VyreRdpt";
// Dictionaries of a miniport device.
inline constexpr char SIGNATURE_MINIPORT_DICTIONARY[] = "QuarnTmp";

// The texts of an input that cannot be built, written whole for each request.
using InputTexts = RequestInputTexts;

// Writes an SRB_IO_CONTROL header at the start of the buffer; the signature is
// SIGNATURE_SIZE bytes, not terminated.
void WriteHeader(BYTE* buffer, DWORD headerLength, const char* signature, DWORD timeout, DWORD controlCode,
                 DWORD returnCode, DWORD length);

} // namespace ScsiMiniport

class CIoctScsiMiniport : public CIoctl {
public:
    // signature: 8 characters (no terminator is sent). Both buffers have bufferSize bytes.
    CIoctScsiMiniport(HANDLE device, const char* signature, DWORD controlCode, DWORD requestParameter,
                      DWORD bufferSize, DWORD minimumReply);
    ~CIoctScsiMiniport() override = default;

    DWORD GetRequestParameter() const { return requestParameter_; }
    DWORD GetMiniportControlCode() const { return miniportControlCode_; }
    DWORD GetExpectedReturnCode() const { return expectedReturnCode_; }

protected:
    // The base check, then the reply's HeaderLength and, when checked, its ReturnCode.
    void _realVerify(CConsolidatedError& error) override;

    // Writes the header at the start of the buffer: the template, the request
    // parameter as ReturnCode and payloadLength as Length.
    void writeFrame(BYTE* buffer, DWORD payloadLength) const;

    DWORD headerLength_ = ScsiMiniport::HEADER_SIZE;
    char signature_[ScsiMiniport::SIGNATURE_SIZE];
    DWORD timeout_ = ScsiMiniport::TIMEOUT_SECONDS;
    DWORD miniportControlCode_;
    DWORD requestParameter_;
    DWORD bufferSize_;
    bool checkReturnCode_ = true;
    DWORD expectedReturnCode_ = 0xFFFFFFFF;
};

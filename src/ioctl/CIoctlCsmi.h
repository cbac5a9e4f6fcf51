// CSMI SAS requests: IOCTL_SCSI_MINIPORT with a buffer that starts with an
// SRB_IO_CONTROL header. The SSP pass-through carries one SCSI command to a
// device and the driver's status back, followed by the data.
#pragma once

#include "CIoctl.h"

namespace Csmi {

inline constexpr char SIGNATURE[] = "CSMISAS";
// The driver's control code of the SSP pass-through (this library's own).
constexpr DWORD CONTROL_CODE_SSP_PASSTHRU = 24;
constexpr DWORD TIMEOUT = 1000;

// CSMI_SAS_SSP_PASSTHRU_BUFFER: the header, the parameters (72 bytes), the
// status (268 bytes) and the data.
constexpr DWORD OFFSET_PARAMETERS = 28;
constexpr DWORD OFFSET_CDB_LENGTH = OFFSET_PARAMETERS + 20;
constexpr DWORD OFFSET_CDB = OFFSET_PARAMETERS + 24;
constexpr DWORD OFFSET_FLAGS = OFFSET_PARAMETERS + 40;
constexpr DWORD OFFSET_DATA_LENGTH = OFFSET_PARAMETERS + 68;
constexpr DWORD OFFSET_STATUS = OFFSET_PARAMETERS + 72;
constexpr DWORD OFFSET_STATUS_BYTE = OFFSET_STATUS + 5;
constexpr DWORD OFFSET_DATA = OFFSET_STATUS + 268;
constexpr DWORD BUFFER_SIZE = 372; // sizeof(CSMI_SAS_SSP_PASSTHRU_BUFFER), one data byte and padding

constexpr DWORD FLAG_READ = 0x01;
constexpr DWORD FLAG_UNSPECIFIED = 0x04;
constexpr DWORD COMMAND_SIZE = 16;

constexpr UCHAR OPERATION_TEST_UNIT_READY = 0x00;
constexpr UCHAR OPERATION_INQUIRY = 0x12;
constexpr UCHAR OPERATION_RECEIVE_DIAGNOSTIC_RESULTS = 0x1C;
constexpr UCHAR OPERATION_REPORT_LUNS = 0xA0;

} // namespace Csmi

class CIoctlCsmi : public CIoctl {
public:
    CIoctlCsmi(HANDLE device, DWORD bufferSize);
    ~CIoctlCsmi() override = default;

protected:
    // An output buffer of the input's size, cleared.
    void _realAllocateOutputBuffer(CConsolidatedError& error) override;
    void _realFreeOutputBuffer(CConsolidatedError& error) override;
};

class CIoctlCsmiSspPassthru : public CIoctlCsmi {
public:
    // allocationLength: the data the command may return. inBufferSize defaults
    // to the buffer with room for it.
    CIoctlCsmiSspPassthru(HANDLE device, DWORD allocationLength, DWORD flags, const RequestInputTexts& texts,
                          DWORD inBufferSize);
    ~CIoctlCsmiSspPassthru() override = default;

    DWORD GetAllocationLength() const { return allocationLength_; }

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;
    // The send, then the driver's status: a return code other than 0 fails
    // with 0xA0040406.
    void _realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event, ULONG_PTR context) override;

    // The command block into a buffer of COMMAND_SIZE bytes.
    virtual void writeCommand(BYTE* command, UCHAR& length) const = 0;

private:
    DWORD allocationLength_;
    DWORD flags_;
    const RequestInputTexts& texts_;
};

class CIoctlCspInquiry : public CIoctlCsmiSspPassthru {
public:
    explicit CIoctlCspInquiry(HANDLE device, DWORD allocationLength = 96);
    CIoctlCspInquiry(HANDLE device, DWORD allocationLength, DWORD inBufferSize);

protected:
    void writeCommand(BYTE* command, UCHAR& length) const override;
};

class CIoctlCspReportLuns : public CIoctlCsmiSspPassthru {
public:
    explicit CIoctlCspReportLuns(HANDLE device, DWORD allocationLength = 256);

protected:
    void writeCommand(BYTE* command, UCHAR& length) const override;
};

class CIoctlCspTestUnitReady : public CIoctlCsmiSspPassthru {
public:
    explicit CIoctlCspTestUnitReady(HANDLE device);

protected:
    void writeCommand(BYTE* command, UCHAR& length) const override;
};

class CIoctlCspReceiveDiagnosticResults : public CIoctlCsmiSspPassthru {
public:
    CIoctlCspReceiveDiagnosticResults(HANDLE device, UCHAR pageCode, DWORD allocationLength = 512);

protected:
    void writeCommand(BYTE* command, UCHAR& length) const override;

private:
    UCHAR pageCode_;
};

// IOCTL_SCSI_PASS_THROUGH_DIRECT requests: a SCSI_PASS_THROUGH_DIRECT record
// with a six-byte command block; the data moves through a buffer of the
// request's own that the record points at. The driver writes the record back.
#pragma once

#include "CIoctl.h"

#include "platform/ScsiTypes.h"

namespace ScsiPtd {

constexpr DWORD RECORD_SIZE = sizeof(SCSI_PASS_THROUGH_DIRECT);
constexpr ULONG TIME_OUT_VALUE = 1000;
constexpr UCHAR CDB_LENGTH = 6;

constexpr UCHAR OPERATION_TEST_UNIT_READY = 0x00;
constexpr UCHAR OPERATION_INQUIRY = 0x12;
constexpr UCHAR OPERATION_RECEIVE_DIAGNOSTIC_RESULTS = 0x1C;

constexpr DWORD INQUIRY_DATA_SIZE = 96;
constexpr DWORD DIAGNOSTIC_DATA_SIZE = 512;

} // namespace ScsiPtd

class CIoctlScsiPassThroughDirect : public CIoctl {
public:
    // inBufferSize: the record's room; dataSize: the data buffer's size.
    CIoctlScsiPassThroughDirect(HANDLE device, DWORD inBufferSize, DWORD dataSize, UCHAR dataDirection,
                                const RequestInputTexts& texts);
    ~CIoctlScsiPassThroughDirect() override;

    // The data the device returned, once the reply is verified; throws as the
    // other getters do.
    BYTE* GetData();
    DWORD GetDataSize() const { return dataSize_; }

protected:
    // The record: Length, the command block, the data buffer, the time-out.
    void _realFormatInputBuffer(CConsolidatedError& error) override;
    // The record's echo and the data buffer, both cleared.
    void _realAllocateOutputBuffer(CConsolidatedError& error) override;
    void _realFreeOutputBuffer(CConsolidatedError& error) override;
    // The data buffer first, so that the record can point at it.
    void _realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event, ULONG_PTR context) override;

    // The command's six bytes.
    virtual void writeCommand(UCHAR* cdb) const = 0;

private:
    bool allocateData(CConsolidatedError& error);

    DWORD dataSize_;
    UCHAR dataDirection_;
    BYTE* data_ = nullptr;
    const RequestInputTexts& texts_;
};

class CIoctlScsiPtdTestUnitReady : public CIoctlScsiPassThroughDirect {
public:
    explicit CIoctlScsiPtdTestUnitReady(HANDLE device, DWORD inBufferSize = ScsiPtd::RECORD_SIZE);

protected:
    // The base check, its messages naming this class.
    void _realVerify(CConsolidatedError& error) override;
    void writeCommand(UCHAR* cdb) const override;
};

class CIoctlScsiPtdInquiry : public CIoctlScsiPassThroughDirect {
public:
    explicit CIoctlScsiPtdInquiry(HANDLE device, DWORD inBufferSize = ScsiPtd::RECORD_SIZE);

protected:
    void writeCommand(UCHAR* cdb) const override;
};

class CIoctlScsiPtdReceiveDiagnostics : public CIoctlScsiPassThroughDirect {
public:
    CIoctlScsiPtdReceiveDiagnostics(HANDLE device, UCHAR pageCode, DWORD inBufferSize = ScsiPtd::RECORD_SIZE);

protected:
    void _realVerify(CConsolidatedError& error) override;
    void writeCommand(UCHAR* cdb) const override;

private:
    UCHAR pageCode_;
};

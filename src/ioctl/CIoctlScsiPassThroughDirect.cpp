#include "CIoctlScsiPassThroughDirect.h"

#include <cstddef>
#include <cstring>

using Error = CConsolidatedError;
using namespace ScsiPtd;

namespace {

#define PTD_TEXTS(name)                                                                                      \
    RequestInputTexts {                                                                                      \
        RECORD_SIZE,                                                                                         \
            "InBufferSize is too small, must be >= sizeof(SCSI_PASS_THROUGH_DIRECT) " #name                  \
            "::_realFormatInputBuffer",                                                                      \
            ", sizeof(SCSI_PASS_THROUGH_DIRECT)= ",                                                          \
            "malloc returned null in " #name "::_realFormatInputBuffer"                                      \
    }

constexpr RequestInputTexts testUnitReadyTexts = PTD_TEXTS(CIoctlScsiPtdTestUnitReady);
constexpr RequestInputTexts inquiryTexts = PTD_TEXTS(CIoctlScsiPtdInquiry);
constexpr RequestInputTexts diagnosticsTexts = PTD_TEXTS(CIoctlScsiPtdReceiveDiagnostics);

#undef PTD_TEXTS

// An allocation length in the two big-endian bytes of a six-byte command block.
void writeAllocationLength(UCHAR* cdb, DWORD length) {
    cdb[3] = static_cast<UCHAR>((length >> 8) & 0xFF);
    cdb[4] = static_cast<UCHAR>(length & 0xFF);
}

} // namespace

CIoctlScsiPassThroughDirect::CIoctlScsiPassThroughDirect(HANDLE device, DWORD inBufferSize, DWORD dataSize,
                                                         UCHAR dataDirection, const RequestInputTexts& texts)
    : CIoctl(device, IOCTL_SCSI_PASS_THROUGH_DIRECT, inBufferSize, RECORD_SIZE, RECORD_SIZE),
      dataSize_(dataSize), dataDirection_(dataDirection), texts_(texts) {}

CIoctlScsiPassThroughDirect::~CIoctlScsiPassThroughDirect() {
    releaseWiped(data_, dataSize_);
}

bool CIoctlScsiPassThroughDirect::allocateData(CConsolidatedError& error) {
    if (data_ != nullptr || dataSize_ == 0) {
        return true;
    }
    data_ = allocateCleared(dataSize_);
    if (data_ == nullptr) {
        error.SetStatus(Error::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY, texts_.allocationFailed);
        return false;
    }
    return true;
}

void CIoctlScsiPassThroughDirect::_realFormatInputBuffer(CConsolidatedError& error) {
    if (!allocateInput(error, texts_) || !allocateData(error)) {
        return;
    }
    SCSI_PASS_THROUGH_DIRECT record{};
    record.Length = static_cast<USHORT>(RECORD_SIZE);
    record.CdbLength = CDB_LENGTH;
    record.DataIn = dataDirection_;
    record.DataTransferLength = dataSize_;
    record.TimeOutValue = TIME_OUT_VALUE;
    record.DataBuffer = data_;
    writeCommand(record.Cdb);
    std::memcpy(inBuffer_, &record, sizeof record);
}

void CIoctlScsiPassThroughDirect::_realAllocateOutputBuffer(CConsolidatedError& error) {
    // The record's echo only: the data buffer stays where the record points.
    releaseWiped(outBuffer_, outBufferSize_);
    performed_.store(false);
    outBuffer_ = allocateCleared(outBufferSize_);
    if (outBuffer_ == nullptr) {
        error.SetStatus(Error::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY, texts_.allocationFailed);
        return;
    }
    allocateData(error);
}

void CIoctlScsiPassThroughDirect::_realFreeOutputBuffer(CConsolidatedError& error) {
    CIoctl::_realFreeOutputBuffer(error);
    releaseWiped(data_, dataSize_);
}

void CIoctlScsiPassThroughDirect::_realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event,
                                              ULONG_PTR context) {
    if (!allocateData(error)) {
        status_ = error;
        return;
    }
    if (inBuffer_ != nullptr) {
        // A record built before the data buffer was last allocated points at it again.
        PVOID data = data_;
        std::memcpy(inBuffer_ + offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer), &data, sizeof data);
    }
    CIoctl::_realInvoke(error, asynchronous, event, context);
}

BYTE* CIoctlScsiPassThroughDirect::GetData() {
    verifiedOutput("CIoctlScsiPassThroughDirect::GetData");
    return data_;
}

CIoctlScsiPtdTestUnitReady::CIoctlScsiPtdTestUnitReady(HANDLE device, DWORD inBufferSize)
    : CIoctlScsiPassThroughDirect(device, inBufferSize, 0, SCSI_IOCTL_DATA_UNSPECIFIED, testUnitReadyTexts) {}

void CIoctlScsiPtdTestUnitReady::_realVerify(CConsolidatedError& error) {
    verifyReply(error, "CIoctlScsiPtdTestUnitReady::_realVerify");
}

void CIoctlScsiPtdTestUnitReady::writeCommand(UCHAR* cdb) const {
    cdb[0] = OPERATION_TEST_UNIT_READY;
}

CIoctlScsiPtdInquiry::CIoctlScsiPtdInquiry(HANDLE device, DWORD inBufferSize)
    : CIoctlScsiPassThroughDirect(device, inBufferSize, INQUIRY_DATA_SIZE, SCSI_IOCTL_DATA_IN, inquiryTexts) {
}

void CIoctlScsiPtdInquiry::writeCommand(UCHAR* cdb) const {
    cdb[0] = OPERATION_INQUIRY;
    writeAllocationLength(cdb, INQUIRY_DATA_SIZE);
}

CIoctlScsiPtdReceiveDiagnostics::CIoctlScsiPtdReceiveDiagnostics(HANDLE device, UCHAR pageCode,
                                                                 DWORD inBufferSize)
    : CIoctlScsiPassThroughDirect(device, inBufferSize, DIAGNOSTIC_DATA_SIZE, SCSI_IOCTL_DATA_IN,
                                  diagnosticsTexts),
      pageCode_(pageCode) {}

void CIoctlScsiPtdReceiveDiagnostics::_realVerify(CConsolidatedError& error) {
    verifyReply(error, "CIoctlScsiPtdReceiveDiagnostics::_realVerify");
}

void CIoctlScsiPtdReceiveDiagnostics::writeCommand(UCHAR* cdb) const {
    cdb[0] = OPERATION_RECEIVE_DIAGNOSTIC_RESULTS;
    cdb[1] = 0x01; // page code valid
    cdb[2] = pageCode_;
    writeAllocationLength(cdb, DIAGNOSTIC_DATA_SIZE);
}

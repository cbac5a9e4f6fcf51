#include "CIoctlCsmi.h"

#include "CIoctScsiMiniport.h"

#include "platform/ByteOrder.h"

#include <cstring>

using Error = CConsolidatedError;
using namespace Csmi;

namespace {

#define CSP_TEXTS(name)                                                                                      \
    RequestInputTexts {                                                                                      \
        BUFFER_SIZE,                                                                                         \
            "InBufferSize is too small, must be >= sizeof(CSMI_SAS_SSP_PASSTHRU_BUFFER) + AllocationLength " \
            " " #name "::_realFormatInputBuffer",                                                            \
            ", sizeof(CSMI_SAS_SSP_PASSTHRU_BUFFER)= ",                                                      \
            "malloc returned null in " #name "::_realFormatInputBuffer"                                      \
    }

constexpr RequestInputTexts inquiryTexts = CSP_TEXTS(CIoctlCspInquiry);
constexpr RequestInputTexts reportLunsTexts = CSP_TEXTS(CIoctlCspReportLuns);
constexpr RequestInputTexts testUnitReadyTexts = CSP_TEXTS(CIoctlCspTestUnitReady);
constexpr RequestInputTexts diagnosticsTexts = CSP_TEXTS(CIoctlCspReceiveDiagnosticResults);

#undef CSP_TEXTS

DWORD bufferWithRoomFor(DWORD allocationLength) {
    return BUFFER_SIZE + allocationLength;
}

void writeLength16(BYTE* bytes, DWORD length) {
    bytes[0] = static_cast<BYTE>((length >> 8) & 0xFF);
    bytes[1] = static_cast<BYTE>(length & 0xFF);
}

} // namespace

CIoctlCsmi::CIoctlCsmi(HANDLE device, DWORD bufferSize)
    : CIoctl(device, ScsiMiniport::IOCTL_SCSI_MINIPORT, bufferSize, bufferSize, OFFSET_DATA) {}

void CIoctlCsmi::_realAllocateOutputBuffer(CConsolidatedError& error) {
    releaseWiped(outBuffer_, outBufferSize_);
    outBufferSize_ = inBufferSize_;
    outBuffer_ = allocateCleared(outBufferSize_);
    if (outBuffer_ == nullptr) {
        error.SetStatus(Error::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY,
                        "malloc returned null in CIoctlCsmi::_realAllocateOutputBuffer");
    }
}

void CIoctlCsmi::_realFreeOutputBuffer(CConsolidatedError&) {
    releaseWiped(outBuffer_, outBufferSize_);
}

CIoctlCsmiSspPassthru::CIoctlCsmiSspPassthru(HANDLE device, DWORD allocationLength, DWORD flags,
                                             const RequestInputTexts& texts, DWORD inBufferSize)
    : CIoctlCsmi(device, inBufferSize), allocationLength_(allocationLength), flags_(flags), texts_(texts) {}

void CIoctlCsmiSspPassthru::_realFormatInputBuffer(CConsolidatedError& error) {
    if (!allocateInput(error, static_cast<std::uint64_t>(BUFFER_SIZE) + allocationLength_, texts_)) {
        return;
    }
    BYTE* command = allocateCleared(COMMAND_SIZE);
    if (command == nullptr) {
        error.SetError(Error::RAID_CONFIG_STATUS_NOT_ENOUGH_RESOURCES, "Malloc failed");
        return;
    }
    UCHAR length = 0;
    writeCommand(command, length);
    ScsiMiniport::WriteHeader(inBuffer_, ScsiMiniport::HEADER_SIZE, SIGNATURE, TIMEOUT,
                              CONTROL_CODE_SSP_PASSTHRU, 0, inBufferSize_ - ScsiMiniport::HEADER_SIZE);
    inBuffer_[OFFSET_CDB_LENGTH] = length;
    std::memcpy(inBuffer_ + OFFSET_CDB, command, COMMAND_SIZE);
    Platform::WriteLe32(inBuffer_ + OFFSET_FLAGS, flags_);
    Platform::WriteLe32(inBuffer_ + OFFSET_DATA_LENGTH, allocationLength_);
    releaseWiped(command, COMMAND_SIZE);
}

void CIoctlCsmiSspPassthru::_realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event,
                                        ULONG_PTR context) {
    CIoctl::_realInvoke(error, asynchronous, event, context);
    if (Error::IsError(error)) {
        return;
    }
    // The driver's status is read only from a reply that holds the header.
    if (outBuffer_ == nullptr || bytesReturned_ < ScsiMiniport::HEADER_SIZE ||
        bytesReturned_ > outBufferSize_ ||
        Platform::ReadLe32(outBuffer_ + ScsiMiniport::OFFSET_RETURN_CODE) != 0) {
        error.SetError(Error::DRIVER_ERROR_CSMI_SSP_STATUS, "CSMI SSP Passthrough returned error status");
        status_ = error;
    }
}

CIoctlCspInquiry::CIoctlCspInquiry(HANDLE device, DWORD allocationLength)
    : CIoctlCspInquiry(device, allocationLength, bufferWithRoomFor(allocationLength)) {}

CIoctlCspInquiry::CIoctlCspInquiry(HANDLE device, DWORD allocationLength, DWORD inBufferSize)
    : CIoctlCsmiSspPassthru(device, allocationLength, FLAG_READ, inquiryTexts, inBufferSize) {}

void CIoctlCspInquiry::writeCommand(BYTE* command, UCHAR& length) const {
    command[0] = OPERATION_INQUIRY;
    writeLength16(command + 3, GetAllocationLength());
    length = 6;
}

CIoctlCspReportLuns::CIoctlCspReportLuns(HANDLE device, DWORD allocationLength)
    : CIoctlCsmiSspPassthru(device, allocationLength, FLAG_READ, reportLunsTexts,
                            bufferWithRoomFor(allocationLength)) {}

void CIoctlCspReportLuns::writeCommand(BYTE* command, UCHAR& length) const {
    command[0] = OPERATION_REPORT_LUNS;
    writeLength16(command + 6, GetAllocationLength() >> 16);
    writeLength16(command + 8, GetAllocationLength() & 0xFFFF);
    length = 12;
}

CIoctlCspTestUnitReady::CIoctlCspTestUnitReady(HANDLE device)
    : CIoctlCsmiSspPassthru(device, 0, FLAG_UNSPECIFIED, testUnitReadyTexts, bufferWithRoomFor(0)) {}

void CIoctlCspTestUnitReady::writeCommand(BYTE* command, UCHAR& length) const {
    command[0] = OPERATION_TEST_UNIT_READY;
    length = 6;
}

CIoctlCspReceiveDiagnosticResults::CIoctlCspReceiveDiagnosticResults(HANDLE device, UCHAR pageCode,
                                                                     DWORD allocationLength)
    : CIoctlCsmiSspPassthru(device, allocationLength, FLAG_READ, diagnosticsTexts,
                            bufferWithRoomFor(allocationLength)),
      pageCode_(pageCode) {}

void CIoctlCspReceiveDiagnosticResults::writeCommand(BYTE* command, UCHAR& length) const {
    command[0] = OPERATION_RECEIVE_DIAGNOSTIC_RESULTS;
    command[1] = 0x01; // page code valid
    command[2] = pageCode_;
    writeLength16(command + 3, GetAllocationLength());
    length = 6;
}

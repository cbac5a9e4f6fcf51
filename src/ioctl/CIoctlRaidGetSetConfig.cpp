#include "CIoctlRaidGetSetConfig.h"

#include "platform/ByteOrder.h"

#include <cctype>
#include <cstring>

using Error = CConsolidatedError;

namespace RaidConfig {

bool IsValidRaidLevel(DWORD code) {
    return code == 0 || code == 1 || code == 3 || code == 5 || code == 10;
}

} // namespace RaidConfig

CIoctlRaidGetSetConfig::CIoctlRaidGetSetConfig(HANDLE device, DWORD groupId, DWORD index1, DWORD index2,
                                               DWORD fieldId, DWORD direction, DWORD bufferSize,
                                               DWORD dataTransferLength, DWORD minimumReply)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_RAID, RaidConfig::CONTROL_CODE, 0, bufferSize,
                        minimumReply),
      groupId_(groupId), index1_(index1), index2_(index2), fieldId_(fieldId), direction_(direction),
      dataTransferLength_(dataTransferLength), recordMinimum_(minimumReply),
      legacyForm_(directRaidIoctlMode.load()) {
    expectedReturnCode_ = 0;
    minimumReply_ = minimumReplyOfForm();
}

// A 272-byte record has a recordMinimum_ of 324, which gives 352 framed and 324 in the direct
// form. Zero is kept as zero, so a set request does not gain a minimum from the frame.
DWORD CIoctlRaidGetSetConfig::minimumReplyOfForm() const {
    // A framed reply holds the frame before the parameters and the record.
    return recordMinimum_ == 0 ? 0 : recordMinimum_ + paramsOffset();
}

CIoctlRaidGetSetConfig::~CIoctlRaidGetSetConfig() = default;

DWORD CIoctlRaidGetSetConfig::paramsOffset() const {
    return legacyForm_ ? 0 : ScsiMiniport::HEADER_SIZE;
}

// A set request whose class does not override this sends the data area as it was allocated, all
// zero.
void CIoctlRaidGetSetConfig::_realFormatSetData(CConsolidatedError&, BYTE*, DWORD) {}

void CIoctlRaidGetSetConfig::_realFormatInputBuffer(CConsolidatedError& error) {
    using namespace RaidConfig;
    // These checks come before the old input is released, so a request refused here leaves
    // inBuffer_ as it was.
    if (groupId_ == GROUP_NOT_SET) {
        error.SetError(Error::IOCTL_ERROR_RAID_GROUP_NOT_SET, static_cast<const char*>(nullptr));
        return;
    }
    if (direction_ == DIRECTION_NOT_SET) {
        error.SetError(Error::IOCTL_ERROR_RAID_DIRECTION_NOT_SET, static_cast<const char*>(nullptr));
        return;
    }
    // The sum is taken in 64 bits so that a huge dataTransferLength_ cannot wrap around and pass.
    // A 272-byte record needs 272 + 80 = 352 bytes. The frame is counted in the direct form too.
    if (static_cast<std::uint64_t>(inBufferSize_) <
        static_cast<std::uint64_t>(dataTransferLength_) + FRAMED_OVERHEAD) {
        error.SetError(
            Error::IOCTL_ERROR_INPUT_BUFFER_SIZE,
            "InBufferSize is too small, must be >= sizeof(SRB_IO_CONTROL) + sizeof(GET_SET_RAID_PARAMS) + "
            "DataTransferLength CIoctlRaidGetSetConfig::_realFormatInputBuffer");
        error.AddDebugInformation("InBufferSize = %d", static_cast<int>(inBufferSize_));
        error.AddDebugInformation(", sizeof(SRB_IO_CONTROL)= %d",
                                  static_cast<int>(ScsiMiniport::HEADER_SIZE));
        error.AddDebugInformation(", sizeof(GET_SET_RAID_PARAMS)= %d", static_cast<int>(PARAMS_SIZE));
        error.AddDebugInformation(", DataTransferLength = %d", static_cast<int>(dataTransferLength_));
        error.AddDebugInformation(", GroupId = %d ", static_cast<int>(groupId_));
        return;
    }
    // The earlier input is wiped and freed before its pointer is overwritten.
    releaseWiped(inBuffer_, inBufferSize_);
    inBuffer_ = allocateCleared(inBufferSize_);
    if (inBuffer_ == nullptr) {
        error.SetStatus(Error::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY,
                        "malloc returned null in CIoctlRaidGetSetConfig::_realFormatInputBuffer");
        error.AddDebugInformation("InBufferSize = %d", static_cast<int>(inBufferSize_));
        return;
    }

    // The form is fixed here: the reply of this input is read in the same form.
    legacyForm_ = directRaidIoctlMode.load();
    // The minimum reply and control code follow the form, so both are set again whenever it is
    // chosen. In the direct form the RAID code is the device control code itself; in the framed
    // form it travels inside the frame.
    minimumReply_ = minimumReplyOfForm();
    controlCode_ = legacyForm_ ? CONTROL_CODE : ScsiMiniport::IOCTL_SCSI_MINIPORT;
    if (!legacyForm_) {
        // The frame's length covers what follows it: 512 - 28 = 484 for a 512-byte buffer.
        writeFrame(inBuffer_, inBufferSize_ - ScsiMiniport::HEADER_SIZE);
    }
    BYTE* params = inBuffer_ + paramsOffset();
    Platform::WriteLe32(params + OFFSET_LENGTH, PARAMS_SIZE);
    Platform::WriteLe32(params + OFFSET_GROUP_ID, groupId_);
    Platform::WriteLe32(params + OFFSET_INDEX1, index1_);
    Platform::WriteLe32(params + OFFSET_INDEX2, index2_);
    Platform::WriteLe32(params + OFFSET_FIELD_ID, fieldId_);
    Platform::WriteLe32(params + OFFSET_DIRECTION, direction_);
    // The data offset counts from the start of the parameters, not of the buffer, so it is 52 in
    // both forms.
    Platform::WriteLe32(params + OFFSET_DATA_OFFSET, PARAMS_SIZE);
    Platform::WriteLe32(params + OFFSET_DATA_TRANSFER_LENGTH, dataTransferLength_);
    Platform::WriteLe32(params + OFFSET_STATUS, 0);

    // A get request carries no value and is complete at this point.
    if (direction_ != DIRECTION_SET) {
        return;
    }
    if (dataTransferLength_ == 0) {
        error.SetError(Error::IOCTL_ERROR_RAID_BUFFER_TOO_SMALL,
                       "DataTransferLength must be > 0 CIoctlRaidGetSetConfig::_realFormatInputBuffer");
        error.AddDebugInformation(", GroupId = %d ", static_cast<int>(groupId_));
    } else {
        // If an override throws, the half-built input is wiped first, so that a later invoke
        // cannot find it and send it.
        try {
            _realFormatSetData(error, params + PARAMS_SIZE, dataTransferLength_);
        } catch (...) {
            releaseWiped(inBuffer_, inBufferSize_);
            throw;
        }
    }
    // An input without its value is never kept: a later invoke builds it again.
    if (Error::IsError(error)) {
        releaseWiped(inBuffer_, inBufferSize_);
    }
}

void CIoctlRaidGetSetConfig::_realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event,
                                         ULONG_PTR context) {
    // An input kept from an earlier failed send is built again when the process
    // has switched forms since.
    if (inBuffer_ != nullptr && legacyForm_ != directRaidIoctlMode.load()) {
        releaseWiped(inBuffer_, inBufferSize_);
    }
    // ERROR_INVALID_PARAMETER is the send failure that leads to the legacy form.
    invokeWithLegacyFallback(error, asynchronous, event, context, ERROR_INVALID_PARAMETER);
}

void CIoctlRaidGetSetConfig::_realVerify(CConsolidatedError& error) {
    using namespace RaidConfig;
    // A direct reply has no frame, so the miniport's frame check is bypassed for the plain one.
    if (legacyForm_) {
        CIoctl::_realVerify(error);
    } else {
        CIoctScsiMiniport::_realVerify(error);
    }
    if (Error::IsError(error)) {
        return;
    }
    // The output must reach the end of the parameters, 80 bytes framed or 52 direct, before Length
    // and Status are read.
    if (!outputHolds(error, dataOffset(), "CIoctlRaidGetSetConfig::_realVerify")) {
        return;
    }
    const BYTE* params = outBuffer_ + paramsOffset();
    DWORD length = Platform::ReadLe32(params + OFFSET_LENGTH);
    if (length != PARAMS_SIZE) {
        error.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, static_cast<const char*>(nullptr));
        error.AddErrorMessage("Invalid GET_SET_RAID_PARAMS.Length, expected: %d, actual: %d",
                              static_cast<int>(PARAMS_SIZE), static_cast<int>(length));
        performed_.store(false);
        return;
    }
    DWORD status = Platform::ReadLe32(params + OFFSET_STATUS);
    // The driver's status is merged into the error code, so callers can still tell one driver
    // failure from another. Clearing checkStatus_ lets a nonzero status through.
    if (checkStatus_ && status != 0) {
        error.SetError(Error::RAID_LOZ_STATUS_FAMILY | status,
                       "GET_SET_RAID_PARAMS.Status indicates an error CIoctlRaidGetSetConfig::_realVerify");
        performed_.store(false);
    }
}

void CIoctlRaidGetSetConfig::verifyRecord(CConsolidatedError& error, const WordBound* bounds,
                                          std::size_t count) {
    // The qualified call matters: group overrides of _realVerify call this method, so a virtual
    // call would recurse without end.
    CIoctlRaidGetSetConfig::_realVerify(error);
    if (Error::IsError(error)) {
        return;
    }
    const BYTE* data = outBuffer_ + dataOffset();
    for (std::size_t i = 0; i < count; ++i) {
        const WordBound& bound = bounds[i];
        // A word outside the requested record counts as 0, as in recordWord. It then meets an
        // AtMost bound but fails an AtLeast bound above 0.
        DWORD value =
            (bound.word + 1) * 4 <= dataTransferLength_ ? Platform::ReadLe32(data + bound.word * 4) : 0;
        bool holds = false;
        switch (bound.test) {
        case WordBound::AtLeast:
            holds = value >= bound.bound;
            break;
        case WordBound::AtMost:
            holds = value <= bound.bound;
            break;
        case WordBound::AtMostOrNone:
            holds = value <= bound.bound || value == 0xFFFFFFFF;
            break;
        case WordBound::NotNegative:
            // The cast makes 0x80000000 and above negative, so 0xFFFFFFFF fails as -1.
            holds = static_cast<std::int32_t>(value) >= 0;
            break;
        case WordBound::ValidRaidLevel:
            holds = RaidConfig::IsValidRaidLevel(value);
            break;
        }
        if (holds) {
            continue;
        }
        error.SetError(Error::DRIVER_ERROR_RAID_LOZ_VALIDATION, static_cast<const char*>(nullptr));
        int shownValue = static_cast<int>(value);
        int shownBound = static_cast<int>(bound.bound);
        // The table's formats were checked against these arguments when it was compiled.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        if (bound.test == WordBound::NotNegative || bound.test == WordBound::ValidRaidLevel) {
            error.AddErrorMessage(bound.message, shownValue);
        } else {
            error.AddErrorMessage(bound.message, shownBound, shownValue);
        }
#pragma GCC diagnostic pop
        performed_.store(false);
        return;
    }
}

// The pointer leads into this object's output buffer, so the caller must not free it. It skips 80
// bytes framed or 52 direct.
const DWORD* CIoctlRaidGetSetConfig::verifiedRecord(const char* accessorName) {
    BYTE* output = verifiedOutput(accessorName);
    return reinterpret_cast<const DWORD*>(output + dataOffset());
}

DWORD CIoctlRaidGetSetConfig::recordWord(const char* accessorName, unsigned word) {
    const BYTE* data = reinterpret_cast<const BYTE*>(verifiedRecord(accessorName));
    // Word 67 ends at byte 272: it is read from a 272-byte record but gives 0 for a 268-byte one.
    return (word + 1) * 4 <= dataTransferLength_ ? Platform::ReadLe32(data + word * 4) : 0;
}

DWORD CIoctlRaidGetSetConfig::copyRecordText(const char* accessorName, unsigned firstWord, DWORD width,
                                             char* buffer, DWORD bufferSize) {
    // The size query is answered before verification, so it cannot throw a verification error.
    if (buffer == nullptr) {
        return width + 1;
    }
    const BYTE* data = reinterpret_cast<const BYTE*>(verifiedRecord(accessorName));
    // The whole field must lie inside the record; a partly covered one is refused, not shortened.
    if (firstWord * 4 + width > dataTransferLength_) {
        return 0;
    }
    const char* field = reinterpret_cast<const char*>(data + firstWord * 4);
    // The search stops at width because a full field has no terminator. A 20-byte field filled to
    // the end needs a 21-byte buffer; one holding 3 characters needs 4. When the buffer is too
    // small it is left untouched.
    DWORD length = static_cast<DWORD>(strnlen(field, width));
    if (bufferSize < length + 1) {
        return 0;
    }
    std::memcpy(buffer, field, length);
    buffer[length] = '\0';
    return length + 1;
}

// The pointer and length are tested before the first character is read, so a length of 0 never
// touches the name.
CConsolidatedError CIoctlRaidGetSetConfig::ValidateSerialNumber(const char* name, DWORD length) {
    if (name == nullptr) {
        Error error;
        error.SetError(Error::GENERAL_ERROR_NULL_PARAMETER,
                       "Invalid parameter passed in to CIoctlRaidGetSetConfig::ValidateSerialNumber");
        return error;
    }
    if (length == 0) {
        return Error(Error::IOCTL_ERROR_VOLUME_NAME_EMPTY);
    }
    if (length > 16) {
        return Error(Error::IOCTL_ERROR_VOLUME_NAME_TOO_LONG);
    }
    auto first = static_cast<unsigned char>(name[0]);
    if (first == 0) {
        return Error(Error::IOCTL_ERROR_VOLUME_NAME_EMPTY);
    }
    if (first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' || first == '\r') {
        return Error(Error::IOCTL_ERROR_VOLUME_NAME_LEADING_WHITESPACE);
    }
    for (DWORD i = 1; i < length; ++i) {
        // The unsigned cast keeps the argument of isprint in its valid range, since a plain char
        // may be negative.
        auto c = static_cast<unsigned char>(name[i]);
        // A NUL ends the test, so nothing past a shorter name is read.
        bool printable = c != 0 && c < 0x80 && std::isprint(c) != 0;
        if (!printable || c == '\\') {
            return Error(Error::IOCTL_ERROR_VOLUME_NAME_INVALID_CHARACTERS);
        }
    }
    return Error();
}

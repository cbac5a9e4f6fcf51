// GET_SET_RAID_PARAMS: reads a whole group record of the RAID driver's
// configuration, or writes one field of it, in the SCSI-miniport frame (or, once
// the process uses the legacy form, sent directly with the RAID control code).
#pragma once

#include "CIoctScsiMiniport.h"

#include <cstddef>

namespace RaidConfig {

// The RAID driver's control code: the frame's ControlCode, and the device control
// code of the legacy direct form.
constexpr DWORD CONTROL_CODE = 0xC3512010;

// GET_SET_RAID_PARAMS, at offset 28 of the buffer (0 in the legacy form).
constexpr DWORD PARAMS_SIZE = 52;
constexpr DWORD OFFSET_LENGTH = 0;
constexpr DWORD OFFSET_GROUP_ID = 4;
constexpr DWORD OFFSET_INDEX1 = 8;
constexpr DWORD OFFSET_INDEX2 = 12;
constexpr DWORD OFFSET_RESERVED = 16; // four words, always 0
constexpr DWORD OFFSET_FIELD_ID = 32;
constexpr DWORD OFFSET_DIRECTION = 36;
constexpr DWORD OFFSET_DATA_OFFSET = 40;
constexpr DWORD OFFSET_DATA_TRANSFER_LENGTH = 44;
constexpr DWORD OFFSET_STATUS = 48;

// The buffer must hold the frame, the parameters and the data.
constexpr DWORD FRAMED_OVERHEAD = ScsiMiniport::HEADER_SIZE + PARAMS_SIZE;

constexpr DWORD WHOLE_RECORD = 0xFFFFFFFF;
constexpr DWORD DIRECTION_GET = 0;
constexpr DWORD DIRECTION_SET = 1;
// Values that mark a request whose group or direction was never given.
constexpr DWORD GROUP_NOT_SET = 0xFFFF;
constexpr DWORD DIRECTION_NOT_SET = 0xFFFF;

// A one-field request: the parameters and one word of data after the frame.
constexpr DWORD ONE_FIELD_BUFFER_SIZE = 84;
constexpr DWORD ONE_FIELD_DATA_LENGTH = 4;

// Selects the constructor of a set request where the group's other constructor
// takes the same arguments.
struct SetRequestTag {};
inline constexpr SetRequestTag SET_REQUEST{};

// The fewest reply bytes of a get request: the parameters and the record; a
// framed reply holds the frame before them as well.
constexpr DWORD MinimumReplyOf(DWORD dataTransferLength) {
    return PARAMS_SIZE + dataTransferLength;
}

// A driver RAID level code that a volume record may carry: 0, 1, 3, 5 or 10.
bool IsValidRaidLevel(DWORD code);

} // namespace RaidConfig

class CIoctlRaidGetSetConfig : public CIoctScsiMiniport {
public:
    CIoctlRaidGetSetConfig(HANDLE device, DWORD groupId, DWORD index1, DWORD index2, DWORD fieldId,
                           DWORD direction, DWORD bufferSize, DWORD dataTransferLength, DWORD minimumReply);
    ~CIoctlRaidGetSetConfig() override;

    // The volume-name rule: a name of 1 to 16 characters that does not start with
    // white space and holds no backslash and nothing unprintable. Bytes of 0x80 and
    // above are not printable. A length above 16 taken unsigned (a negative one
    // too) is too long.
    static CConsolidatedError ValidateSerialNumber(const char* name, DWORD length);

    DWORD GetGroupId() const { return groupId_; }
    DWORD GetIndex1() const { return index1_; }
    DWORD GetIndex2() const { return index2_; }
    DWORD GetFieldId() const { return fieldId_; }
    DWORD GetDirection() const { return direction_; }
    DWORD GetDataTransferLength() const { return dataTransferLength_; }
    // Whether the input was built in the legacy direct form. The reply is read in
    // the form its request was built in, whatever the process switched to since.
    bool IsLegacyForm() const { return legacyForm_; }

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;
    void _realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event, ULONG_PTR context) override;
    // The frame (or, in the legacy form, the byte counts), then Length and Status.
    void _realVerify(CConsolidatedError& error) override;
    // Writes the value of a set request into the data area; nothing here.
    virtual void _realFormatSetData(CConsolidatedError& error, BYTE* data, DWORD dataTransferLength);

    // Offset of GET_SET_RAID_PARAMS and of the data in the buffers, in the request's form.
    DWORD paramsOffset() const;
    DWORD minimumReplyOfForm() const;
    DWORD dataOffset() const { return paramsOffset() + RaidConfig::PARAMS_SIZE; }

    // The record accessor pattern: the reply's data, verified on first use; throws
    // the verification's error by value (accessorName is the message of a lock or
    // exception failure).
    const DWORD* verifiedRecord(const char* accessorName);
    // Word n of the verified record; 0 for a word beyond the record's length.
    DWORD recordWord(const char* accessorName, unsigned word);

    // A check of one record word, as the group verifications list them. The message
    // is a printf format, written whole, checked when the program is compiled:
    // (value) for the NotNegative and ValidRaidLevel tests, else (bound, value).
    struct WordBound {
        enum Test {
            AtLeast,        // value >= bound
            AtMost,         // value <= bound
            AtMostOrNone,   // value <= bound or 0xFFFFFFFF
            NotNegative,    // signed value >= 0
            ValidRaidLevel, // RaidConfig::IsValidRaidLevel
        };
        consteval WordBound(unsigned word, Test test, DWORD bound, const char* message)
            : word(word), test(test), bound(bound), message(message) {
            using PrintfFormat::Kind;
            constexpr Kind valueOnly[] = {Kind::Int};
            constexpr Kind boundAndValue[] = {Kind::Int, Kind::Int};
            bool valueAlone = test == NotNegative || test == ValidRaidLevel;
            if (valueAlone ? !PrintfFormat::Matches(message, valueOnly, 1)
                           : !PrintfFormat::Matches(message, boundAndValue, 2)) {
                PrintfFormat::FormatDoesNotMatchItsArguments();
            }
        }
        unsigned word;
        Test test;
        DWORD bound;
        const char* message;
    };
    // The base verification, then the bounds in order: the first one broken sets
    // 0xA0040405 with its message and clears performed.
    void verifyRecord(CConsolidatedError& error, const WordBound* bounds, std::size_t count);
    template <std::size_t N> void verifyRecord(CConsolidatedError& error, const WordBound (&bounds)[N]) {
        verifyRecord(error, bounds, N);
    }

    // Copies a fixed-length text field of the verified record (starting at the word
    // given, width bytes, NUL-padded, not terminated when full) as a terminated
    // string. A null buffer asks for width + 1. Returns the length copied with the
    // terminator, or 0 when bufferSize cannot hold it.
    DWORD copyRecordText(const char* accessorName, unsigned firstWord, DWORD width, char* buffer,
                         DWORD bufferSize);

    DWORD groupId_;
    DWORD index1_;
    DWORD index2_;
    DWORD fieldId_;
    DWORD direction_;
    DWORD dataTransferLength_;
    // The parameters and the record; the minimum reply adds the frame in the framed form.
    DWORD recordMinimum_;
    bool checkStatus_ = true;
    bool legacyForm_;
};

// The code string of every type-4 error code, row by row, and the codes without a row.
#include "errors/CConsolidatedError.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using CE = CConsolidatedError;

// One row of the expected table. The number is written out as a literal beside the constant, so
// the row records the value independently of the class. If both came from the constant, a
// renumbered constant would go unnoticed, because row and constant would move together.
struct CodeRow {
    // The raw value handed to the constructor in the test below. Among the rows that start with
    // 0xA, the upper 16 bits separate the groups, from 0xA000 for the GENERAL constants to 0xA006
    // for RAID_CONFIG, and the lower 16 bits number the codes inside a group: 0xA0030134 is entry
    // 0x0134 of the IOCTL group.
    std::uint32_t number;
    std::uint32_t named; // the constant later code uses for the number
    // The whole text is compared, with its prefix, punctuation and capitals, so a wording changed
    // in the class has to be changed here in the same step. The pointer refers to a string
    // literal, so a row owns nothing that must be freed.
    const char* text;
};

// Rows stand in ascending order of number, which makes holes easy to see, but the loop below takes
// each row by itself and does not depend on the order. 0xA0010016 is followed by 0xA0010019, and
// 0xA006002B by 0xA006003D, so a text cannot be found by counting rows from the start of a group.
// A new code needs a row here, and if it fills a hole listed in the next test, such as 0xA0010017,
// it has to leave that list.
const CodeRow codeRows[] = {
    {0x20000000, CE::ERROR_NO_ERROR, "No Error"},
    {0x20000001, CE::ERROR_WIN32_ERROR, "Win32 Error"},
    {0xA0000002, CE::GENERAL_ERROR_FAULT, "Fault in ORFA2"},
    {0xA0000003, CE::GENERAL_ERROR_UNKNOWN, "Unknown Error"},
    {0xA0000004, CE::GENERAL_ERROR_INVALID_VALUE, "Unknown or invalid value or function."},
    {0xA0000006, CE::GENERAL_ERROR_NULL_PARAMETER, "Null parameter is invalid."},
    {0xA0000008, CE::GENERAL_ERROR_INVALID_STATE, "Unknown or invalid state for function."},
    {0xA0000009, CE::GENERAL_ERROR_NO_MINIPORT, "No matching miniport instance."},
    {0xA000000E, CE::GENERAL_ERROR_OUT_OF_MEMORY, "Insufficient memory to complete the operation."},
    {0xA0000032, CE::GENERAL_ERROR_NOT_IMPLEMENTED, "Function is not implemented."},
    {0xA00000AA, CE::GENERAL_ERROR_DRIVER_BUSY, "The requested resource is in use-driver returned busy."},
    {0xA0010001, CE::ZUL_ERROR_INSUFFICIENT_RESOURCES, "ZUL Status: Insufficient Resources"},
    {0xA0010002, CE::ZUL_ERROR_INVALID_PARAMETER, "ZUL Status: Invalid Parameter"},
    {0xA0010003, CE::ZUL_ERROR_INVALID_HANDLE, "ZUL Status: Invalid Handle"},
    {0xA0010004, CE::ZUL_ERROR_INVALID_STRIP_SIZE, "ZUL Status: Invalid Strip Size"},
    {0xA0010005, CE::ZUL_ERROR_INVALID_STRING, "ZUL Status: Invalid String"},
    {0xA0010006, CE::ZUL_ERROR_INVALID_SIZE, "ZUL Status: Invalid Size"},
    {0xA0010007, CE::ZUL_ERROR_INVALID_RAID_LEVEL, "ZUL Status: Invalid Raid Level"},
    {0xA0010008, CE::ZUL_ERROR_INVALID_SESSION, "ZUL Status: Invalid Session"},
    {0xA0010009, CE::ZUL_ERROR_TIMEOUT, "ZUL Status: Timeout"},
    {0xA001000A, CE::ZUL_ERROR_NOT_IMPLEMENTED, "ZUL Status: Not Implemented"},
    {0xA001000B, CE::ZUL_ERROR_DUPLICATE, "ZUL Status: Duplicate"},
    {0xA001000C, CE::ZUL_ERROR_NOT_INITIALIZED, "ZUL Status: Not Initialized"},
    {0xA001000D, CE::ZUL_ERROR_BUFFER_TOO_SMALL, "ZUL Status: Buffer Too Small"},
    {0xA001000E, CE::ZUL_ERROR_NOT_SUPPORTED, "ZUL Status: Not Supported"},
    {0xA001000F, CE::ZUL_ERROR_FAILED, "ZUL Status: Failed"},
    {0xA0010010, CE::ZUL_ERROR_INTERNAL_ERROR, "ZUL Status: Internal Error"},
    {0xA0010011, CE::ZUL_ERROR_INVALID_SCOPE, "ZUL Status: Invalid Scope"},
    {0xA0010012, CE::ZUL_ERROR_INVALID_STATE, "ZUL Status: Invalid State"},
    {0xA0010013, CE::ZUL_ERROR_RETRIES_EXCEEDED, "ZUL Status: Retries Exceeded"},
    {0xA0010014, CE::ZUL_ERROR_WRONG_PASSWORD, "ZUL Status: Wrong Password"},
    {0xA0010015, CE::ZUL_ERROR_DATA_EXCEEDS_LIMITS, "ZUL Status: Data Exceeds Limits"},
    {0xA0010016, CE::ZUL_ERROR_INSUFFICIENT_PRIVILEGES, "ZUL Status: Insufficient Privileges"},
    {0xA0010019, CE::ZUL_ERROR_DISABLE_CACHE_FAILED, "ZUL Status: Disable cache failed"},
    {0xA001001B, CE::ZUL_ERROR_UNSUPPORTED_RAID_LEVEL, "ZUL Status: Unsupported raid level"},
    {0xA001001C, CE::ZUL_ERROR_INVALID_RWH_MODE, "ZUL Status: Invalid RWH mode"},
    {0xA001001D, CE::ZUL_ERROR_UNSUPPORTED_DISK, "ZUL Status: Unsupported disk"},
    {0xA001001E, CE::ZUL_ERROR_MARK_AS_NORMAL_FAILED, "ZUL Status: Mark as normal failed"},
    {0xA001001F, CE::ZUL_ERROR_INVALID_NUMBER_OF_DISKS, "ZUL Status: Invalid number of disks"},
    {0xA0010022, CE::ZUL_ERROR_INVALID_LOGICAL_SECTOR_SIZE, "ZUL Status: Invalid logical sector size"},
    {0xA0010024, CE::ZUL_ERROR_UNCHECK_JOURNALING_DRIVE_FAILED,
     "ZUL Status: Uncheck journaling drive failed"},
    {0xA0010025, CE::ZUL_ERROR_DISK_TOO_SMALL, "ZUL Status: Disk too small"},
    {0xA0010027, CE::ZUL_ERROR_VOLUME_OVER_2TB_NOT_ALLOWED, "ZUL Status: Volume over 2Tb not allowed"},
    {0xA0010028, CE::ZUL_ERROR_DUPLICATED_VOLUME_NAME, "ZUL Status: Duplicated volume name"},
    {0xA0010029, CE::ZUL_ERROR_INVALID_CACHE_MODE, "ZUL Status: Invalid cache mode"},
    {0xA001002A, CE::ZUL_ERROR_INVALID_CONTROLLER_MODE, "ZUL Status: Invalid controller mode"},
    {0xA001002B, CE::ZUL_ERROR_INVALID_DISK, "ZUL Status: Invalid disk"},
    {0xA001002C, CE::ZUL_ERROR_INVALID_CACHE_POLICY, "ZUL Status: Invalid cache policy"},
    {0xA001002E, CE::ZUL_ERROR_RESTART_REQUIRED,
     "ZUL Status: Cannot find correct handle. Restart is required."},
    {0xA00100C9, CE::ZUL_ERROR_FAULT, "Fault in ZUL"},
    {0xA0020065, CE::AXO_ERROR_FAULT, "Fault in AXO"},
    {0xA0020066, CE::AXO_ERROR_ERROR, "Error in AXO"},
    {0xA0020067, CE::AXO_ERROR_DATA_MODEL, "Error in AXO System Data Model"},
    {0xA0020068, CE::AXO_ERROR_TABLE_MISSING, "Table missing in AXO System Data Model"},
    {0xA0020069, CE::AXO_ERROR_FIELD_MISSING, "Field missing in AXO System Data Model"},
    {0xA002006A, CE::AXO_ERROR_DISK_PARAMETER_MISSING, "Disk parameter missing from action."},
    {0xA002006B, CE::AXO_ERROR_ARRAY_PARAMETER_MISSING, "Array parameter missing from action."},
    {0xA002006C, CE::AXO_ERROR_VOLUME_PARAMETER_MISSING, "Volume parameter missing from action."},
    {0xA002006D, CE::AXO_ERROR_DEVICE_PARAMETER_MISSING, "Device parameter missing from action."},
    {0xA002006E, CE::AXO_ERROR_REQUIRED_PARAMETER_MISSING, "A required parameter missing from action."},
    {0xA003012D, CE::IOCTL_ERROR_FAULT, "IOCTL Error: Fault in IOCTL code."},
    {0xA003012E, CE::IOCTL_ERROR_NOT_INVOKED, "IOCTL Error: IOCTL not invoked."},
    {0xA003012F, CE::IOCTL_ERROR_ALREADY_PERFORMED,
     "IOCTL Error: IOCTL was previously performed, must call reset() to reuse instance."},
    {0xA0030130, CE::IOCTL_ERROR_ASYNC_NOT_PERMITTED,
     "IOCTL Error: Asynchronous invoke not permitted in this class."},
    {0xA0030131, CE::IOCTL_ERROR_ASYNC_PENDING, "IOCTL Error: Asynchronous invoke pending."},
    {0xA0030132, CE::IOCTL_ERROR_CALL_FAILED, "IOCTL Error: Error in IOCTL call."},
    {0xA0030133, CE::IOCTL_ERROR_VERIFICATION_FAILED,
     "IOCTL Error: Results from driver failed verification."},
    {0xA0030134, CE::IOCTL_ERROR_LOCK_TIMEOUT,
     "IOCTL Error: Thread failed to acquire the lock before timeout."},
    {0xA0030135, CE::IOCTL_ERROR_INVALID_UNLOCK, "IOCTL Error: Invalid unlock attempted."},
    {0xA0030136, CE::IOCTL_ERROR_OWNER_RELOCK, "IOCTL Error: Owining thread attempted to relock."},
    {0xA0030137, CE::IOCTL_ERROR_INPUT_BUFFER_SIZE,
     "IOCTL Error: Input buffer size is incorrect (usually too small)."},
    {0xA0030138, CE::IOCTL_ERROR_OUTPUT_BUFFER_SIZE,
     "IOCTL Error: Output buffer size is incorrect (usually too small)."},
    {0xA0030139, CE::IOCTL_ERROR_RAID_BUFFER_TOO_SMALL,
     "IOCTL Error: RAID Get Set Config buffer size is too small (DataTransferLength)."},
    {0xA003013A, CE::IOCTL_ERROR_RAID_GROUP_NOT_SET, "IOCTL Error: RAID Config Group has not been set."},
    {0xA003013B, CE::IOCTL_ERROR_RAID_DIRECTION_NOT_SET,
     "IOCTL Error: RAID Direction (Get or Set has not been set."},
    {0xA003013C, CE::IOCTL_ERROR_RAID_VALUE_NOT_SET, "IOCTL Error: RAID Set Config value has not been set."},
    {0xA003013D, CE::IOCTL_ERROR_VOLUME_NAME_EMPTY,
     "IOCTL Error: Volume name (Serial Number) cannot be empty string."},
    {0xA003013E, CE::IOCTL_ERROR_VOLUME_NAME_TOO_LONG,
     "IOCTL Error: Volume name (Serial Number) is too long."},
    {0xA003013F, CE::IOCTL_ERROR_VOLUME_NAME_LEADING_WHITESPACE,
     "IOCTL Error: Volume name (Serial Number) cannot start with whitespace."},
    {0xA0030140, CE::IOCTL_ERROR_VOLUME_NAME_INVALID_CHARACTERS,
     "IOCTL Error: Volume name (Serial Number) contains invalid character(s)."},
    {0xA0030141, CE::IOCTL_ERROR_SIMULATOR_NOT_FOUND, "IOCTL Error: Driver Simulator not found."},
    {0xA0040400, CE::DRIVER_ERROR_FAULT, "DRIVER Error: Fault in Driver Code."},
    {0xA0040401, CE::DRIVER_ERROR_UNEXPECTED_RESPONSE, "DRIVER Error: Unexpected Driver Response."},
    {0xA0040402, CE::DRIVER_ERROR_RESPONSE_OVERRUN, "DRIVER Error: Driver response overran output buffer."},
    {0xA0040403, CE::DRIVER_ERROR_RESPONSE_TOO_SHORT, "DRIVER Error: Driver response too short."},
    {0xA0040404, CE::DRIVER_ERROR_SRB_RETURN_CODE,
     "DRIVER Error: SRB_IO_CONTROL.ReturnCode indicates error."},
    {0xA0040405, CE::DRIVER_ERROR_RAID_LOZ_VALIDATION,
     "DRIVER Error: RAID LOZ response buffer failed field-level validation."},
    {0xA0040406, CE::DRIVER_ERROR_CSMI_SSP_STATUS, "DRIVER Error: CSMI SSP Passthru returned error status."},
    {0xA0040407, CE::DRIVER_ERROR_CSMI_SSP_MANDATORY,
     "DRIVER Error: CSMI SSP Passthru returned error on mandatory command."},
    {0xA0050000, CE::RAID_LOZ_STATUS_NO_ERROR, "RAID LOZ Status: No Error"},
    {0xA0050001, CE::RAID_LOZ_STATUS_STS_ERROR, "RAID LOZ Status: STS Error"},
    {0xA0050002, CE::RAID_LOZ_STATUS_BAD_KEY_CONTINUE, "RAID LOZ Status: Bad Key - Continue"},
    {0xA0050003, CE::RAID_LOZ_STATUS_BAD_KEY_ABORT, "RAID LOZ Status: Bad Key - Abort"},
    {0xA0050004, CE::RAID_LOZ_STATUS_SCALAR_ERROR, "RAID LOZ Status: Scalar Error"},
    {0xA0050005, CE::RAID_LOZ_STATUS_INVALID_GROUP_ID, "RAID LOZ Status: Invalid Group ID"},
    {0xA0050006, CE::RAID_LOZ_STATUS_NO_SUCH_FIELD, "RAID LOZ Status: No Such Field"},
    {0xA0050007, CE::RAID_LOZ_STATUS_TABLE_ERROR, "RAID LOZ Status: Table Error"},
    {0xA0050008, CE::RAID_LOZ_STATUS_DISK_TABLE_FULL, "RAID LOZ Status: Disk Table Full"},
    {0xA0050009, CE::RAID_LOZ_STATUS_PENDING, "RAID LOZ Status: Pending"},
    {0xA005000A, CE::RAID_LOZ_STATUS_INVALID_REQUEST, "RAID LOZ Status: Invalid Request"},
    {0xA005000B, CE::RAID_LOZ_STATUS_INVALID_PARAMETER, "RAID LOZ Status: Inavalid Parameter"},
    {0xA0060000, CE::RAID_CONFIG_STATUS_OK, "RAID Config Status: Ok"},
    {0xA0060001, CE::RAID_CONFIG_STATUS_HELP, "RAID Config Status: Help"},
    {0xA0060002, CE::RAID_CONFIG_STATUS_VOLUME_TABLE_FULL, "RAID Config Status: Volume Table Full."},
    {0xA0060003, CE::RAID_CONFIG_STATUS_VOLUME_NAME_EMBEDDED_SPACES,
     "RAID Config Status: Volume Name has embedded spaces."},
    {0xA0060004, CE::RAID_CONFIG_STATUS_DISK_TABLE_FULL, "RAID Config Status: Disk Table Full."},
    {0xA0060005, CE::RAID_CONFIG_STATUS_VOLUME_NAME_TOO_SHORT, "RAID Config Status: Volume Name too Short."},
    {0xA0060006, CE::RAID_CONFIG_STATUS_VOLUME_NAME_TOO_LONG, "RAID Config Status: Volume Name too Long."},
    {0xA0060007, CE::RAID_CONFIG_STATUS_VOLUME_NAME_NOT_UNIQUE,
     "RAID Config Status: Volume Name Not Unique."},
    {0xA0060008, CE::RAID_CONFIG_STATUS_NO_MEMBERS_SELECTED, "RAID Config Status: No Members Selected."},
    {0xA0060009, CE::RAID_CONFIG_STATUS_TOO_FEW_MEMBERS, "RAID Config Status: Too Few Members Selected."},
    {0xA006000A, CE::RAID_CONFIG_STATUS_TOO_MANY_MEMBERS, "RAID Config Status: Too Many Members Selected."},
    {0xA006000B, CE::RAID_CONFIG_STATUS_NEEDS_THREE_MEMBERS,
     "RAID Config Status: Volume Needs At Least Three Members."},
    {0xA006000C, CE::RAID_CONFIG_STATUS_TOO_MANY_DISKS_ONLINE, "RAID Config Status: Too Many Disks Online."},
    {0xA006000D, CE::RAID_CONFIG_STATUS_ARRAY_NOT_STABLE, "RAID Config Status: Array Not Stable."},
    {0xA006000E, CE::RAID_CONFIG_STATUS_NOT_ENOUGH_DISK_SPACE,
     "RAID Config Status: Not Enough Available DiskS pace."},
    {0xA006000F, CE::RAID_CONFIG_STATUS_RAID3_STRIPE_TOO_BIG, "RAID Config Status: Raid3 Stripe Too Big."},
    {0xA0060010, CE::RAID_CONFIG_STATUS_VOLUME_NAME_ALL_NUMERIC,
     "RAID Config Status: Volume Name All Numeric."},
    {0xA0060011, CE::RAID_CONFIG_STATUS_DISK_TOO_SMALL_FOR_ARRAY,
     "RAID Config Status: Disk Too Small For Array."},
    {0xA0060012, CE::RAID_CONFIG_STATUS_VOLUME_NOT_FOUND, "RAID Config Status: Volume Not Found."},
    {0xA0060013, CE::RAID_CONFIG_STATUS_OPERATION_NOT_IMPLEMENTED,
     "RAID Config Status: Operation Not Implemented."},
    {0xA0060014, CE::RAID_CONFIG_STATUS_VOLUME_NAME_ILLEGAL_CHARACTERS,
     "RAID Config Status: Volume Name has Illegal Characters."},
    {0xA0060015, CE::RAID_CONFIG_STATUS_VOLUME_NAME_MUST_START_ALPHA,
     "RAID Config Status: Volume Name Must Start Alpha."},
    {0xA0060016, CE::RAID_CONFIG_STATUS_VOLUME_ACTIONS_IN_PROGRESS,
     "RAID Config Status: Volume Actions Still in Progress."},
    {0xA0060017, CE::RAID_CONFIG_STATUS_NOT_ENOUGH_RESOURCES, "RAID Config Status: Not Enough Resources."},
    {0xA0060018, CE::RAID_CONFIG_STATUS_ABORT_MIGRATION_FAILED,
     "RAID Config Status: Abort Migration Failed."},
    {0xA0060019, CE::RAID_CONFIG_STATUS_INITIALIZE_PARITY_FAILED,
     "RAID Config Status: Initialize Parity Failed."},
    {0xA006001A, CE::RAID_CONFIG_STATUS_VERIFY_PARITY_FAILED, "RAID Config Status: Verify Parity Failed."},
    {0xA006001B, CE::RAID_CONFIG_STATUS_CONFIG_CHANGED, "RAID Config Status: Config has Changed."},
    {0xA006001C, CE::RAID_CONFIG_STATUS_REQUEST_OVERLAP, "RAID Config Status: Request Overlap."},
    {0xA006001D, CE::RAID_CONFIG_STATUS_UNSPECIFIED_ERROR, "RAID Config Status: Unspecified Error."},
    {0xA006001E, CE::RAID_CONFIG_STATUS_VOLUME_ALREADY_MIGRATING,
     "RAID Config Status: Volume Already Migrating."},
    {0xA006001F, CE::RAID_CONFIG_STATUS_VOLUME_RSV_REL_RESET_ERROR,
     "RAID Config Status: Volume Rsv Rel Reset Error."},
    {0xA0060020, CE::RAID_CONFIG_STATUS_VOLUME_DELETED_ACTION_NOT_DONE,
     "RAID Config Status: Volume Deleted Action Not Done."},
    {0xA0060021, CE::RAID_CONFIG_STATUS_DISK_DELETED_ACTION_NOT_DONE,
     "RAID Config Status: Disk Deleted Action Not Done."},
    {0xA0060022, CE::RAID_CONFIG_STATUS_DISK_NOT_FOUND, "RAID Config Status: Disk Not Found."},
    {0xA0060023, CE::RAID_CONFIG_STATUS_DISK_ACTIONS_IN_PROGRESS,
     "RAID Config Status: Disk Actions Still in Progress."},
    {0xA0060024, CE::RAID_CONFIG_STATUS_ILLEGAL_DISK_ACTION, "RAID Config Status: Illegal Disk Action."},
    {0xA0060025, CE::RAID_CONFIG_STATUS_STRIP_SIZE_INVALID, "RAID Config Status: RAID Strip Size Invalid."},
    {0xA0060026, CE::RAID_CONFIG_STATUS_ACTION_IGNORED_DISK_FAILURE,
     "RAID Config Status: Action Ignored Disk Failure."},
    {0xA0060027, CE::RAID_CONFIG_STATUS_ACTION_IGNORED_ARRAY_REBUILDING,
     "RAID Config Status: Action Ignored Array Rebuilding."},
    {0xA0060028, CE::RAID_CONFIG_STATUS_ARRAY_NOT_NORMAL,
     "RAID Config Status: Array is not in normal state."},
    {0xA0060029, CE::RAID_CONFIG_STATUS_RAID_LEVEL_INVALID, "RAID Config Status: RAID level is invalid."},
    {0xA006002A, CE::RAID_CONFIG_STATUS_ARRAY_MULTIPLE_VOLUMES,
     "RAID Config Status: Array has multiple volumes."},
    {0xA006002B, CE::RAID_CONFIG_STATUS_INVALID_PARAMETER, "RAID Config Status: Invalid Parameter"},
    {0xA006003D, CE::RAID_CONFIG_STATUS_INVALID_ERROR_CODE, "RAID Config Status: Invalid Error Code"},
};

// Walks the table once and checks the constant, the type and the text of each row. The checks are
// EXPECT and not ASSERT, so a wrong row is reported and the remaining rows still run. Only codes
// with a row are seen here, so a code added to the class is not checked until it is added to the
// table too.
TEST(ErrorCodeTable, EveryCodeGivesItsTextAndItsConstantHasItsNumber) {
    for (const CodeRow& row : codeRows) {
        // std::hex makes a failure show the code the way the table writes it, a0030134 for
        // example, rather than as decimal 2684551476, which could not be looked up in the rows.
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << row.number);
        // This comparison stands on its own because the lines below work from the literal number
        // alone. A constant that had drifted away from its number would otherwise go unseen, since
        // the literal would still lead to the right text.
        EXPECT_EQ(row.named, row.number);
        // The constructor that takes one number has to fill in both the type and the code string.
        // Neither SetStatus nor UpdateErrorCodeString is called here, unlike in the test by error
        // type below, so the checks see what construction alone leaves in the object.
        CE error(row.number);
        // The type is ERROR_TYPE_CODE even for rows whose text reports success, such as 0x20000000
        // with "No Error" or 0xA0060000 with "RAID Config Status: Ok". The type alone therefore
        // does not tell a caller that something failed.
        EXPECT_EQ(error.GetErrorType(), CE::ERROR_TYPE_CODE);
        EXPECT_EQ(error.ErrorCodeStringText(), row.text);
    }
}

// The counterpart of the test above: a number without a row must give one fixed text, neither an
// empty string nor the text of its nearest neighbour. The list here and the table must stay
// disjoint, since no number can satisfy both tests.
TEST(ErrorCodeTable, CodesWithoutARowGiveTheMissingText) {
    // Many entries sit right beside a row, where a lookup by offset or range would slip.
    // 0xA003012C and 0xA0030142 enclose the IOCTL rows 0x012D to 0x0141. 0xA0010017 and 0xA0010018
    // fill the hole between 0xA0010016 and 0xA0010019. 0xA006002C, 0xA0060030 and 0xA006003C probe
    // the start, the inside and the end of the long hole before 0xA006003D. 0xA0070000 lies in a
    // group without rows, and 0 and 0xFFFFFFFF are the ends of the 32-bit range.
    const std::uint32_t codes[] = {
        0,          0x20000002, 0xA0000000, 0xA0000001, 0xA0000005, 0xA0000007, 0xA00000AB,
        0xA0010000, 0xA0010017, 0xA0010018, 0xA0010020, 0xA0010021, 0xA001002D, 0xA001002F,
        0xA00100C8, 0xA0020064, 0xA002006F, 0xA003012C, 0xA0030142, 0xA0040408, 0xA005000C,
        0xA006002C, 0xA0060030, 0xA006003C, 0xA006003E, 0xA0070000, 0xFFFFFFFF,
    };
    for (std::uint32_t code : codes) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << code);
        // The text differs from "Unknown Error", which belongs to the listed code 0xA0000003 and
        // to several error types in the test below, so a code without a row can be told from
        // those. Code 0 lands here as well: "No Error" is the text of code 0x20000000, while 0
        // gives it only as an error type.
        EXPECT_EQ(CE(code).ErrorCodeStringText(), "Error Missing Error String");
    }
}

// Here the type decides the string and the code table plays no part: every case keeps the same
// starting code, yet the text changes with the type. Together with the tests above this fixes both
// ways a code string comes about, from the code for type 4 and from the type for the values listed
// here.
TEST(ErrorCodeTable, CodeStringByErrorType) {
    struct Case {
        // Held as a plain number and not as the enum, so that a case can carry a value without
        // naming an enumerator, up to 0xFFFFFFFF. It is cast only when it is passed to SetStatus.
        std::uint32_t type;
        const char* text;
    };
    // Type 4 is left to the tests above, because its text depends on the code. 5 and 0xFFFFFFFF
    // give the same text as 3, so a type that is not recognised ends in a readable string. The
    // largest value matters for any change to a lookup indexed by type, which would run far out of
    // range there.
    const Case cases[] = {
        {0, "No Error"},      {2, "Driver Error"},           {3, "Unknown Error"},
        {5, "Unknown Error"}, {0xFFFFFFFF, "Unknown Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        // The object starts as a code error with a text of its own, "ZUL Status: Invalid Handle".
        // None of the expected texts equals it, so a string left over from construction fails the
        // case. An object that already began with "No Error" would prove nothing for type 0.
        CE error(CE::ZUL_ERROR_INVALID_HANDLE);
        error.SetStatus(static_cast<CE::ORFA2_ERROR_TYPE>(c.type), 0, "");
        // This has to follow SetStatus, since it picks the string from the type stored by that
        // call. Called earlier, it would still work from the type and code set by the constructor.
        // For type 2 the steps are: construction gives the ZUL text, SetStatus stores type 2, and
        // this call replaces the text with "Driver Error".
        error.UpdateErrorCodeString();
        EXPECT_EQ(error.ErrorCodeStringText(), c.text);
    }
}

} // namespace

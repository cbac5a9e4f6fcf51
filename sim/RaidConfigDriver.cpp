/*
 * Answers the simulated controller's RAID configuration requests, which arrive either directly
 * under the control code or wrapped in an SRB frame. Classify names a request without touching the
 * store, while Handle checks it, reads or writes the RaidConfigStore and builds the reply. Both
 * find the parameter block through the same helpers, so they agree on which requests belong to
 * this interface. A badly formed request ends as a violation, whereas a well-formed one that the
 * store turns down still gets a full reply, with the reason in its status word. The Faults
 * functions at the end build alterations of such replies.
 */
#include "RaidConfigDriver.h"

#include "SrbFrame.h"

#include "platform/ByteOrder.h"

#include <cstring>
#include <optional>

namespace Sim {

namespace {

constexpr char SIGNATURE[] = "VyreRdpt";

// GET_SET_RAID_PARAMS
constexpr DWORD PARAMS_SIZE = 52;
// Offsets count from the start of the parameter block, not of the buffer. In a framed request the
// block follows the SRB header of 28 bytes, so Status lies at 28 + 48 = 76 there and at 48 in a
// direct one.
constexpr DWORD OFFSET_LENGTH = 0, OFFSET_GROUP = 4, OFFSET_INDEX1 = 8, OFFSET_INDEX2 = 12,
                OFFSET_RESERVED = 16, OFFSET_FIELD = 32, OFFSET_DIRECTION = 36, OFFSET_DATA_OFFSET = 40,
                OFFSET_DATA_LENGTH = 44, OFFSET_STATUS = 48;
// As the field number, this selects the whole record of the group instead of one word of it.
constexpr std::uint32_t WHOLE_RECORD = 0xFFFFFFFF;
constexpr std::uint32_t DIRECTION_GET = 0, DIRECTION_SET = 1;

// A decoded copy of the block, which stays valid after the output buffer has been overwritten.
struct Params {
    DWORD offset = 0; // of the parameters in the buffers
    std::uint32_t length = 0, group = 0, index1 = 0, index2 = 0, field = 0, direction = 0, dataOffset = 0,
                  dataLength = 0, status = 0;
    std::uint32_t reserved[4] = {};
};

// Where the parameters start, for the requests this interface serves.
std::optional<DWORD> paramsOffsetOf(const IoRequest& request) {
    if (request.ioControlCode == RaidConfigDriver::CONTROL_CODE) {
        return 0;
    }
    if (SrbFrame::IsFramed(request)) {
        SrbFrame::Header header = SrbFrame::Read(request);
        if (header.signature == SIGNATURE && header.controlCode == RaidConfigDriver::CONTROL_CODE) {
            return SrbFrame::HEADER_SIZE;
        }
    }
    return std::nullopt;
}

// Must hold before readParams, which reads all 52 bytes without checking the size itself.
bool holdsParams(const IoRequest& request, DWORD offset) {
    return request.input != nullptr && request.inputSize >= offset + PARAMS_SIZE;
}

Params readParams(const IoRequest& request, DWORD offset) {
    auto in = [&](DWORD field) { return SrbFrame::In32(request, offset + field); };
    Params params;
    params.offset = offset;
    params.length = in(OFFSET_LENGTH);
    params.group = in(OFFSET_GROUP);
    params.index1 = in(OFFSET_INDEX1);
    params.index2 = in(OFFSET_INDEX2);
    for (unsigned i = 0; i < 4; ++i) {
        params.reserved[i] = in(OFFSET_RESERVED + 4 * i);
    }
    params.field = in(OFFSET_FIELD);
    params.direction = in(OFFSET_DIRECTION);
    params.dataOffset = in(OFFSET_DATA_OFFSET);
    params.dataLength = in(OFFSET_DATA_LENGTH);
    params.status = in(OFFSET_STATUS);
    return params;
}

// Runs on unvalidated parameters, so a direction other than set is named a get. A whole-record
// read of group 3 gives "raid.get.group3"; a write of field 5 gives "raid.set.field5", without its
// group.
std::string kindOf(const Params& params) {
    std::string kind = params.direction == DIRECTION_SET ? "raid.set." : "raid.get.";
    if (params.field == WHOLE_RECORD) {
        return kind + "group" + std::to_string(params.group);
    }
    return kind + "field" + std::to_string(params.field);
}

// Returns the first broken rule as text, or an empty string if the block is well formed. Handle
// relies on these checks for its buffer arithmetic.
std::string paramsProblem(const IoRequest& request, const Params& params) {
    using SrbFrame::Mismatch;
    if (params.length != PARAMS_SIZE) {
        return Mismatch("GET_SET_RAID_PARAMS.Length", params.length, PARAMS_SIZE);
    }
    for (unsigned i = 0; i < 4; ++i) {
        if (params.reserved[i] != 0) {
            return Mismatch("GET_SET_RAID_PARAMS reserved word", params.reserved[i], 0);
        }
    }
    if (params.direction != DIRECTION_GET && params.direction != DIRECTION_SET) {
        return Mismatch("GET_SET_RAID_PARAMS.Direction", params.direction, DIRECTION_SET);
    }
    // Records kept once per controller have no ordinal; only array members have a second index.
    bool singleRecord = params.group == RaidGroups::CONTROLLER || params.group == RaidGroups::NEW_VOLUME ||
                        params.group == RaidGroups::REFRESH_PARTITIONS;
    if (singleRecord && params.index1 != 0) {
        return Mismatch("GET_SET_RAID_PARAMS.Index1", params.index1, 0);
    }
    if (params.group != RaidGroups::ARRAY_MEMBER && params.index2 != 0) {
        return Mismatch("GET_SET_RAID_PARAMS.Index2", params.index2, 0);
    }
    // The data must follow the block directly; Handle takes it from there and never uses the
    // received offset.
    if (params.dataOffset != PARAMS_SIZE) {
        return Mismatch("GET_SET_RAID_PARAMS.DataOffset", params.dataOffset, PARAMS_SIZE);
    }
    if (params.status != 0) {
        return Mismatch("GET_SET_RAID_PARAMS.Status", params.status, 0);
    }
    // A get with no data passes here and is answered with an error status by Handle.
    if (params.direction == DIRECTION_SET && params.dataLength == 0) {
        return "a set request without data";
    }
    // Summed in 64 bits because the caller chooses dataLength: 0xFFFFFFE0 + 52 would wrap to 20 in
    // 32 bits and pass the size check. Gets are held to it too, since their reply needs the same
    // room in an output of equal size.
    std::uint64_t end = static_cast<std::uint64_t>(params.offset) + PARAMS_SIZE + params.dataLength;
    if (end > request.inputSize) {
        return Mismatch("input size", request.inputSize, static_cast<std::uint32_t>(end));
    }
    return std::string();
}

} // namespace

RaidConfigDriver::RaidConfigDriver(std::shared_ptr<RaidConfigStore> store,
                                   std::shared_ptr<const SimController> controller)
    : store_(std::move(store)), controller_(std::move(controller)) {}

// Only a block that is cut short counts as malformed here; wrong values inside a complete block
// surface in Handle.
std::string RaidConfigDriver::Classify(const IoRequest& request) const {
    std::optional<DWORD> offset = paramsOffsetOf(request);
    if (!offset) {
        return std::string();
    }
    if (!holdsParams(request, *offset)) {
        return RaidConfigKinds::MALFORMED;
    }
    return kindOf(readParams(request, *offset));
}

IoReply RaidConfigDriver::Handle(const IoRequest& request) {
    std::optional<DWORD> offset = paramsOffsetOf(request);
    if (!offset) {
        return Violation("not a RAID configuration request", ERROR_INVALID_FUNCTION);
    }
    // The direct form has its parameters at offset 0, so any other offset means a frame.
    bool framed = *offset != 0;
    // Comes before the frame checks, so a legacy controller refuses even a faulty frame with a
    // plain error and not a violation. Without a controller, frames are accepted.
    if (framed && controller_ != nullptr && controller_->generation == DriverGeneration::Legacy) {
        // An older driver knows only the direct form.
        IoReply refused;
        refused.succeeded = false;
        refused.lastError = ERROR_INVALID_PARAMETER;
        return refused;
    }
    if (framed) {
        std::string problem =
            SrbFrame::Check(request, SIGNATURE, CONTROL_CODE, request.inputSize - SrbFrame::HEADER_SIZE);
        if (!problem.empty()) {
            return Violation(problem, ERROR_INVALID_FUNCTION);
        }
        std::uint32_t returnCode = SrbFrame::In32(request, SrbFrame::OFFSET_RETURN_CODE);
        if (returnCode != 0) {
            return Violation(SrbFrame::Mismatch("SRB_IO_CONTROL.ReturnCode", returnCode, 0),
                             ERROR_INVALID_FUNCTION);
        }
    }
    if (!holdsParams(request, *offset)) {
        return Violation(SrbFrame::Mismatch("input size", request.inputSize, *offset + PARAMS_SIZE),
                         ERROR_INVALID_FUNCTION);
    }
    // Equal sizes let the input bound checked in paramsProblem cover the writes to the output as
    // well.
    if (request.output == nullptr || request.outputSize != request.inputSize) {
        return Violation(SrbFrame::Mismatch("output size", request.outputSize, request.inputSize),
                         ERROR_INVALID_FUNCTION);
    }
    Params params = readParams(request, *offset);
    std::string problem = paramsProblem(request, params);
    if (!problem.empty()) {
        return Violation(problem, ERROR_INVALID_FUNCTION);
    }

    // Input and output may be one buffer: take the data before the reply is written.
    DWORD dataStart = params.offset + PARAMS_SIZE;
    std::vector<std::uint8_t> data(request.input + dataStart, request.input + dataStart + params.dataLength);
    // Stays zero for sets and for failed gets, so their replies carry dataLength zero bytes.
    std::vector<std::uint8_t> reply(params.dataLength, 0);
    std::uint32_t status = RaidStatus::OK;
    RaidConfigStore& store = *store_;
    if (params.direction == DIRECTION_GET && params.field == WHOLE_RECORD) {
        std::uint32_t bytes = store.RecordBytes(params.group);
        RecordWords record;
        if (bytes == 0) {
            status = RaidStatus::INVALID_GROUP;
        } else if (params.dataLength != bytes) {
            status = RaidStatus::INVALID_PARAMETER;
        } else {
            status = store.ReadRecord(params.group, params.index1, params.index2, record);
        }
        // Unpacks the words in little-endian order: byte 6 is bits 16 to 23 of word 1.
        for (std::size_t i = 0; status == RaidStatus::OK && i < reply.size(); ++i) {
            reply[i] = static_cast<std::uint8_t>(record[i / 4] >> (8 * (i % 4)));
        }
    } else if (params.direction == DIRECTION_GET) {
        std::uint32_t value = 0;
        status = params.dataLength != 4 ? RaidStatus::INVALID_PARAMETER
                                        : store.ReadField(params.group, params.index1, params.field, value);
        if (status == RaidStatus::OK) {
            Platform::WriteLe32(reply.data(), value);
        }
    } else if (params.field == WHOLE_RECORD) {
        // New-volume is the one group that can be written whole. Others are refused, with the
        // status telling an unknown group from a known one.
        if (params.group == RaidGroups::NEW_VOLUME) {
            status = store.WriteNewVolume(data);
        } else {
            status = store.RecordBytes(params.group) == 0 ? RaidStatus::INVALID_GROUP
                                                          : RaidStatus::INVALID_REQUEST;
        }
    } else {
        status = store.WriteField(params.group, params.index1, params.field, data);
    }

    if (framed) {
        SrbFrame::WriteReply(request, 0, request.inputSize - SrbFrame::HEADER_SIZE);
    } else {
        std::memset(request.output, 0, request.outputSize);
    }
    std::uint8_t* out = request.output + params.offset;
    Platform::WriteLe32(out + OFFSET_LENGTH, PARAMS_SIZE);
    Platform::WriteLe32(out + OFFSET_GROUP, params.group);
    Platform::WriteLe32(out + OFFSET_INDEX1, params.index1);
    Platform::WriteLe32(out + OFFSET_INDEX2, params.index2);
    Platform::WriteLe32(out + OFFSET_FIELD, params.field);
    Platform::WriteLe32(out + OFFSET_DIRECTION, params.direction);
    Platform::WriteLe32(out + OFFSET_DATA_OFFSET, PARAMS_SIZE);
    Platform::WriteLe32(out + OFFSET_DATA_LENGTH, params.dataLength);
    // A refusal by the store is reported here, while the request itself completes normally.
    Platform::WriteLe32(out + OFFSET_STATUS, status);
    if (!reply.empty()) {
        std::memcpy(out + PARAMS_SIZE, reply.data(), reply.size());
    }
    IoReply done;
    // Counts header, block and data, which may be less than the buffer: a framed read of one field
    // returns 28 + 52 + 4 = 84 bytes.
    done.bytesReturned = dataStart + params.dataLength;
    return done;
}

// The device and the caller share the driver; the store is created here and handed to it.
std::shared_ptr<RaidConfigDriver> AddRaidConfiguration(ControllerDevice& device,
                                                       std::shared_ptr<const SimController> controller,
                                                       RaidConfigStore::Options options) {
    auto driver = std::make_shared<RaidConfigDriver>(std::make_shared<RaidConfigStore>(options, controller),
                                                     controller);
    device.AddHandler(driver);
    return driver;
}

namespace Faults {
namespace {

// Changes a word of the reply's parameters, found in the form the reply has: a
// framed reply starts with HeaderLength 28, a direct one with Length 52.
Fault patchParams(const std::string& kind, unsigned call, DWORD field, std::uint32_t value) {
    Fault fault;
    fault.kind = kind;
    fault.call = call;
    // Captures by value, because the function runs after patchParams has returned.
    fault.alterReply = [field, value](std::uint8_t* output, DWORD size, IoReply&) {
        if (output == nullptr || size < 4) {
            return;
        }
        DWORD offset = Platform::ReadLe32(output) == SrbFrame::HEADER_SIZE ? SrbFrame::HEADER_SIZE : 0;
        // A reply too short to hold the word is left unchanged.
        if (offset + field + 4 <= size) {
            Platform::WriteLe32(output + offset + field, value);
        }
    };
    return fault;
}

} // namespace

Fault RaidStatusWord(const std::string& kind, std::uint32_t status, unsigned call) {
    return patchParams(kind, call, OFFSET_STATUS, status);
}

// In a direct reply this overwrites the very word that tells the two forms apart; patchParams
// reads it before writing.
Fault RaidParamsLength(const std::string& kind, std::uint32_t value, unsigned call) {
    return patchParams(kind, call, OFFSET_LENGTH, value);
}

} // namespace Faults

} // namespace Sim

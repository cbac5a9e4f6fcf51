#include "MiniportDriver.h"

#include "SrbFrame.h"

#include <cstdio>
#include <cstring>

namespace Sim {
namespace {

using namespace SrbFrame;
namespace Kinds = MiniportKinds;
namespace Codes = MiniportReturnCodes;

constexpr char SIGNATURE_MINIPORT[] = "QuarnATA";
constexpr char SIGNATURE_RAID[] = "VyreRdpt";

constexpr std::uint32_t CC_CAPABILITIES = 0x80000A00;
constexpr std::uint32_t CC_IDENTIFY = 0x80000A01;
constexpr std::uint32_t CC_PCI = 0x80000A02;
constexpr std::uint32_t CC_PORT_MAP = 0x80000A04;
constexpr std::uint32_t CC_UNLOCK = 0x80000A08;
constexpr std::uint32_t CC_RAID_VERSION = 0xC3512018;
constexpr std::uint32_t CC_NVME_LINK = 0xC351201C;

// GET_SET_CAPABILITIES header after the frame.
constexpr DWORD CAPABILITIES_HEADER = 24;
// Offset of the sub-function's data, and also the smallest input from which the whole header can
// be read.
constexpr DWORD CAPABILITIES_DATA = HEADER_SIZE + CAPABILITIES_HEADER;

constexpr DWORD VER_BUF_HEAD = 8;
constexpr DWORD VER_BUF_BODY = 38;

struct SubFunction {
    std::uint32_t number;
    std::uint32_t dataSize;
    const char* kind;
};
// The data size sets the expected frame length and buffer size, so it must agree with what
// capabilities writes: sub-function 200 has 6 bytes for its three 16-bit speeds.
constexpr SubFunction subFunctions[] = {
    {100, 20, Kinds::AHCI_INFO},
    {200, 6, Kinds::SPEED},
    {204, 4, Kinds::PORT_CAPABILITIES},
};

// The result points into the static table and stays valid. Null means an unknown number, which
// Classify files under the general kind and capabilities reports as a violation.
const SubFunction* subFunctionOf(std::uint32_t number) {
    for (const SubFunction& known : subFunctions) {
        if (known.number == number) {
            return &known;
        }
    }
    return nullptr;
}

IoReply replied(DWORD bytes) {
    IoReply reply;
    reply.bytesReturned = bytes;
    return reply;
}

// The call itself fails with a last error and returns no frame, unlike a NO_DEVICE reply, where
// the call succeeds.
IoReply refused(DWORD lastError) {
    IoReply reply;
    reply.succeeded = false;
    reply.lastError = lastError;
    return reply;
}

// A port parameter: the port number in bits 16-23 and nothing else.
bool portParameter(std::uint32_t parameter, std::size_t* port) {
    *port = (parameter >> 16) & 0xFF;
    // 0x00030000 is port 3, while 0x00030001 is refused. The port is stored in both cases, so
    // callers must test the result before using it.
    return (parameter & 0xFF00FFFF) == 0;
}

// A disk's address word: port in bits 16-23, target in bits 8-15.
bool addressWord(std::uint32_t parameter, std::size_t* port, std::uint32_t* target) {
    *port = (parameter >> 16) & 0xFF;
    *target = (parameter >> 8) & 0xFF;
    // 0x00020100 is port 2, target 1; a bit in the top or bottom byte makes the word invalid.
    return (parameter & 0xFF0000FF) == 0;
}

// Each request travels in an input and an output buffer of its own fixed size.
std::string sizeProblem(const IoRequest& request, DWORD size) {
    if (request.inputSize == size && request.outputSize == size) {
        // An empty text means that the sizes are right, which lets the handlers chain this after
        // Check.
        return std::string();
    }
    char text[128];
    std::snprintf(text, sizeof text, "buffer sizes are %u in and %u out, expected %u each",
                  static_cast<unsigned>(request.inputSize), static_cast<unsigned>(request.outputSize),
                  static_cast<unsigned>(size));
    return text;
}

// Does no bounds check, so callers run it only after they have established that the input holds
// offset + size bytes.
bool zeroBytes(const IoRequest& request, DWORD offset, DWORD size) {
    for (DWORD index = 0; index < size; ++index) {
        if (request.input[offset + index] != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// The model is shared, so a change made to it by another holder shows in the next answer.
MiniportDriver::MiniportDriver(std::shared_ptr<SimController> model) : model_(std::move(model)) {}

// An empty result means that the request is not one of this driver's. A kind added here also needs
// a row in Handle's table, or the request ends there as a violation.
std::string MiniportDriver::Classify(const IoRequest& request) const {
    if (request.ioControlCode == CC_RAID_VERSION) {
        return Kinds::RAID_VERSION;
    }
    if (!IsFramed(request)) {
        return std::string();
    }
    // Known by the control code alone: a wrong signature is reported by the
    // request's check, and an unlock is redacted whatever its signature.
    switch (Read(request).controlCode) {
    case CC_CAPABILITIES: {
        // The sub-function word cannot be read from a shorter input; the general kind still leads
        // to capabilities, which reports the size.
        if (request.inputSize < CAPABILITIES_DATA) {
            return Kinds::CAPABILITIES;
        }
        const SubFunction* known = subFunctionOf(In32(request, HEADER_SIZE + 8));
        return known != nullptr ? known->kind : Kinds::CAPABILITIES;
    }
    case CC_IDENTIFY:
        return Kinds::IDENTIFY;
    case CC_PCI:
        return Kinds::PCI;
    case CC_PORT_MAP:
        return Kinds::PORT_MAP;
    case CC_UNLOCK:
        return Kinds::UNLOCK;
    // The version code can also stand inside a frame that was sent under another I/O control code,
    // and both forms share one kind.
    case CC_RAID_VERSION:
        return Kinds::RAID_VERSION;
    case CC_NVME_LINK:
        return Kinds::NVME_LINK;
    default:
        return std::string();
    }
}

IoReply MiniportDriver::Handle(const IoRequest& request) {
    if (request.ioControlCode == CC_RAID_VERSION) {
        return directVersion(request);
    }
    using Server = IoReply (MiniportDriver::*)(const IoRequest&);
    static const std::pair<const char*, Server> servers[] = {
        {Kinds::AHCI_INFO, &MiniportDriver::capabilities},
        {Kinds::SPEED, &MiniportDriver::capabilities},
        {Kinds::PORT_CAPABILITIES, &MiniportDriver::capabilities},
        {Kinds::CAPABILITIES, &MiniportDriver::capabilities},
        {Kinds::IDENTIFY, &MiniportDriver::identify},
        {Kinds::PCI, &MiniportDriver::readPci},
        {Kinds::PORT_MAP, &MiniportDriver::portMap},
        {Kinds::UNLOCK, &MiniportDriver::unlock},
        {Kinds::RAID_VERSION, &MiniportDriver::framedVersion},
        {Kinds::NVME_LINK, &MiniportDriver::nvmeLink},
    };
    std::string kind = Classify(request);
    for (const auto& [served, server] : servers) {
        if (kind == served) {
            return (this->*server)(request);
        }
    }
    return Violation("not a miniport request", ERROR_INVALID_FUNCTION);
}

// Works on a copy, so the request still reaches the handler intact. For an unlock, the 32 bytes
// after the header are cleared, or as many as the input has: with 10 bytes after the header, 10
// are cleared. The master flag and status stay readable in the log.
std::vector<std::uint8_t> MiniportDriver::Redact(const IoRequest& request) const {
    std::vector<std::uint8_t> logged(request.input, request.input + request.inputSize);
    if (Classify(request) == Kinds::UNLOCK) {
        std::size_t end = logged.size() < HEADER_SIZE + 32 ? logged.size() : HEADER_SIZE + 32;
        for (std::size_t index = HEADER_SIZE; index < end; ++index) {
            logged[index] = 0;
        }
    }
    return logged;
}

IoReply MiniportDriver::capabilities(const IoRequest& request) {
    if (request.inputSize < CAPABILITIES_DATA) {
        return Violation(Mismatch("input size", request.inputSize, CAPABILITIES_DATA));
    }
    std::uint32_t subFunctionNumber = In32(request, HEADER_SIZE + 8);
    const SubFunction* subFunction = subFunctionOf(subFunctionNumber);
    if (subFunction == nullptr) {
        return Violation(Mismatch("GET_SET_CAPABILITIES sub-function", subFunctionNumber, 100));
    }
    const std::uint32_t expectedHeader[6] = {CAPABILITIES_DATA,     0, subFunction->number, CAPABILITIES_DATA,
                                             subFunction->dataSize, 0};
    static const char* const names[6] = {"GET_SET_CAPABILITIES word 0",       "GET_SET_CAPABILITIES word 1",
                                         "GET_SET_CAPABILITIES sub-function", "GET_SET_CAPABILITIES word 3",
                                         "GET_SET_CAPABILITIES data size",    "GET_SET_CAPABILITIES word 5"};
    for (DWORD word = 0; word < 6; ++word) {
        std::uint32_t value = In32(request, HEADER_SIZE + 4 * word);
        if (value != expectedHeader[word]) {
            return Violation(Mismatch(names[word], value, expectedHeader[word]));
        }
    }
    std::uint32_t currentLength = CAPABILITIES_HEADER + subFunction->dataSize;
    std::uint32_t length = Read(request).length;
    bool legacyForm = length == CAPABILITIES_HEADER;
    std::string wrong =
        Check(request, SIGNATURE_MINIPORT, CC_CAPABILITIES, legacyForm ? length : currentLength);
    if (wrong.empty()) {
        wrong = sizeProblem(request, CAPABILITIES_DATA + subFunction->dataSize);
    }
    if (wrong.empty() && !zeroBytes(request, CAPABILITIES_DATA, subFunction->dataSize)) {
        wrong = "GET_SET_CAPABILITIES data is not zero on input";
    }
    if (!wrong.empty()) {
        return Violation(wrong);
    }
    // The old generation knows only the legacy form.
    if (!legacyForm && model_->generation == DriverGeneration::Legacy) {
        return refused(ERROR_GEN_FAILURE);
    }
    std::uint32_t parameter = Read(request).returnCode;
    std::size_t port = 0;
    if (subFunction->number == 100) {
        if (parameter != 0) {
            return Violation(Mismatch("AHCI information request parameter", parameter, 0));
        }
    } else if (!portParameter(parameter, &port)) {
        return Violation(Mismatch("port request parameter", parameter, parameter & 0x00FF0000));
    }

    std::uint8_t header[CAPABILITIES_HEADER];
    std::memcpy(header, request.input + HEADER_SIZE, CAPABILITIES_HEADER);
    bool portKnown = port < model_->ports.size() && model_->ports[port].implemented;
    if (subFunction->number != 100 && !portKnown) {
        WriteReply(request, Codes::NO_DEVICE, length);
        return replied(HEADER_SIZE);
    }
    WriteReply(request, Codes::SUCCESS, length);
    std::memcpy(request.output + HEADER_SIZE, header, CAPABILITIES_HEADER);
    std::uint8_t* data = request.output + CAPABILITIES_DATA;
    switch (subFunction->number) {
    case 100: {
        auto info = model_->AhciInfo();
        std::memcpy(data, info.data(), info.size());
        break;
    }
    case 200: {
        const SataPort& target = model_->ports[port];
        Out16(request, CAPABILITIES_DATA + 0, target.currentSpeed);
        Out16(request, CAPABILITIES_DATA + 2, target.driverMaxSpeed);
        Out16(request, CAPABILITIES_DATA + 4, target.controllerMaxSpeed);
        break;
    }
    default:
        Out32(request, CAPABILITIES_DATA, model_->ports[port].capabilities);
        break;
    }
    return replied(CAPABILITIES_DATA + subFunction->dataSize);
}

IoReply MiniportDriver::identify(const IoRequest& request) {
    constexpr std::uint32_t length = 512;
    std::string wrong = Check(request, SIGNATURE_MINIPORT, CC_IDENTIFY, length);
    if (wrong.empty()) {
        wrong = sizeProblem(request, HEADER_SIZE + length);
    }
    // Must follow the size check, which guarantees that the 512 bytes exist.
    if (wrong.empty() && !zeroBytes(request, HEADER_SIZE, length)) {
        wrong = "GET_ID_DATA data is not zero on input";
    }
    if (!wrong.empty()) {
        return Violation(wrong);
    }
    std::size_t port = 0;
    std::uint32_t target = 0;
    std::uint32_t parameter = Read(request).returnCode;
    if (!addressWord(parameter, &port, &target)) {
        return Violation(Mismatch("identify address word", parameter, parameter & 0x00FFFF00));
    }
    // Disks answer at target 0 only; any other target gets NO_DEVICE, as an empty port does.
    SataDisk* disk = target == 0 ? model_->DiskOnPort(port) : nullptr;
    if (disk == nullptr) {
        WriteReply(request, Codes::NO_DEVICE, length);
        return replied(HEADER_SIZE + length);
    }
    WriteReply(request, Codes::SUCCESS, length);
    // The identify data must fit the 512 bytes checked above. It includes the security state that
    // unlock updates.
    std::memcpy(request.output + HEADER_SIZE, disk->identify.data(), disk->identify.size());
    return replied(HEADER_SIZE + length);
}

IoReply MiniportDriver::readPci(const IoRequest& request) {
    constexpr std::uint32_t length = 8;
    std::string wrong = Check(request, SIGNATURE_MINIPORT, CC_PCI, length);
    if (wrong.empty()) {
        wrong = sizeProblem(request, HEADER_SIZE + length);
    }
    if (!wrong.empty()) {
        return Violation(wrong);
    }
    std::uint32_t parameter = Read(request).returnCode;
    std::uint16_t offset = In16(request, HEADER_SIZE);
    std::uint16_t registerLength = In16(request, HEADER_SIZE + 2);
    std::uint32_t data = In32(request, HEADER_SIZE + 4);
    if (parameter != 0) {
        return Violation(Mismatch("PCI request parameter", parameter, 0));
    }
    if (registerLength != 2) {
        return Violation(Mismatch("READWRITE_PCI length", registerLength, 2));
    }
    // Leaves room for the two bytes read: in a 256-byte space offset 254 passes and 255 does not.
    if (offset > model_->pciConfig.size() - 2) {
        return Violation(Mismatch("READWRITE_PCI offset", offset, 0));
    }
    if (data != 0) {
        return Violation(Mismatch("READWRITE_PCI data", data, 0));
    }
    WriteReply(request, Codes::SUCCESS, length);
    Out16(request, HEADER_SIZE, offset);
    Out16(request, HEADER_SIZE + 2, registerLength);
    // The data field is 32 bits wide although a single 16-bit register is read.
    Out32(request, HEADER_SIZE + 4, model_->PciWord(offset));
    return replied(HEADER_SIZE + length);
}

IoReply MiniportDriver::portMap(const IoRequest& request) {
    constexpr std::uint32_t length = 4;
    std::string wrong = Check(request, SIGNATURE_MINIPORT, CC_PORT_MAP, length);
    if (wrong.empty()) {
        wrong = sizeProblem(request, HEADER_SIZE + length);
    }
    if (!wrong.empty()) {
        return Violation(wrong);
    }
    std::uint32_t parameter = Read(request).returnCode;
    std::size_t port = 0;
    if (!portParameter(parameter, &port)) {
        return Violation(Mismatch("port request parameter", parameter, parameter & 0x00FF0000));
    }
    if (In32(request, HEADER_SIZE) != 0) {
        return Violation(Mismatch("PORT_DEVICE_MAP data", In32(request, HEADER_SIZE), 0));
    }
    // A port that does not exist gets NO_DEVICE; an existing port without a disk succeeds and
    // reports 0 below.
    if (port >= model_->ports.size() || !model_->ports[port].implemented) {
        WriteReply(request, Codes::NO_DEVICE, length);
        return replied(HEADER_SIZE + length);
    }
    WriteReply(request, Codes::SUCCESS, length);
    // The answer is the first of the four data bytes.
    request.output[HEADER_SIZE] = model_->DiskOnPort(port) != nullptr ? 1 : 0;
    return replied(HEADER_SIZE + length);
}

IoReply MiniportDriver::unlock(const IoRequest& request) {
    constexpr std::uint32_t length = 40;
    constexpr DWORD offsetMaster = HEADER_SIZE + Password::SIZE;
    constexpr DWORD offsetStatus = offsetMaster + 4;
    std::string wrong = Check(request, SIGNATURE_MINIPORT, CC_UNLOCK, length);
    if (wrong.empty()) {
        wrong = sizeProblem(request, HEADER_SIZE + length);
    }
    if (!wrong.empty()) {
        return Violation(wrong);
    }
    std::size_t port = 0;
    std::uint32_t target = 0;
    std::uint32_t parameter = Read(request).returnCode;
    std::uint32_t master = In32(request, offsetMaster);
    // The host byte (bits 24-31) names the controller; this driver serves one and ignores it.
    if (!addressWord(parameter & 0x00FFFFFF, &port, &target)) {
        return Violation(Mismatch("unlock address word", parameter, parameter & 0xFFFFFF00));
    }
    if (master > 1) {
        return Violation(Mismatch("SECURITY_UNLOCK master flag", master, 1));
    }
    if (In32(request, offsetStatus) != 0) {
        return Violation(Mismatch("SECURITY_UNLOCK status", In32(request, offsetStatus), 0));
    }
    SataDisk* disk = target == 0 ? model_->DiskOnPort(port) : nullptr;
    std::uint32_t status = UNLOCK_DONE;
    if (disk != nullptr) {
        DiskSecurity& security = disk->security;
        const Password& expected = master != 0 ? security.masterPassword : security.userPassword;
        if (!security.locked) {
            status = UNLOCK_NOT_LOCKED;
        } else if (security.failedAttempts >= security.attemptLimit) {
            status = UNLOCK_ATTEMPTS_EXCEEDED;
        } else if (!expected.Empty() && expected.Matches(request.input + HEADER_SIZE)) {
            security.locked = false;
            security.failedAttempts = 0;
            AtaIdentify::SetSecurityState(disk->identify, true, false);
        } else {
            ++security.failedAttempts;
            status = security.failedAttempts >= security.attemptLimit ? UNLOCK_ATTEMPTS_EXCEEDED
                                                                      : UNLOCK_WRONG_PASSWORD;
        }
    }
    // The reply carries no password.
    WriteReply(request, disk != nullptr ? Codes::SUCCESS : Codes::NO_DEVICE, length);
    Out32(request, offsetMaster, master);
    Out32(request, offsetStatus, status);
    return replied(HEADER_SIZE + length);
}

// Writes the kind, the body length and the body at the offset, which is 0 for the direct form and
// the end of the frame for the framed one. It returns false for a kind other than 1 or 2; both
// callers have ruled that out and ignore the result.
bool MiniportDriver::writeVersion(const IoRequest& request, DWORD offset, std::uint32_t kind) {
    Out32(request, offset, kind);
    if (kind == 2) {
        Out32(request, offset + 4, VER_BUF_BODY);
        auto body = model_->driverVersion.Bytes();
        // The version bytes must not exceed VER_BUF_BODY, the room that the callers have checked.
        std::memcpy(request.output + offset + VER_BUF_HEAD, body.data(), body.size());
    } else if (kind == 1 && model_->optionRomVersion) {
        Out32(request, offset + 4, VER_BUF_BODY);
        auto body = model_->optionRomVersion->Bytes();
        std::memcpy(request.output + offset + VER_BUF_HEAD, body.data(), body.size());
    } else if (kind == 1) {
        // No option ROM: an empty record.
        Out32(request, offset + 4, 0);
    } else {
        return false;
    }
    return true;
}

// The record is 8 + 38 = 46 bytes, in the same layout as the direct form but behind a frame and
// with exact buffer sizes.
IoReply MiniportDriver::framedVersion(const IoRequest& request) {
    constexpr std::uint32_t length = VER_BUF_HEAD + VER_BUF_BODY;
    std::string wrong = Check(request, SIGNATURE_RAID, CC_RAID_VERSION, length);
    if (wrong.empty()) {
        wrong = sizeProblem(request, HEADER_SIZE + length);
    }
    if (!wrong.empty()) {
        return Violation(wrong);
    }
    std::uint32_t parameter = Read(request).returnCode;
    std::uint32_t kind = In32(request, HEADER_SIZE);
    std::uint32_t bufferLength = In32(request, HEADER_SIZE + 4);
    if (parameter != 0) {
        return Violation(Mismatch("version request parameter", parameter, 0));
    }
    if (bufferLength != VER_BUF_BODY) {
        return Violation(Mismatch("VER_BUF.BufLen", bufferLength, VER_BUF_BODY));
    }
    if (kind != 1 && kind != 2) {
        return Violation(Mismatch("VER_BUF version kind", kind, 2));
    }
    if (!zeroBytes(request, HEADER_SIZE + VER_BUF_HEAD, VER_BUF_BODY)) {
        return Violation("VER_BUF body is not zero on input");
    }
    // The old generation knows only the direct form.
    if (model_->generation == DriverGeneration::Legacy) {
        return refused(ERROR_INVALID_PARAMETER);
    }
    // This request reports success with a code of its own; nvmeLink, which has the same signature,
    // uses the ordinary one.
    WriteReply(request, Codes::RAID_SUCCESS, length);
    writeVersion(request, HEADER_SIZE, kind);
    return replied(HEADER_SIZE + length);
}

// There is no frame, so the record starts at byte 0 and errors can only be reported through the
// call itself. Buffers may be larger than the 46 bytes needed, and every driver generation answers
// this form.
IoReply MiniportDriver::directVersion(const IoRequest& request) {
    constexpr DWORD size = VER_BUF_HEAD + VER_BUF_BODY;
    if (request.input == nullptr || request.inputSize < size) {
        return Violation(Mismatch("input size", request.inputSize, size));
    }
    if (request.output == nullptr || request.outputSize < size) {
        return Violation(Mismatch("output size", request.outputSize, size));
    }
    std::uint32_t kind = In32(request, 0);
    std::uint32_t bufferLength = In32(request, 4);
    if (bufferLength != VER_BUF_BODY) {
        return Violation(Mismatch("VER_BUF.BufLen", bufferLength, VER_BUF_BODY));
    }
    if (kind != 1 && kind != 2) {
        return Violation(Mismatch("VER_BUF version kind", kind, 2));
    }
    // Covers the whole input, including what lies beyond the record. The subtraction cannot wrap,
    // as the input has at least 46 bytes.
    if (!zeroBytes(request, VER_BUF_HEAD, request.inputSize - VER_BUF_HEAD)) {
        return Violation("VER_BUF body is not zero on input");
    }
    // The kind has been read by now, so clearing the output loses nothing even if it is the input
    // buffer. It also leaves the body zero when there is no option ROM.
    std::memset(request.output, 0, request.outputSize);
    writeVersion(request, 0, kind);
    return replied(size);
}

IoReply MiniportDriver::nvmeLink(const IoRequest& request) {
    constexpr std::uint32_t length = 4;
    std::string wrong = Check(request, SIGNATURE_RAID, CC_NVME_LINK, length);
    if (wrong.empty()) {
        wrong = sizeProblem(request, HEADER_SIZE + length);
    }
    if (!wrong.empty()) {
        return Violation(wrong);
    }
    if (In32(request, HEADER_SIZE) != 0) {
        return Violation(Mismatch("link capabilities data", In32(request, HEADER_SIZE), 0));
    }
    // The parameter is passed on whole as a disk index, not split into port bits as in the other
    // requests. An index without a disk gets NO_DEVICE.
    SataDisk* disk = model_->NthDisk(Read(request).returnCode);
    WriteReply(request, disk != nullptr ? Codes::SUCCESS : Codes::NO_DEVICE, length);
    if (disk != nullptr) {
        Out32(request, HEADER_SIZE, disk->linkCapabilities);
    }
    return replied(HEADER_SIZE + length);
}

} // namespace Sim

#include "ManagementDriver.h"

#include "ByteScan.h"
#include "OtherThreadProbe.h"

#include "platform/ByteOrder.h"
#include "platform/Sync.h"
#include "platform/TextConversion.h"
#include "platform/ThreadState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace Sim {
namespace {

constexpr DWORD miniportControlCode = 0x4D008;
constexpr char signature[8] = {'V', 'Y', 'R', 'E', 'M', 'g', 'm', 't'};
// Payload starts here: the seven header words and signature fields end at 28, followed by a word
// at 28 that must be 0.
constexpr DWORD frameSize = 32;
// 32 bytes of frame, one scope byte at 32 and a 16-byte identifier at 33 to 48.
constexpr DWORD scopedSize = 49;
// List replies put a 16-bit count at 32, so the first entry begins two bytes later.
constexpr DWORD entriesOffset = 34;
constexpr DWORD guidSize = 16;

enum class SizeRule {
    Fixed,       // exactly base
    PlusGuids,   // base + 16 n
    PlusEntries, // base + 335 n, n at least 1
    CallerSized, // at least the frame
};

// One row per control code. The rule and base drive sizeFits, so later code may read payload
// offsets below base without checking the size again.
struct RequestType {
    DWORD code;
    const char* kind;
    SizeRule rule;
    DWORD base;
    // Identifier lists: the highest scope the request may carry (0: unscoped only).
    std::uint8_t highestScope = 0;
    // Makes Handle run scopeProblem on the request and route it to answerIdentifiers.
    bool identifiers = false;
};

// Lookup is by code, but the controller-info row must stay first because answerControllerInfo
// refers to it as requestTypes[0].
const RequestType requestTypes[] = {
    {0x44000, "management.controller-info", SizeRule::PlusEntries, 34},
    {0x44004, "management.controller-identifiers", SizeRule::PlusGuids, 49, 0, true},
    {0x44008, "management.controller-capabilities", SizeRule::Fixed, 73},
    {0x4400C, "management.drive-info", SizeRule::CallerSized, frameSize},
    {0x44010, "management.drive-identifiers", SizeRule::PlusGuids, 49, 3, true},
    {0x44014, "management.volume-info", SizeRule::CallerSized, frameSize},
    {0x44018, "management.volume-identifiers", SizeRule::PlusGuids, 49, 2, true},
    {0x4401C, "management.volume-migration-capabilities", SizeRule::Fixed, 48},
    {0x44020, "management.array-info", SizeRule::CallerSized, frameSize},
    {0x44024, "management.array-identifiers", SizeRule::PlusGuids, 49, 1, true},
    {0x48000, "management.create-volume", SizeRule::PlusGuids, 94},
    {0x48004, "management.mark-as-spare", SizeRule::Fixed, 48},
    {0x48008, "management.unmark-spare", SizeRule::Fixed, 48},
    {0x4800C, "management.clear-drive-metadata", SizeRule::Fixed, 48},
    {0x48010, "management.mark-drive-as-normal", SizeRule::Fixed, 48},
    {0x48014, "management.set-drive-write-cache", SizeRule::Fixed, 49},
    {0x48018, "management.reset-smart-event", SizeRule::Fixed, 48},
    {0x4801C, "management.activate-drive-led", SizeRule::Fixed, 48},
    {0x48020, "management.remove-drive", SizeRule::Fixed, 48},
    {0x48024, "management.mark-volume-as-normal", SizeRule::Fixed, 48},
    {0x48028, "management.delete-volume", SizeRule::Fixed, 48},
    {0x4802C, "management.rebuild-volume", SizeRule::PlusGuids, 53},
    {0x48030, "management.expand-volume", SizeRule::Fixed, 56},
    {0x48034, "management.change-raid-level", SizeRule::PlusGuids, 53},
    {0x48038, "management.rename-volume", SizeRule::Fixed, 64},
    {0x4803C, "management.verify-volume", SizeRule::Fixed, 49},
    {0x48040, "management.cancel-volume-verification", SizeRule::Fixed, 48},
    {0x48044, "management.initialize-volume", SizeRule::Fixed, 48},
    {0x48048, "management.add-drives-to-array", SizeRule::PlusGuids, 50},
    {0x4804C, "management.set-volume-cache-policy", SizeRule::Fixed, 49},
    {0x48050, "management.set-volume-rwh-policy", SizeRule::Fixed, 65},
    {0x48054, "management.set-array-cache-policy", SizeRule::Fixed, 49},
    {0x48058, "management.set-controller-rohi-policy", SizeRule::Fixed, 49},
    {0x4805C, "management.set-controller-read-patrol-policy", SizeRule::Fixed, 49},
};

bool isManagementFrame(const IoRequest& request) {
    return request.ioControlCode == miniportControlCode && request.input != nullptr &&
           request.inputSize >= 12 && std::memcmp(request.input + 4, signature, sizeof signature) == 0;
}

// Finds the table row for the code at bytes 16 to 19. Returns null both for an unlisted code and
// for a frame too short to hold one.
const RequestType* typeOf(const IoRequest& request) {
    if (request.inputSize < 20) {
        return nullptr;
    }
    DWORD code = Platform::ReadLe32(request.input + 16);
    for (const RequestType& type : requestTypes) {
        if (type.code == code) {
            return &type;
        }
    }
    return nullptr;
}

std::string hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// Compares before subtracting, since the sizes are unsigned and a smaller size would wrap. With
// base 94 and PlusGuids, 94, 110 and 126 bytes fit and 100 does not; with base 34 and PlusEntries,
// 34 is refused while 369 and 704 fit.
bool sizeFits(const RequestType& type, DWORD size) {
    switch (type.rule) {
    case SizeRule::Fixed:
        return size == type.base;
    case SizeRule::PlusGuids:
        return size >= type.base && (size - type.base) % guidSize == 0;
    case SizeRule::PlusEntries:
        return size > type.base && (size - type.base) % 335 == 0;
    case SizeRule::CallerSized:
        return size >= type.base;
    }
    return false;
}

// What is wrong with the frame of a classified request; empty when it is sound.
std::string frameProblem(const IoRequest& request, const RequestType& type) {
    const std::uint8_t* frame = request.input;
    DWORD size = request.inputSize;
    // Replies are written at offsets checked against the input size, so the output must exist and
    // be exactly as large.
    if (request.output == nullptr || request.outputSize != size) {
        return "input and output sizes differ";
    }
    // Must come before the reads up to byte 31, because typeOf has only established that 20 bytes
    // are present.
    if (size < frameSize) {
        return "frame shorter than 32 bytes";
    }
    if (Platform::ReadLe32(frame) != 28) {
        return "header length is not 28";
    }
    if (Platform::ReadLe32(frame + 12) != 30000) {
        return "time-out is not 30000";
    }
    if (Platform::ReadLe32(frame + 20) != 0) {
        return "return code is not 0 when sent";
    }
    // The length field counts what follows the 28-byte header, including the word at 28: a 49-byte
    // request carries 21.
    if (Platform::ReadLe32(frame + 24) != size - 28) {
        return "length is not the size minus 28";
    }
    if (Platform::ReadLe32(frame + 28) != 0) {
        return "the word at 28 is not 0";
    }
    if (!sizeFits(type, size)) {
        return "size " + std::to_string(size) + " does not fit request " + hex(type.code);
    }
    return {};
}

// Identifier requests: the scope byte and identifier of a scoped form, or an
// all-zero payload for the whole-device list.
std::string scopeProblem(const IoRequest& request, const RequestType& type) {
    const std::uint8_t* frame = request.input;
    std::uint8_t scope = frame[32];
    bool idZero = true;
    for (DWORD i = 33; i < scopedSize; ++i) {
        idZero = idZero && frame[i] == 0;
    }
    if (scope == 0) {
        if (auto at = FirstNonzeroByte(frame, frameSize, request.inputSize)) {
            return "unscoped identifier request with a nonzero payload byte at " + std::to_string(*at);
        }
        return {};
    }
    if ((scope & 0xF8) != 0 || scope > type.highestScope) {
        return "scope byte " + std::to_string(scope) + " not valid for " + type.kind;
    }
    if (request.inputSize != scopedSize) {
        return "scoped identifier request of " + std::to_string(request.inputSize) + " bytes";
    }
    if (idZero) {
        return "scoped identifier request with a null identifier";
    }
    return {};
}

// The size of the single-object form of an information request: one controller
// (369), one drive (216), one volume (143), one array (102); 0 when the scope
// leaves the size to the caller.
DWORD singleObjectSize(DWORD code, std::uint8_t scope) {
    switch (code) {
    case 0x44000:
        return scope == 1 ? 369 : 0;
    case 0x4400C:
        return scope == 4 ? 216 : 0;
    case 0x44014:
        return scope == 3 ? 143 : 0;
    case 0x44020:
        return scope == 2 ? 102 : 0;
    default:
        return 0;
    }
}

// Information requests: an unscoped form with an all-zero payload, or a scope
// the request knows with a non-null identifier at 33.
std::string infoScopeProblem(const IoRequest& request, const RequestType& type, unsigned allowedScopes) {
    const std::uint8_t* frame = request.input;
    std::uint8_t scope = request.inputSize > frameSize ? frame[32] : 0;
    if (scope == 0) {
        if (auto at = FirstNonzeroByte(frame, frameSize, request.inputSize)) {
            return std::string("unscoped ") + type.kind + " with a nonzero payload byte at " +
                   std::to_string(*at);
        }
        return {};
    }
    if ((scope & 0xF8) != 0 || (allowedScopes & (1u << scope)) == 0) {
        return "scope byte " + std::to_string(scope) + " not valid for " + type.kind;
    }
    if (request.inputSize < scopedSize) {
        return std::string("scoped ") + type.kind + " shorter than 49 bytes";
    }
    if (DWORD single = singleObjectSize(type.code, scope); single != 0 && request.inputSize != single) {
        return std::string("single-object ") + type.kind + " of " + std::to_string(request.inputSize) +
               " bytes, not " + std::to_string(single);
    }
    bool idZero = true;
    for (DWORD i = 33; i < scopedSize; ++i) {
        idZero = idZero && frame[i] == 0;
    }
    if (idZero) {
        return std::string("scoped ") + type.kind + " with a null identifier";
    }
    if (auto at = FirstNonzeroByte(frame, scopedSize, request.inputSize)) {
        return std::string("scoped ") + type.kind + " with a nonzero payload byte at " + std::to_string(*at);
    }
    return {};
}

// The calling thread must hold the device's named mutex: a recursive
// acquisition by it succeeds (and is undone), while another thread must not
// get the mutex.
// The name of the device's mutex, made once per device path.
const Platform::WideString& mutexNameOf(const std::string& path) {
    static std::mutex lock;
    static std::map<std::string, Platform::WideString> names;
    std::lock_guard<std::mutex> guard(lock);
    auto found = names.find(path);
    if (found == names.end()) {
        std::string name = "Global\\QuarnVYRE_";
        for (char c : path) {
            name.push_back(c == '\\' ? '_' : c);
        }
        found = names.emplace(path, Platform::NarrowToWide(name)).first;
    }
    return found->second;
}

std::string mutexProblem(const std::string& path) {
    DWORD savedError = Platform::GetLastError();
    const Platform::WideString& wideName = mutexNameOf(path);
    HANDLE mutex = Platform::CreateMutexW(nullptr, FALSE, wideName.c_str());
    std::string problem;
    if (mutex == nullptr) {
        problem = "the device's mutex " + Platform::WideToNarrow(wideName) + " cannot be opened";
    } else {
        if (Platform::GetLastError() != ERROR_ALREADY_EXISTS) {
            problem = "the device's mutex " + Platform::WideToNarrow(wideName) + " does not exist";
        } else if (DWORD mine = Platform::WaitForSingleObject(mutex, 0); mine != WAIT_OBJECT_0) {
            if (mine == WAIT_ABANDONED) {
                Platform::ReleaseMutex(mutex);
            }
            problem = "the calling thread does not hold the device's mutex";
        } else {
            Platform::ReleaseMutex(mutex);
            // Still held by the caller: the platform's owner query where it has
            // one, else another thread must fail to take it.
            std::optional<DWORD> owner = Platform::MutexOwner(mutex);
            bool held = owner ? *owner == Platform::GetCurrentThreadId()
                              : ProbeMutexFromOtherThread(mutex) == WAIT_TIMEOUT;
            if (!held) {
                problem = "the device's mutex is not held";
            }
        }
        Platform::CloseHandle(mutex);
    }
    Platform::SetLastError(savedError);
    return problem;
}

} // namespace

// Puts the number in the first four bytes, low byte first, so different numbers give different
// identifiers. The two fixed bytes keep the result non-null even for number 0, which matters
// because null identifiers are refused in requests.
ManagementGuid MakeManagementGuid(std::uint32_t number) {
    ManagementGuid guid{};
    Platform::WriteLe32(guid.data(), number);
    guid[10] = 0x5A;
    guid[15] = 0xC3;
    return guid;
}

// The device refers to its controller by index 0 in a driver model of its own.
ManagementDeviceModel SingleControllerDevice(ManagementController controller) {
    auto driver = std::make_shared<ManagementDriverModel>();
    driver->controllers.push_back(std::move(controller));
    return {driver, 0};
}

// Makes one device per controller, in the same order, and all of them point at one driver model. A
// change to that model or to its counters is therefore seen through each device; an empty list
// gives no devices.
std::vector<ManagementDeviceModel> MultiControllerDevices(std::vector<ManagementController> controllers) {
    auto driver = std::make_shared<ManagementDriverModel>();
    driver->multiController = true;
    driver->controllers = std::move(controllers);
    std::vector<ManagementDeviceModel> devices;
    // Reads the size from the driver model because the parameter has been moved from.
    for (std::size_t i = 0; i < driver->controllers.size(); ++i) {
        devices.push_back({driver, i});
    }
    return devices;
}

ManagementDriver::ManagementDriver(ManagementDeviceModel model) : model_(std::move(model)) {}

// An empty string means the request is not a management frame. A frame with an unlisted or missing
// code still gets a kind, and Handle turns it into a violation.
std::string ManagementDriver::Classify(const IoRequest& request) const {
    if (!isManagementFrame(request)) {
        return {};
    }
    const RequestType* type = typeOf(request);
    return type != nullptr ? type->kind : "management.unknown";
}

IoReply ManagementDriver::Handle(const IoRequest& request) {
    const RequestType* type = typeOf(request);
    if (type == nullptr) {
        return Violation("unknown management control code", ERROR_INVALID_FUNCTION);
    }
    std::string problem = frameProblem(request, *type);
    if (problem.empty() && type->identifiers) {
        problem = scopeProblem(request, *type);
    }
    if (problem.empty()) {
        problem = mutexProblem(request.path);
    }
    if (!problem.empty()) {
        return Violation(problem);
    }
    if (type->identifiers) {
        return answerIdentifiers(request, type->kind);
    }
    if (type->kind == ManagementKind::ControllerInfo) {
        return answerControllerInfo(request);
    }
    if (type->kind == ManagementKind::ControllerCapabilities) {
        return answerCapabilities(request);
    }
    if (type->kind == ManagementKind::DriveInfo) {
        return answerDriveInfo(request);
    }
    if (type->kind == ManagementKind::ArrayInfo || type->kind == ManagementKind::VolumeInfo ||
        type->code == 0x4401C) {
        return answerObjectInfo(request, type->kind);
    }
    if ((type->code & 0x48000) == 0x48000) {
        return answerChange(request, type->kind);
    }
    return Violation(std::string("request ") + type->kind + " is not modelled", ERROR_INVALID_FUNCTION);
}

IoReply ManagementDriver::answerIdentifiers(const IoRequest& request, const std::string& kind) {
    // The model may have no driver or an index beyond its controllers. This is reported as a
    // failed call, not as a status in the frame.
    if (model_.driver == nullptr || model_.controller >= model_.driver->controllers.size()) {
        return Violation("management device without a controller", ERROR_GEN_FAILURE);
    }
    const ManagementController& own = model_.driver->controllers[model_.controller];
    std::vector<ManagementGuid> identifiers;
    if (kind == ManagementKind::ControllerIdentifiers) {
        // In a multi-controller driver any device lists the controllers of the whole driver;
        // otherwise a device lists just its own.
        if (model_.driver->multiController) {
            for (const ManagementController& controller : model_.driver->controllers) {
                identifiers.push_back(controller.identifier);
            }
        } else {
            identifiers.push_back(own.identifier);
        }
    } else if (kind == ManagementKind::DriveIdentifiers) {
        for (const ManagementDrive& drive : own.Drives()) {
            identifiers.push_back(drive.identifier);
        }
    } else if (kind == ManagementKind::VolumeIdentifiers) {
        identifiers = own.volumes;
    } else {
        identifiers = own.arrays;
    }

    std::uint8_t* reply = request.output;
    auto count = static_cast<std::uint16_t>(identifiers.size());
    // An 81-byte request, 49 + 16 * 2, has room for (81 - 34) / 16 = 2 identifiers.
    DWORD room = (request.outputSize - entriesOffset) / guidSize;
    Platform::WriteLe16(reply + 32, count);
    // The count is already written, so a caller with too little room learns how many identifiers
    // there are and can ask again with a larger buffer. No identifier is copied in that case.
    if (count > room) {
        Platform::WriteLe32(reply + 20, 4);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(reply + entriesOffset + guidSize * i, identifiers[i].data(), guidSize);
        }
        Platform::WriteLe32(reply + 20, 0);
    }
    IoReply answer;
    // The full size is reported even when the status is 4; the caller has to look at the return
    // code in the frame.
    answer.bytesReturned = request.outputSize;
    return answer;
}

namespace {

constexpr DWORD controllerEntrySize = 335;
constexpr DWORD driveEntrySize = 167;
constexpr DWORD descriptorSize = 10;
// The capabilities frame of 73 bytes holds a count byte at 32 and then 4 * 10 bytes of descriptors
// from 33.
constexpr unsigned descriptorRoom = 4;

bool isNull(const std::uint8_t* bytes) {
    for (DWORD i = 0; i < guidSize; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

ManagementGuid guidAt(const std::uint8_t* bytes) {
    ManagementGuid guid{};
    std::memcpy(guid.data(), bytes, guidSize);
    return guid;
}

// Low half first: 1953525168 is stored as B0 6D 70 74 00 00 00 00.
void writeLe64(std::uint8_t* bytes, std::uint64_t value) {
    Platform::WriteLe32(bytes, static_cast<std::uint32_t>(value));
    Platform::WriteLe32(bytes + 4, static_cast<std::uint32_t>(value >> 32));
}

// Clears the whole entry first, so fields the model does not cover read as zero. The name may take
// up to 256 bytes from offset 16; a longer one is cut, and one of exactly 256 bytes has no
// terminating zero.
void writeControllerEntry(std::uint8_t* entry, const ManagementController& controller) {
    std::memset(entry, 0, controllerEntrySize);
    std::memcpy(entry, controller.identifier.data(), guidSize);
    std::memcpy(entry + 16, controller.name.data(), std::min<std::size_t>(controller.name.size(), 256));
    Platform::WriteLe16(entry + 274, controller.number);
    Platform::WriteLe16(entry + 296, controller.maxVolumesPerArray);
    entry[303] = controller.type;
}

// ATA-style: the serial number blank-padded to its 20 bytes.
void writeDriveEntry(std::uint8_t* entry, const ManagementDrive& drive) {
    std::memset(entry, 0, driveEntrySize);
    std::memcpy(entry, drive.identifier.data(), guidSize);
    // Blanks go in before the serial number, so a short one keeps them as padding and a longer one
    // is cut at 20 bytes without reaching the next field.
    std::memset(entry + 48, ' ', 20);
    std::memcpy(entry + 48, drive.serialNumber.data(), std::min<std::size_t>(drive.serialNumber.size(), 20));
    writeLe64(entry + 116, drive.capacityCount);
    Platform::WriteLe32(entry + 124, drive.capacityUnit);
    entry[135] = drive.kind;
    entry[136] = drive.port;
}

// Completes a reply whose payload, if any, is already in place. The status lives in the frame at
// 20, and the whole output counts as returned whatever that status is.
IoReply finish(const IoRequest& request, std::uint32_t status) {
    Platform::WriteLe32(request.output + 20, status);
    IoReply answer;
    answer.bytesReturned = request.outputSize;
    return answer;
}

// A list reply: the count at 32 and the entries from 34 when they all fit, else status 4.
template <typename Item, typename Writer>
IoReply listReply(const IoRequest& request, const std::vector<Item>& items, DWORD entrySize, Writer write) {
    auto count = static_cast<std::uint16_t>(items.size());
    DWORD room = (request.outputSize - entriesOffset) / entrySize;
    Platform::WriteLe16(request.output + 32, count);
    if (count > room) {
        return finish(request, ManagementStatus::BufferTooSmall);
    }
    for (std::size_t i = 0; i < count; ++i) {
        write(request.output + entriesOffset + entrySize * i, items[i]);
    }
    return finish(request, ManagementStatus::Ok);
}

std::string nonzeroAfter(const IoRequest& request, DWORD from) {
    if (auto at = FirstNonzeroByte(request.input, from, request.inputSize)) {
        return "nonzero byte at " + std::to_string(*at);
    }
    return {};
}

// The identifier list of a change request: count at countOffset, identifiers at
// listOffset, as many as the size holds beyond the fixed part.
std::string listProblem(const IoRequest& request, DWORD countOffset, DWORD listOffset, DWORD fixedSize) {
    DWORD room = (request.inputSize - fixedSize) / guidSize;
    DWORD count = Platform::ReadLe16(request.input + countOffset);
    if (count != room) {
        return "drive count " + std::to_string(count) + " does not match the size (" + std::to_string(room) +
               ")";
    }
    for (DWORD i = 0; i < count; ++i) {
        if (isNull(request.input + listOffset + guidSize * i)) {
            return "null drive identifier " + std::to_string(i);
        }
    }
    return {};
}

// What is wrong with the payload of a change request; empty when it is sound.
std::string changeProblem(const IoRequest& request, DWORD code) {
    const std::uint8_t* frame = request.input;
    // Creating a volume has no existing object to name, and its drive count sits at 32 instead.
    // The other change requests start with the identifier of the object they act on.
    if (code != 0x48000 && isNull(frame + 32)) {
        return "null object identifier at 32";
    }
    switch (code) {
    case 0x48000:
        return listProblem(request, 32, 94, 94);
    // Three bytes follow the list here: with n drives it ends at 50 + 16 n, which is the size
    // minus 3, and that tail must be zero.
    case 0x4802C: {
        std::string problem = listProblem(request, 48, 50, 53);
        return problem.empty() ? nonzeroAfter(request, request.inputSize - 3) : problem;
    }
    case 0x48034:
        return listProblem(request, 51, 53, 53);
    case 0x48048:
        return listProblem(request, 48, 50, 50);
    // These carry a single on/off bit, so byte 48 may only be 0x00 or 0x80.
    case 0x48014:
    case 0x48054:
    case 0x48058:
    case 0x4805C:
        return (frame[48] & 0x7F) != 0 ? "switch byte with bits 0 to 6 set" : std::string();
    // The policy is held in the upper four bits of byte 48; the lower four must be clear.
    case 0x4804C:
    case 0x48050:
        return (frame[48] & 0x0F) != 0 ? "policy byte with bits 0 to 3 set" : std::string();
    default:
        return {};
    }
}

} // namespace

// Derives a distinct, repeatable serial number from the first four identifier bytes:
// MakeManagementGuid(1) gives SIMD00000001. Those 12 characters and the terminator fit the buffer.
ManagementDrive::ManagementDrive(const ManagementGuid& id) : identifier(id) {
    char serial[24];
    std::snprintf(serial, sizeof serial, "SIMD%08X", static_cast<unsigned>(Platform::ReadLe32(id.data())));
    serialNumber = serial;
    capacityCount = 1953525168;
}

// Searches the controllers of the whole driver, not just this device's own. The pointer leads into
// the driver's vector and holds only while that vector is unchanged; null means no match.
const ManagementController* ManagementDriver::controllerWith(const ManagementGuid& identifier) const {
    if (model_.driver == nullptr) {
        return nullptr;
    }
    for (const ManagementController& controller : model_.driver->controllers) {
        if (controller.identifier == identifier) {
            return &controller;
        }
    }
    return nullptr;
}

IoReply ManagementDriver::answerControllerInfo(const IoRequest& request) {
    // Scope 1, a single controller, is the only scope accepted here.
    std::string problem = infoScopeProblem(request, requestTypes[0], 1u << 1);
    if (!problem.empty()) {
        return Violation(problem);
    }
    if (model_.driver == nullptr || model_.controller >= model_.driver->controllers.size()) {
        return Violation("management device without a controller", ERROR_GEN_FAILURE);
    }
    ManagementDriverModel& driver = *model_.driver;
    auto write = [](std::uint8_t* entry, const ManagementController& controller) {
        writeControllerEntry(entry, controller);
    };
    // A scoped query returns before the counters below, so it neither uses up a retry nor is
    // affected by the listing limits.
    if (request.input[32] != 0) {
        const ManagementController* controller = controllerWith(guidAt(request.input + 33));
        if (controller == nullptr) {
            return finish(request, ManagementStatus::NoSuchObject);
        }
        return listReply(request, std::vector<ManagementController>{*controller}, controllerEntrySize, write);
    }
    // The counter belongs to the driver, so calls through different devices add up. With
    // retryStatusCalls at 2, the first two unscoped calls get Retry and the third gets a list.
    if (++driver.controllerInfoCalls <= driver.retryStatusCalls) {
        return finish(request, ManagementStatus::Retry);
    }
    std::vector<ManagementController> listed;
    if (driver.multiController) {
        listed = driver.controllers;
    } else {
        listed.push_back(driver.controllers[model_.controller]);
    }
    // A call limit of 0 makes the cut permanent, and the counter then stays untouched. With three
    // controllers, listedControllers 1 and listedControllersCalls 2, the first two lists show one
    // controller and the third shows three. Calls answered with Retry are not counted.
    bool cut = driver.listedControllersCalls == 0 || ++driver.listedCalls <= driver.listedControllersCalls;
    if (cut && driver.listedControllers && listed.size() > *driver.listedControllers) {
        listed.resize(*driver.listedControllers);
    }
    // Without a forced count the reply is consistent: count and entries agree, or the status says
    // the buffer is too small.
    if (!driver.reportedCount) {
        return listReply(request, listed, controllerEntrySize, write);
    }
    // A count that disagrees with the entries: the entries that fit, status 0.
    DWORD room = (request.outputSize - entriesOffset) / controllerEntrySize;
    // Stops at the buffer's room as well as at the list's end, since no status 4 protects the
    // buffer on this path. Two controllers with reportedCount 5 give two entries and a count of 5.
    for (std::size_t i = 0; i < listed.size() && i < room; ++i) {
        writeControllerEntry(request.output + entriesOffset + controllerEntrySize * i, listed[i]);
    }
    Platform::WriteLe16(request.output + 32, *driver.reportedCount);
    return finish(request, ManagementStatus::Ok);
}

// Here the identifier sits directly at 32, with no scope byte before it, and the rest of the 73
// bytes must be zero when sent.
IoReply ManagementDriver::answerCapabilities(const IoRequest& request) {
    if (isNull(request.input + 32)) {
        return Violation("capabilities request with a null controller identifier");
    }
    if (std::string problem = nonzeroAfter(request, 48); !problem.empty()) {
        return Violation("capabilities request with a " + problem);
    }
    const ManagementController* controller = controllerWith(guidAt(request.input + 32));
    if (controller == nullptr) {
        return finish(request, ManagementStatus::NoSuchObject);
    }
    // The identifier has been used by now, so clearing the payload does no harm even if input and
    // output are the same buffer.
    std::memset(request.output + 32, 0, request.outputSize - 32);
    // Gives the model's full number of descriptors, while the loop below writes at most four. With
    // six values the byte says 6 and four descriptors follow.
    request.output[32] = static_cast<std::uint8_t>(controller->descriptorValues.size());
    for (std::size_t i = 0; i < controller->descriptorValues.size() && i < descriptorRoom; ++i) {
        std::uint8_t* descriptor = request.output + 33 + descriptorSize * i;
        // Descriptors are numbered from 1. The second one starts at 43, holds 2 there and has its
        // value at 46.
        descriptor[0] = static_cast<std::uint8_t>(i + 1);
        Platform::WriteLe16(descriptor + 3, controller->descriptorValues[i]);
    }
    return finish(request, ManagementStatus::Ok);
}

IoReply ManagementDriver::answerDriveInfo(const IoRequest& request) {
    const RequestType& type = *typeOf(request);
    // Scope 1 selects the drives of a controller, 2 those of an array and 4 a single drive.
    std::string problem = infoScopeProblem(request, type, 1u << 1 | 1u << 2 | 1u << 4);
    if (!problem.empty()) {
        return Violation(problem);
    }
    if (model_.driver == nullptr || model_.controller >= model_.driver->controllers.size()) {
        return Violation("management device without a controller", ERROR_GEN_FAILURE);
    }
    auto write = [](std::uint8_t* entry, const ManagementDrive& drive) { writeDriveEntry(entry, drive); };
    const ManagementController& own = model_.driver->controllers[model_.controller];
    std::uint8_t scope = request.input[32];
    ManagementGuid object = scope != 0 ? guidAt(request.input + 33) : ManagementGuid{};
    if (scope == 0) {
        // Unscoped, a device lists the drives of its own controller, even in a multi-controller
        // driver.
        return listReply(request, own.Drives(), driveEntrySize, write);
    }
    if (scope == 1) {
        const ManagementController* controller = controllerWith(object);
        if (controller == nullptr) {
            return finish(request, ManagementStatus::NoSuchObject);
        }
        return listReply(request, controller->Drives(), driveEntrySize, write);
    }
    if (scope == 2) {
        // The model does not assign drives to arrays, so a known array answers with status Ok and
        // count 0, while an unknown one gives NoSuchObject.
        for (const ManagementGuid& array : own.arrays) {
            if (array == object) {
                return listReply(request, std::vector<ManagementDrive>{}, driveEntrySize, write);
            }
        }
        return finish(request, ManagementStatus::NoSuchObject);
    }
    // A single drive is looked for under every controller of the driver, so a device can also
    // answer for a drive that its own unscoped list leaves out.
    for (const ManagementController& controller : model_.driver->controllers) {
        for (const ManagementDrive& drive : controller.Drives()) {
            if (drive.identifier != object) {
                continue;
            }
            // Lets a drive that appears normally in lists fail when queried alone. This status
            // takes precedence over singleWithoutEntry, which reports success with a count of 0.
            if (drive.singleStatus != ManagementStatus::Ok) {
                return finish(request, drive.singleStatus);
            }
            if (drive.singleWithoutEntry) {
                return listReply(request, std::vector<ManagementDrive>{}, driveEntrySize, write);
            }
            return listReply(request, std::vector<ManagementDrive>{drive}, driveEntrySize, write);
        }
    }
    return finish(request, ManagementStatus::NoSuchObject);
}

IoReply ManagementDriver::answerObjectInfo(const IoRequest& request, const std::string& kind) {
    const RequestType& type = *typeOf(request);
    bool arrays = kind == ManagementKind::ArrayInfo;
    bool migration = type.code == 0x4401C;
    if (model_.driver == nullptr || model_.controller >= model_.driver->controllers.size()) {
        return Violation("management device without a controller", ERROR_GEN_FAILURE);
    }
    const ManagementController& own = model_.driver->controllers[model_.controller];
    const std::vector<ManagementGuid>& known = arrays ? own.arrays : own.volumes;
    auto knows = [&known](const ManagementGuid& object) {
        return std::find(known.begin(), known.end(), object) != known.end();
    };
    if (migration) {
        if (isNull(request.input + 32)) {
            return Violation("migration capabilities request with a null volume identifier");
        }
        return finish(request, knows(guidAt(request.input + 32)) ? ManagementStatus::Ok
                                                                 : ManagementStatus::NoSuchObject);
    }
    std::string problem = infoScopeProblem(request, type, arrays ? 1u << 2 : 1u << 3);
    if (!problem.empty()) {
        return Violation(problem);
    }
    // Entries of one object: 68 bytes for an array, 109 for a volume, led by its identifier.
    DWORD entrySize = arrays ? 68 : 109;
    auto write = [entrySize](std::uint8_t* entry, const ManagementGuid& object) {
        std::memset(entry, 0, entrySize);
        std::memcpy(entry, object.data(), guidSize);
    };
    if (request.input[32] == 0) {
        return listReply(request, known, entrySize, write);
    }
    ManagementGuid object = guidAt(request.input + 33);
    if (!knows(object)) {
        return finish(request, ManagementStatus::NoSuchObject);
    }
    return listReply(request, std::vector<ManagementGuid>{object}, entrySize, write);
}

// Checks the payload's form and then reports success. The model is left unchanged and the
// identifiers are not looked up, so a later query shows the same objects as before.
IoReply ManagementDriver::answerChange(const IoRequest& request, const std::string& kind) {
    std::string problem = changeProblem(request, Platform::ReadLe32(request.input + 16));
    if (!problem.empty()) {
        return Violation(kind + ": " + problem);
    }
    return finish(request, ManagementStatus::Ok);
}

Fault ManagementCountFault(const std::string& kind, unsigned call, std::uint16_t count,
                           std::uint32_t returnCode) {
    Fault fault;
    fault.kind = kind;
    fault.call = call;
    fault.alterReply = [count, returnCode](std::uint8_t* output, DWORD outputSize, IoReply&) {
        if (output != nullptr && outputSize >= 34) {
            Platform::WriteLe32(output + 20, returnCode);
            Platform::WriteLe16(output + 32, count);
        }
    };
    return fault;
}

} // namespace Sim

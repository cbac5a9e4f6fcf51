#include "ManagementDriver.h"

#include "platform/ByteOrder.h"
#include "platform/Sync.h"
#include "platform/TextConversion.h"
#include "platform/ThreadState.h"

#include <cstdio>
#include <cstring>
#include <thread>

namespace Sim {
namespace {

constexpr DWORD miniportControlCode = 0x4D008;
constexpr char signature[8] = {'V', 'Y', 'R', 'E', 'M', 'g', 'm', 't'};
constexpr DWORD frameSize = 32;
constexpr DWORD scopedSize = 49;
constexpr DWORD entriesOffset = 34;
constexpr DWORD guidSize = 16;

enum class SizeRule {
    Fixed,          // exactly base
    PlusGuids,      // base + 16 n
    PlusEntries,    // base + 335 n, n at least 1
    CallerSized,    // at least the frame
};

struct RequestType {
    DWORD code;
    const char* kind;
    SizeRule rule;
    DWORD base;
    // Identifier lists: the highest scope the request may carry (0: unscoped only).
    std::uint8_t highestScope = 0;
    bool identifiers = false;
};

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
    return request.ioControlCode == miniportControlCode && request.input != nullptr && request.inputSize >= 12 &&
           std::memcmp(request.input + 4, signature, sizeof signature) == 0;
}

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
    if (request.output == nullptr || request.outputSize != size) {
        return "input and output sizes differ";
    }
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
        for (DWORD i = frameSize; i < request.inputSize; ++i) {
            if (frame[i] != 0) {
                return "unscoped identifier request with a nonzero payload byte at " + std::to_string(i);
            }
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

// The calling thread must hold the device's named mutex: a recursive
// acquisition by it succeeds (and is undone), while another thread must not
// get the mutex.
std::string mutexProblem(const std::string& path) {
    DWORD savedError = Platform::GetLastError();
    std::string name = "Global\\QuarnVYRE_";
    for (char c : path) {
        name.push_back(c == '\\' ? '_' : c);
    }
    Platform::WideString wideName = Platform::NarrowToWide(name);
    HANDLE mutex = Platform::CreateMutexW(nullptr, FALSE, wideName.c_str());
    std::string problem;
    if (mutex == nullptr) {
        problem = "the device's mutex " + name + " cannot be opened";
    } else {
        if (Platform::GetLastError() != ERROR_ALREADY_EXISTS) {
            problem = "the device's mutex " + name + " does not exist";
        } else if (DWORD mine = Platform::WaitForSingleObject(mutex, 0); mine != WAIT_OBJECT_0) {
            if (mine == WAIT_ABANDONED) {
                Platform::ReleaseMutex(mutex);
            }
            problem = "the calling thread does not hold the device's mutex";
        } else {
            Platform::ReleaseMutex(mutex);
            DWORD other = WAIT_FAILED;
            std::thread([&] {
                other = Platform::WaitForSingleObject(mutex, 0);
                if (other == WAIT_OBJECT_0 || other == WAIT_ABANDONED) {
                    Platform::ReleaseMutex(mutex);
                }
            }).join();
            if (other != WAIT_TIMEOUT) {
                problem = "the device's mutex is not held";
            }
        }
        Platform::CloseHandle(mutex);
    }
    Platform::SetLastError(savedError);
    return problem;
}

} // namespace

ManagementGuid MakeManagementGuid(std::uint32_t number) {
    ManagementGuid guid{};
    Platform::WriteLe32(guid.data(), number);
    guid[10] = 0x5A;
    guid[15] = 0xC3;
    return guid;
}

ManagementDeviceModel SingleControllerDevice(ManagementController controller) {
    auto driver = std::make_shared<ManagementDriverModel>();
    driver->controllers.push_back(std::move(controller));
    return {driver, 0};
}

std::vector<ManagementDeviceModel> MultiControllerDevices(std::vector<ManagementController> controllers) {
    auto driver = std::make_shared<ManagementDriverModel>();
    driver->multiController = true;
    driver->controllers = std::move(controllers);
    std::vector<ManagementDeviceModel> devices;
    for (std::size_t i = 0; i < driver->controllers.size(); ++i) {
        devices.push_back({driver, i});
    }
    return devices;
}

ManagementDriver::ManagementDriver(ManagementDeviceModel model) : model_(std::move(model)) {}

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
    return Violation(std::string("request ") + type->kind + " is not modelled", ERROR_INVALID_FUNCTION);
}

IoReply ManagementDriver::answerIdentifiers(const IoRequest& request, const std::string& kind) {
    if (model_.driver == nullptr || model_.controller >= model_.driver->controllers.size()) {
        return Violation("management device without a controller", ERROR_GEN_FAILURE);
    }
    const ManagementController& own = model_.driver->controllers[model_.controller];
    std::vector<ManagementGuid> identifiers;
    if (kind == ManagementKind::ControllerIdentifiers) {
        if (model_.driver->multiController) {
            for (const ManagementController& controller : model_.driver->controllers) {
                identifiers.push_back(controller.identifier);
            }
        } else {
            identifiers.push_back(own.identifier);
        }
    } else if (kind == ManagementKind::DriveIdentifiers) {
        identifiers = own.drives;
    } else if (kind == ManagementKind::VolumeIdentifiers) {
        identifiers = own.volumes;
    } else {
        identifiers = own.arrays;
    }

    std::uint8_t* reply = request.output;
    auto count = static_cast<std::uint16_t>(identifiers.size());
    DWORD room = (request.outputSize - entriesOffset) / guidSize;
    Platform::WriteLe16(reply + 32, count);
    if (count > room) {
        Platform::WriteLe32(reply + 20, 4);
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(reply + entriesOffset + guidSize * i, identifiers[i].data(), guidSize);
        }
        Platform::WriteLe32(reply + 20, 0);
    }
    IoReply answer;
    answer.bytesReturned = request.outputSize;
    return answer;
}

Fault ManagementCountFault(const std::string& kind, unsigned call, std::uint16_t count, std::uint32_t returnCode) {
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

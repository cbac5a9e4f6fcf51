#include "SimMachine.h"

#include "ByteScan.h"

#include "platform/DeviceProperties.h"
#include "platform/ThreadState.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>
#include <thread>

namespace Sim {
namespace {

// Nested device calls of one thread are timed once, by the outermost.
thread_local unsigned insideDepth = 0;

// Adds the real time of one device call to the machine's time inside.
class InsideTimer {
public:
    explicit InsideTimer(std::atomic<std::uint64_t>& total) : total_(total) {
        if (insideDepth++ == 0) {
            start_ = std::chrono::steady_clock::now();
        }
    }
    ~InsideTimer() {
        if (--insideDepth == 0) {
            auto spent = std::chrono::steady_clock::now() - start_;
            total_ += static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
        }
    }
    InsideTimer(const InsideTimer&) = delete;
    InsideTimer& operator=(const InsideTimer&) = delete;

private:
    std::atomic<std::uint64_t>& total_;
    std::chrono::steady_clock::time_point start_;
};

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// Tells requests apart by device, control code and input bytes; the zeros at
// the end of a large request are counted by its size, not hashed.
std::uint64_t digestOf(const std::string& path, DWORD controlCode, const std::uint8_t* input,
                       DWORD inputSize) {
    std::uint64_t digest = std::hash<std::string>{}(path);
    digest = mix(digest, controlCode);
    digest = mix(digest, inputSize);
    if (input != nullptr) {
        std::size_t used = EndOfNonzeroBytes(input, inputSize);
        digest =
            mix(digest,
                std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(input), used)));
    }
    return digest;
}

} // namespace

// Devices return this from Control and need not record the text themselves: DeviceIoControl adds a
// non-empty violation to the machine's list, prefixed with the request's kind, and sets lastError
// for the calling thread.
IoReply Violation(std::string what, DWORD lastError) {
    IoReply reply;
    reply.succeeded = false;
    reply.lastError = lastError;
    reply.violation = std::move(what);
    return reply;
}

bool Latch::WaitUntilHeld(std::uint32_t watchdogMilliseconds) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(watchdogMilliseconds),
                             [&] { return held_ > 0; });
}

// released_ stays set, so requests that reach the latch afterwards pass through hold without
// waiting.
void Latch::Release() {
    std::lock_guard<std::mutex> guard(lock_);
    released_ = true;
    // Waiters for an arrival and waiters for the release share changed_, so all must be woken;
    // waking just one could pick a thread whose condition has not changed.
    changed_.notify_all();
}

unsigned Latch::Held() const {
    std::lock_guard<std::mutex> guard(lock_);
    return held_;
}

// Runs on the requesting thread, called by DeviceIoControl without the machine's lock. The arrival
// is announced before the wait, which lets a test call WaitUntilHeld, check its state and then
// Release. held_ is not lowered on the way out, so it counts arrivals, not threads still waiting.
void Latch::hold() {
    std::unique_lock<std::mutex> guard(lock_);
    ++held_;
    changed_.notify_all();
    // Bounded so that a test that forgets to release fails instead of hanging.
    changed_.wait_for(guard, std::chrono::seconds(30), [&] { return released_; });
}

SimMachine::SimMachine() = default;

// Frees the lists the client did not pass to SetupDiDestroyDeviceInfoList; LiveDeviceInfoLists
// shows how many there are before that.
SimMachine::~SimMachine() {
    for (DeviceInfoList* list : deviceLists_) {
        delete list;
    }
}

// Adding a path again replaces the device for later opens. Handles that are already open share
// ownership of the old device and keep talking to it.
void SimMachine::AddDevice(const std::string& path, std::shared_ptr<SimDevice> device) {
    std::lock_guard<std::mutex> guard(lock_);
    devices_[path] = std::move(device);
}

// The index returned is the one Node takes. Clients see it plus one as DevInst, so node 0 is
// DevInst 1.
std::size_t SimMachine::AddDeviceNode(DeviceNode node) {
    std::lock_guard<std::mutex> guard(lock_);
    nodes_.push_back(std::move(node));
    return nodes_.size() - 1;
}

// An index out of range throws std::out_of_range. The lock covers just the lookup: changes made
// through the reference are not guarded against setup calls running on other threads.
DeviceNode& SimMachine::Node(std::size_t index) {
    std::lock_guard<std::mutex> guard(lock_);
    return nodes_.at(index);
}

std::size_t SimMachine::NodeCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return nodes_.size();
}

// Compares the path exactly, while open also accepts a different case.
std::shared_ptr<SimDevice> SimMachine::deviceAt(const std::string& path) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = devices_.find(path);
    return found == devices_.end() ? nullptr : found->second;
}

// Faults are searched in the order they were added and the first match wins. Call numbers count
// from the machine's first request of the kind, not from the injection: after three calls, a fault
// meant for the next one needs call 4.
void SimMachine::InjectFault(Fault fault) {
    std::lock_guard<std::mutex> guard(lock_);
    faults_.push_back(std::move(fault));
}

void SimMachine::ClearFaults() {
    std::lock_guard<std::mutex> guard(lock_);
    faults_.clear();
}

void SimMachine::FailOpen(const std::string& path, DWORD win32Error) {
    std::lock_guard<std::mutex> guard(lock_);
    failingOpens_[path] = win32Error;
}

// Affects requests that look up their latch after this returns; one already past that point is not
// held. Call 0 holds each request of the kind until the latch is released.
std::shared_ptr<Latch> SimMachine::HoldRequests(const std::string& kind, unsigned call) {
    std::lock_guard<std::mutex> guard(lock_);
    auto latch = std::make_shared<Latch>();
    latches_.push_back({kind, call, latch});
    return latch;
}

void SimMachine::SetLatency(const std::string& kind, std::uint32_t microseconds) {
    std::lock_guard<std::mutex> guard(lock_);
    latency_[kind] = microseconds;
}

std::vector<LoggedRequest> SimMachine::Log() const {
    std::lock_guard<std::mutex> guard(lock_);
    return log_;
}

// Returns copies, so the result stays valid while other threads go on adding to the log.
std::vector<LoggedRequest> SimMachine::LogOf(const std::string& kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<LoggedRequest> found;
    for (const LoggedRequest& request : log_) {
        if (request.kind == kind) {
            found.push_back(request);
        }
    }
    return found;
}

std::size_t SimMachine::CountOf(const std::string& kind) const {
    return LogOf(kind).size();
}

unsigned SimMachine::CallsOf(const std::string& kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = callCounts_.find(kind);
    return found == callCounts_.end() ? 0 : found->second;
}

void SimMachine::ClearLog() {
    std::lock_guard<std::mutex> guard(lock_);
    log_.clear();
    requestCount_ = 0;
    requestDigests_.clear();
    nanosecondsInside_ = 0;
}

void SimMachine::KeepLog(bool keep) {
    std::lock_guard<std::mutex> guard(lock_);
    keepLog_ = keep;
}

RequestTally SimMachine::Tally() const {
    std::lock_guard<std::mutex> guard(lock_);
    RequestTally tally;
    tally.requests = requestCount_;
    tally.distinct = requestDigests_.size();
    tally.secondsInside = static_cast<double>(nanosecondsInside_.load()) * 1e-9;
    return tally;
}

// Gathers the device and setup violations first, then those of the registry and of wmi_, with a
// prefix for the latter two. lock_ is released before the other two are asked.
std::vector<std::string> SimMachine::Violations() const {
    std::vector<std::string> all;
    {
        std::lock_guard<std::mutex> guard(lock_);
        all = violations_;
    }
    for (const std::string& violation : registry_.Violations()) {
        all.push_back("registry: " + violation);
    }
    for (const std::string& violation : wmi_.Violations()) {
        all.push_back("wmi: " + violation);
    }
    return all;
}

// Handles open at this moment, whereas OpenCount counts successful opens and does not go down.
// Both go by the name given to AddDevice, even if the client opened the device in another case.
unsigned SimMachine::OpenHandles(const std::string& path) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = openHandles_.find(path);
    return found == openHandles_.end() ? 0 : found->second;
}

std::string SimMachine::PathOfHandle(HANDLE handle) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = handles_.find(handle);
    return found == handles_.end() ? std::string() : found->second.path;
}

unsigned SimMachine::OpenCount(const std::string& path) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = openCounts_.find(path);
    return found == openCounts_.end() ? 0 : found->second;
}

// The highest number of requests that were inside DeviceIoControl for the path at one time,
// including those waiting at a latch or sleeping for latency.
unsigned SimMachine::MaxConcurrentRequests(const std::string& path) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = maxInDriver_.find(path);
    return found == maxInDriver_.end() ? 0 : found->second;
}

std::size_t SimMachine::LiveDeviceInfoLists() const {
    std::lock_guard<std::mutex> guard(lock_);
    return deviceLists_.size();
}

// Common end of CreateFileA and CreateFile2. Failure is INVALID_HANDLE_VALUE, not null, with the
// reason in the thread's last error.
HANDLE SimMachine::open(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    // Checked before the devices, so an open can be made to fail whether or not a device has the
    // path.
    auto failing = failingOpens_.find(path);
    if (failing != failingOpens_.end()) {
        Platform::SetLastError(failing->second);
        return INVALID_HANDLE_VALUE;
    }
    auto found = devices_.find(path);
    if (found == devices_.end()) {
        // Device names are not case-sensitive.
        found = std::find_if(devices_.begin(), devices_.end(), [&](const auto& device) {
            // The sizes must be compared first: std::equal takes its length from path alone and
            // would read past the end of a shorter device name.
            return device.first.size() == path.size() &&
                   std::equal(path.begin(), path.end(), device.first.begin(), [](char a, char b) {
                       // std::tolower is undefined for negative values other than EOF, which a
                       // plain char above 127 can be, hence the casts.
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                   });
        });
    }
    if (found == devices_.end()) {
        Platform::SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Handle values go up by 8 and closing does not give them back, so a closed handle is not
    // mistaken for a newer one and is refused with ERROR_INVALID_HANDLE.
    auto handle = reinterpret_cast<HANDLE>(nextHandle_);
    nextHandle_ += 8;
    // Counted under the name the device was added with.
    handles_[handle] = {found->first, found->second};
    openHandles_[found->first]++;
    openCounts_[found->first]++;
    Platform::SetLastError(ERROR_SUCCESS);
    return handle;
}

HANDLE SimMachine::CreateFileA(LPCSTR path, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE) {
    InsideTimer timer(nanosecondsInside_);
    if (path == nullptr) {
        Platform::SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return open(path);
}

HANDLE SimMachine::CreateFile2(LPCWSTR path, DWORD, DWORD, DWORD, CREATEFILE2_EXTENDED_PARAMETERS*) {
    InsideTimer timer(nanosecondsInside_);
    if (path == nullptr) {
        Platform::SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return open(Platform::WideToNarrow(path));
}

BOOL SimMachine::CloseHandle(HANDLE device) {
    InsideTimer timer(nanosecondsInside_);
    std::lock_guard<std::mutex> guard(lock_);
    auto found = handles_.find(device);
    if (found == handles_.end()) {
        Platform::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    openHandles_[found->second.path]--;
    handles_.erase(found);
    return TRUE;
}

// The caller must hold lock_. Call 0 matches each call, and "*" matches any kind, but the count
// stays per kind: "*" with call 2 hits the second request of each kind. Returns a copy, because
// ClearFaults may run while the request is still being served.
std::optional<Fault> SimMachine::faultFor(const std::string& kind, unsigned call) const {
    for (const Fault& fault : faults_) {
        if ((fault.kind == kind || fault.kind == "*") && (fault.call == 0 || fault.call == call)) {
            return fault;
        }
    }
    return std::nullopt;
}

// The caller must hold lock_. Unlike faults, latches have no "*" kind. The first match in order of
// creation wins.
std::shared_ptr<Latch> SimMachine::latchFor(const std::string& kind, unsigned call) const {
    for (const HeldLatch& held : latches_) {
        if (held.kind == kind && (held.call == 0 || held.call == call)) {
            return held.latch;
        }
    }
    return nullptr;
}

namespace {

// The transfer type in the low two bits of a control code.
constexpr DWORD METHOD_BUFFERED = 0;
// Values 1 and 2 are the two direct types; DeviceIoControl treats them alike, as whatever is
// neither of these constants.
constexpr DWORD METHOD_NEITHER = 3;

} // namespace

BOOL SimMachine::DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize,
                                 LPVOID outBuffer, DWORD outSize, LPDWORD bytesReturned, OVERLAPPED*) {
    InsideTimer timer(nanosecondsInside_);
    DWORD method = controlCode & 3;
    DWORD inputSize = inBuffer == nullptr ? 0 : inSize;
    DWORD outputSize = outBuffer == nullptr ? 0 : outSize;
    // As the operating system does it: a buffered request reaches the driver in one
    // system buffer of max(in, out) bytes that starts with the input and serves as
    // input and output; only the bytes the driver returns go back to the caller.
    // The direct types copy the input the same way and hand the driver the
    // caller's output; the last type passes both buffers as they are.
    // Sized exactly, so that a driver reading beyond it is caught by the
    // sanitizers; only the part beyond the input starts as zeros.
    std::unique_ptr<std::uint8_t[]> systemBuffer;
    IoRequest request;
    request.ioControlCode = controlCode;
    request.inputSize = inputSize;
    request.outputSize = outputSize;
    request.threadId = Platform::GetCurrentThreadId();
    if (method == METHOD_NEITHER) {
        request.input = static_cast<const std::uint8_t*>(inBuffer);
        request.output = static_cast<std::uint8_t*>(outBuffer);
    } else {
        DWORD systemSize = method == METHOD_BUFFERED ? std::max(inputSize, outputSize) : inputSize;
        systemBuffer.reset(new std::uint8_t[systemSize > 0 ? systemSize : 1]);
        if (inputSize > 0) {
            std::memcpy(systemBuffer.get(), inBuffer, inputSize);
        }
        std::memset(systemBuffer.get() + inputSize, 0, systemSize - inputSize);
        request.input = inputSize > 0 ? systemBuffer.get() : nullptr;
        if (method == METHOD_BUFFERED) {
            request.output = outputSize > 0 ? systemBuffer.get() : nullptr;
        } else {
            request.output = static_cast<std::uint8_t*>(outBuffer);
        }
    }

    std::shared_ptr<SimDevice> target;
    std::string kind;
    unsigned call = 0;
    std::optional<Fault> fault;
    std::shared_ptr<Latch> latch;
    std::uint32_t latency = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = handles_.find(device);
        if (found == handles_.end()) {
            Platform::SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        request.path = found->second.path;
        target = found->second.device;
        kind = target->Classify(request);
        call = ++callCounts_[kind];
        ++requestCount_;
        requestDigests_.insert(digestOf(request.path, controlCode, request.input, inputSize));
        if (keepLog_) {
            log_.push_back({request.path, kind, controlCode, target->Redact(request), request.outputSize,
                            request.threadId});
        }
        fault = faultFor(kind, call);
        latch = latchFor(kind, call);
        auto delay = latency_.find(kind);
        latency = delay == latency_.end() ? 0 : delay->second;
        unsigned inside = ++inDriver_[request.path];
        if (inside > maxInDriver_[request.path]) {
            maxInDriver_[request.path] = inside;
        }
    }

    IoReply reply;
    if (fault && fault->win32Error) {
        reply.succeeded = false;
        reply.lastError = *fault->win32Error;
    } else {
        if (latch) {
            latch->hold();
        }
        if (latency > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(latency));
        }
        reply = target->Control(request);
        if (fault && fault->alterReply) {
            fault->alterReply(request.output, request.outputSize, reply);
        }
    }

    {
        std::lock_guard<std::mutex> guard(lock_);
        inDriver_[request.path]--;
        if (!reply.violation.empty()) {
            violations_.push_back(kind + ": " + reply.violation);
        }
    }
    if (bytesReturned != nullptr) {
        *bytesReturned = reply.bytesReturned;
    }
    if (method == METHOD_BUFFERED && reply.succeeded && outputSize > 0) {
        std::memcpy(outBuffer, systemBuffer.get(), std::min(reply.bytesReturned, outputSize));
    }
    if (!reply.succeeded) {
        Platform::SetLastError(reply.lastError);
        return FALSE;
    }
    return TRUE;
}

HDEVINFO SimMachine::SetupDiCreateDeviceInfoList(const GUID*, HWND) {
    InsideTimer timer(nanosecondsInside_);
    std::lock_guard<std::mutex> guard(lock_);
    auto* list = new DeviceInfoList;
    deviceLists_.insert(list);
    return list;
}

HDEVINFO SimMachine::SetupDiGetClassDevsExW(const GUID* setupClass, LPCWSTR, HWND, DWORD flags,
                                            HDEVINFO existingSet, LPCWSTR, PVOID) {
    InsideTimer timer(nanosecondsInside_);
    std::lock_guard<std::mutex> guard(lock_);
    auto* list = static_cast<DeviceInfoList*>(existingSet);
    if (list == nullptr) {
        list = new DeviceInfoList;
        deviceLists_.insert(list);
    } else if (deviceLists_.count(list) == 0) {
        Platform::SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    for (std::size_t index = 0; index < nodes_.size(); ++index) {
        const DeviceNode& node = nodes_[index];
        bool classMatches =
            setupClass == nullptr || std::memcmp(&node.setupClass, setupClass, sizeof(GUID)) == 0;
        bool presenceMatches = (flags & DIGCF_PRESENT) == 0 || node.present;
        if (classMatches && presenceMatches) {
            list->nodes.push_back(index);
        }
    }
    return list;
}

BOOL SimMachine::SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) {
    InsideTimer timer(nanosecondsInside_);
    std::lock_guard<std::mutex> guard(lock_);
    auto* list = static_cast<DeviceInfoList*>(set);
    if (deviceLists_.count(list) == 0 || device == nullptr || device->cbSize != sizeof(SP_DEVINFO_DATA)) {
        Platform::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (index >= list->nodes.size()) {
        Platform::SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    std::size_t node = list->nodes[index];
    device->ClassGuid = nodes_[node].setupClass;
    device->DevInst = static_cast<DWORD>(node + 1);
    device->Reserved = 0;
    return TRUE;
}

BOOL SimMachine::SetupDiGetDevicePropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY* key,
                                           DEVPROPTYPE* type, PBYTE buffer, DWORD size, PDWORD requiredSize,
                                           DWORD flags) {
    InsideTimer timer(nanosecondsInside_);
    std::lock_guard<std::mutex> guard(lock_);
    auto* list = static_cast<DeviceInfoList*>(set);
    if (deviceLists_.count(list) == 0 || device == nullptr || key == nullptr || type == nullptr ||
        flags != 0 || device->DevInst == 0 || device->DevInst > nodes_.size() ||
        (buffer == nullptr && size != 0)) {
        Platform::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DeviceNode& node = nodes_[device->DevInst - 1];
    if (std::memcmp(&key->fmtid, &Platform::DevicePropertySet, sizeof(GUID)) != 0 ||
        node.failingProperties.count(key->pid) != 0) {
        Platform::SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    Platform::WideString value;
    DEVPROPTYPE valueType = DEVPROP_TYPE_STRING;
    switch (key->pid) {
    case 2:
        value = node.description;
        break;
    case 3:
        // A multi-string: each identifier terminated, then an empty one.
        for (const Platform::WideString& id : node.hardwareIds) {
            value += id;
            value.push_back(0);
        }
        valueType = DEVPROP_TYPE_STRING_LIST;
        break;
    case 6:
        value = node.service;
        break;
    case 13:
        value = node.manufacturer;
        break;
    case 16:
        value = node.physicalObjectName;
        break;
    default:
        Platform::SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    value.push_back(0);
    auto bytes = static_cast<DWORD>(value.size() * sizeof(WCHAR));
    if (requiredSize != nullptr) {
        *requiredSize = bytes;
    }
    *type = valueType;
    if (size < bytes) {
        Platform::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, value.data(), bytes);
    return TRUE;
}

BOOL SimMachine::SetupDiDestroyDeviceInfoList(HDEVINFO set) {
    InsideTimer timer(nanosecondsInside_);
    std::lock_guard<std::mutex> guard(lock_);
    auto* list = static_cast<DeviceInfoList*>(set);
    if (deviceLists_.erase(list) == 0) {
        Platform::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete list;
    return TRUE;
}

std::size_t SimMachine::AddDeviceInterface(DeviceInterface deviceInterface) {
    std::lock_guard<std::mutex> guard(lock_);
    interfaces_.push_back(std::move(deviceInterface));
    return interfaces_.size() - 1;
}

DeviceInterface& SimMachine::Interface(std::size_t index) {
    std::lock_guard<std::mutex> guard(lock_);
    return interfaces_.at(index);
}

HDEVINFO SimMachine::SetupDiGetClassDevsA(const GUID* interfaceClass, LPCSTR enumerator, HWND, DWORD flags) {
    InsideTimer timer(nanosecondsInside_);
    std::lock_guard<std::mutex> guard(lock_);
    if (interfaceClass == nullptr || enumerator != nullptr || (flags & DIGCF_DEVICEINTERFACE) == 0) {
        violations_.push_back("SetupDiGetClassDevsA: only lists of one interface class are served");
        Platform::SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto* list = new DeviceInfoList;
    deviceLists_.insert(list);
    for (std::size_t index = 0; index < interfaces_.size(); ++index) {
        const DeviceInterface& entry = interfaces_[index];
        if (std::memcmp(&entry.interfaceClass, interfaceClass, sizeof(GUID)) == 0 &&
            ((flags & DIGCF_PRESENT) == 0 || entry.present)) {
            list->interfaces.push_back(index);
        }
    }
    return list;
}

BOOL SimMachine::SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* device,
                                             const GUID* interfaceClass, DWORD index,
                                             SP_DEVICE_INTERFACE_DATA* interfaceData) {
    InsideTimer timer(nanosecondsInside_);
    std::lock_guard<std::mutex> guard(lock_);
    auto* list = static_cast<DeviceInfoList*>(set);
    if (deviceLists_.count(list) == 0 || device != nullptr || interfaceClass == nullptr ||
        interfaceData == nullptr || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        Platform::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::size_t> matching;
    for (std::size_t entry : list->interfaces) {
        if (std::memcmp(&interfaces_[entry].interfaceClass, interfaceClass, sizeof(GUID)) == 0) {
            matching.push_back(entry);
        }
    }
    if (index >= matching.size()) {
        Platform::SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    interfaceData->InterfaceClassGuid = *interfaceClass;
    interfaceData->Flags = 1; // active
    interfaceData->Reserved = matching[index] + 1;
    return TRUE;
}

BOOL SimMachine::SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                                  SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                                                  PDWORD requiredSize, SP_DEVINFO_DATA*) {
    InsideTimer timer(nanosecondsInside_);
    std::lock_guard<std::mutex> guard(lock_);
    auto* list = static_cast<DeviceInfoList*>(set);
    if (deviceLists_.count(list) == 0 || interfaceData == nullptr || interfaceData->Reserved == 0 ||
        interfaceData->Reserved > interfaces_.size() || (detail == nullptr && size != 0)) {
        Platform::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DeviceInterface& entry = interfaces_[interfaceData->Reserved - 1];
    if (entry.detailError) {
        Platform::SetLastError(*entry.detailError);
        return FALSE;
    }
    auto needed =
        static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + entry.path.size() + 1);
    if (requiredSize != nullptr) {
        *requiredSize = needed;
    }
    if (detail == nullptr || size < needed) {
        Platform::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        violations_.push_back("SP_DEVICE_INTERFACE_DETAIL_DATA_A.cbSize is not the structure's size");
        Platform::SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    std::memcpy(detail->DevicePath, entry.path.c_str(), entry.path.size() + 1);
    return TRUE;
}

// The registry functions hand back their status as the result and do not touch the thread's last
// error here. They run without lock_.
LSTATUS SimMachine::RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    return registry_.Open(root, subKey, options, access, result);
}

LSTATUS SimMachine::RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                     LPDWORD size) {
    return registry_.Query(key, valueName, reserved, type, data, size);
}

LSTATUS SimMachine::RegCloseKey(HKEY key) {
    return registry_.Close(key);
}

HRESULT SimMachine::CoInitializeEx(LPVOID reserved, DWORD coInit) {
    return wmi_.CoInitializeEx(reserved, coInit);
}

void SimMachine::CoUninitialize() {
    wmi_.CoUninitialize();
}

HRESULT SimMachine::CoInitializeSecurity(PSECURITY_DESCRIPTOR descriptor, LONG authServiceCount,
                                         SOLE_AUTHENTICATION_SERVICE* authServices, void* reserved1,
                                         DWORD authnLevel, DWORD impLevel, void* authList, DWORD capabilities,
                                         void* reserved3) {
    return wmi_.CoInitializeSecurity(descriptor, authServiceCount, authServices, reserved1, authnLevel,
                                     impLevel, authList, capabilities, reserved3);
}

HRESULT SimMachine::CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID interfaceId,
                                     LPVOID* object) {
    return wmi_.CoCreateInstance(classId, outer, context, interfaceId, object);
}

HRESULT SimMachine::CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService,
                                      OLECHAR* principalName, DWORD authnLevel, DWORD impLevel,
                                      RPC_AUTH_IDENTITY_HANDLE authInfo, DWORD capabilities) {
    return wmi_.CoSetProxyBlanket(proxy, authnService, authzService, principalName, authnLevel, impLevel,
                                  authInfo, capabilities);
}

} // namespace Sim

namespace Sim {

void SimMachine::SetSystemMetric(int index, int value) {
    std::lock_guard<std::mutex> guard(lock_);
    systemMetrics_[index] = value;
}

// Looks the index up with find, so asking about a metric that was not read does not add an entry.
unsigned SimMachine::SystemMetricReads(int index) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = systemMetricReads_.find(index);
    return found == systemMetricReads_.end() ? 0 : found->second;
}

// Counts the read even when no value was set; such a metric reads as 0, which is also what the
// real function returns on failure.
int SimMachine::GetSystemMetrics(int index) {
    std::lock_guard<std::mutex> guard(lock_);
    ++systemMetricReads_[index];
    auto found = systemMetrics_.find(index);
    return found == systemMetrics_.end() ? 0 : found->second;
}

} // namespace Sim

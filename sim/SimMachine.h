// The simulated machine: devices by path, a device tree of setup classes, a log
// of every request, fault injection, latches and per-request latency.
#pragma once

#include "SimConfigManager.h"
#include "SimDevice.h"
#include "SimRegistry.h"
#include "SimWmi.h"
#include "platform/Machine.h"
#include "platform/TextConversion.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace Sim {

struct DeviceNode {
    GUID setupClass{};
    bool present = true;
    std::vector<Platform::WideString> hardwareIds;
    Platform::WideString physicalObjectName; // such as \Device\RaidPort0
    Platform::WideString manufacturer;
    Platform::WideString service;
    Platform::WideString description;
    // Property ids (of the device property set) whose read fails.
    std::set<DEVPROPID> failingProperties;
};

// A device interface: a path of a device, listed under its interface class.
struct DeviceInterface {
    GUID interfaceClass{};
    std::string path;
    bool present = true;
    // Reading the interface's detail fails with this error (both calls).
    std::optional<DWORD> detailError;
};

struct LoggedRequest {
    std::string path;
    std::string kind;
    DWORD ioControlCode = 0;
    std::vector<std::uint8_t> input; // redacted by the device
    DWORD outputSize = 0;
    DWORD threadId = 0;
};

// What the machine counts of the requests it received since the log was last
// cleared, also when it keeps no log.
struct RequestTally {
    std::size_t requests = 0;
    // Requests that differ in device, control code or input bytes.
    std::size_t distinct = 0;
    // Real time spent inside the machine's device calls (opening, closing,
    // device I/O control, device lists), so that a benchmark can take it out.
    double secondsInside = 0;
};

// What a fault does to a request of its kind.
struct Fault {
    std::string kind;  // as the device classifies requests; "*" for any
    unsigned call = 0; // 1-based call number of that kind; 0 for every call
    // Fail the send with this last error without reaching the driver (0 is allowed).
    std::optional<DWORD> win32Error;
    // Alter the driver's reply (output buffer, its size, the reply).
    std::function<void(std::uint8_t* output, DWORD outputSize, IoReply& reply)> alterReply;
};

// Holds requests of one kind inside the driver until the test releases them.
class Latch {
public:
    // Waits (up to the watchdog) until a request is held; false if none came.
    bool WaitUntilHeld(std::uint32_t watchdogMilliseconds = 20000);
    void Release();
    unsigned Held() const;

private:
    friend class SimMachine;
    friend class SimConfigManager;
    void hold();

    mutable std::mutex lock_;
    std::condition_variable changed_;
    unsigned held_ = 0;
    bool released_ = false;
};

class SimMachine : public Platform::Machine {
public:
    SimMachine();
    ~SimMachine() override;

    // Building
    void AddDevice(const std::string& path, std::shared_ptr<SimDevice> device);
    // Adds a node to the device tree; returns its index.
    std::size_t AddDeviceNode(DeviceNode node);
    DeviceNode& Node(std::size_t index);
    std::size_t NodeCount() const;
    // Adds a device interface; returns its index.
    std::size_t AddDeviceInterface(DeviceInterface deviceInterface);
    DeviceInterface& Interface(std::size_t index);
    template <typename T> std::shared_ptr<T> DeviceAt(const std::string& path) const {
        return std::dynamic_pointer_cast<T>(deviceAt(path));
    }

    // Faults, latches, latency
    void InjectFault(Fault fault);
    void ClearFaults();
    void FailOpen(const std::string& path, DWORD win32Error);
    std::shared_ptr<Latch> HoldRequests(const std::string& kind, unsigned call = 0);
    void SetLatency(const std::string& kind, std::uint32_t microseconds);

    // Observation
    std::vector<LoggedRequest> Log() const;
    std::vector<LoggedRequest> LogOf(const std::string& kind) const;
    std::size_t CountOf(const std::string& kind) const;
    // Requests of the kind since the machine was made, numbered as a fault's call
    // counts them; kept also without a log and not reset by ClearLog.
    unsigned CallsOf(const std::string& kind) const;
    // Empties the log and the tally.
    void ClearLog();
    // Keeps every request in the log (the default) or, off, only counts them:
    // a benchmark's long runs need no copy of each request.
    void KeepLog(bool keep);
    RequestTally Tally() const;
    std::vector<std::string> Violations() const;
    unsigned OpenHandles(const std::string& path) const;
    // The whole path an open handle was opened with; empty for a handle that is not open.
    std::string PathOfHandle(HANDLE handle) const;
    unsigned OpenCount(const std::string& path) const;
    // The most requests that were inside one device's driver at once.
    unsigned MaxConcurrentRequests(const std::string& path) const;
    // Device information lists made and not yet destroyed.
    std::size_t LiveDeviceInfoLists() const;

    // The registry and the WMI provider; their violations are among Violations().
    SimRegistry& Registry() { return registry_; }
    const SimRegistry& Registry() const { return registry_; }
    SimWmi& Wmi() { return wmi_; }
    const SimWmi& Wmi() const { return wmi_; }
    // The configuration manager (root node, re-enumerations).
    SimConfigManager& ConfigManager() { return configManager_; }
    const SimConfigManager& ConfigManager() const { return configManager_; }
    // System metrics by index; one never set reads as 0, as Windows answers an
    // index it does not know.
    void SetSystemMetric(int index, int value);
    // How often the metric was asked for.
    unsigned SystemMetricReads(int index) const;

    // Machine
    HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                       DWORD disposition, DWORD flags, HANDLE templateFile) override;
    HANDLE CreateFile2(LPCWSTR path, DWORD access, DWORD share, DWORD disposition,
                       CREATEFILE2_EXTENDED_PARAMETERS* parameters) override;
    BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                         DWORD outSize, LPDWORD bytesReturned, OVERLAPPED* overlapped) override;
    BOOL CloseHandle(HANDLE device) override;
    HDEVINFO SetupDiCreateDeviceInfoList(const GUID* setupClass, HWND parent) override;
    HDEVINFO SetupDiGetClassDevsExW(const GUID* setupClass, LPCWSTR enumerator, HWND parent, DWORD flags,
                                    HDEVINFO existingSet, LPCWSTR machineName, PVOID reserved) override;
    BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device) override;
    BOOL SetupDiGetDevicePropertyW(HDEVINFO set, SP_DEVINFO_DATA* device, const DEVPROPKEY* key,
                                   DEVPROPTYPE* type, PBYTE buffer, DWORD size, PDWORD requiredSize,
                                   DWORD flags) override;
    BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override;
    HDEVINFO SetupDiGetClassDevsA(const GUID* interfaceClass, LPCSTR enumerator, HWND parent,
                                  DWORD flags) override;
    BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* device, const GUID* interfaceClass,
                                     DWORD index, SP_DEVICE_INTERFACE_DATA* interfaceData) override;
    BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                          SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                                          PDWORD requiredSize, SP_DEVINFO_DATA* device) override;
    LSTATUS RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) override;
    LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                             LPDWORD size) override;
    LSTATUS RegCloseKey(HKEY key) override;
    HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) override;
    void CoUninitialize() override;
    HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR descriptor, LONG authServiceCount,
                                 SOLE_AUTHENTICATION_SERVICE* authServices, void* reserved1, DWORD authnLevel,
                                 DWORD impLevel, void* authList, DWORD capabilities,
                                 void* reserved3) override;
    HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID interfaceId,
                             LPVOID* object) override;
    HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService, OLECHAR* principalName,
                              DWORD authnLevel, DWORD impLevel, RPC_AUTH_IDENTITY_HANDLE authInfo,
                              DWORD capabilities) override;
    int GetSystemMetrics(int index) override;
    CONFIGRET CM_Locate_DevNode_ExA(PDEVINST node, DEVINSTID_A deviceId, ULONG flags,
                                    HMACHINE machine) override {
        return configManager_.Locate(node, deviceId, flags, machine);
    }
    CONFIGRET CM_Reenumerate_DevNode_Ex(DEVINST node, ULONG flags, HMACHINE machine) override {
        return configManager_.Reenumerate(node, flags, machine);
    }

private:
    struct OpenDevice {
        std::string path;
        std::shared_ptr<SimDevice> device;
    };
    struct DeviceInfoList {
        std::vector<std::size_t> nodes;
        std::vector<std::size_t> interfaces;
    };
    struct HeldLatch {
        std::string kind;
        unsigned call;
        std::shared_ptr<Latch> latch;
    };

    std::shared_ptr<SimDevice> deviceAt(const std::string& path) const;
    HANDLE open(const std::string& path);
    std::optional<Fault> faultFor(const std::string& kind, unsigned call) const;
    std::shared_ptr<Latch> latchFor(const std::string& kind, unsigned call) const;

    mutable std::mutex lock_;
    std::map<std::string, std::shared_ptr<SimDevice>> devices_;
    std::map<std::string, DWORD> failingOpens_;
    std::map<HANDLE, OpenDevice> handles_;
    std::uintptr_t nextHandle_ = 0x5000;
    std::map<std::string, unsigned> openHandles_;
    std::map<std::string, unsigned> openCounts_;
    std::map<std::string, unsigned> inDriver_;
    std::map<std::string, unsigned> maxInDriver_;
    std::vector<DeviceNode> nodes_;
    std::vector<DeviceInterface> interfaces_;
    std::set<DeviceInfoList*> deviceLists_;
    std::vector<Fault> faults_;
    std::vector<HeldLatch> latches_;
    std::map<std::string, std::uint32_t> latency_;
    std::map<std::string, unsigned> callCounts_;
    std::vector<LoggedRequest> log_;
    bool keepLog_ = true;
    std::size_t requestCount_ = 0;
    std::unordered_set<std::uint64_t> requestDigests_;
    std::atomic<std::uint64_t> nanosecondsInside_{0};
    std::vector<std::string> violations_;
    SimRegistry registry_;
    SimWmi wmi_;
    SimConfigManager configManager_;
    std::map<int, int> systemMetrics_;
    std::map<int, unsigned> systemMetricReads_;
};

// Installs a simulated machine for the life of the object.
class ScopedMachine {
public:
    explicit ScopedMachine(SimMachine& machine) : previous_(Platform::InstallMachine(&machine)) {}
    ~ScopedMachine() { Platform::InstallMachine(previous_); }
    ScopedMachine(const ScopedMachine&) = delete;
    ScopedMachine& operator=(const ScopedMachine&) = delete;

private:
    Platform::Machine* previous_;
};

} // namespace Sim

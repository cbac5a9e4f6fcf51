// The WMI provider of the simulated machine: COM's start and stop per thread, the
// WMI locator, the ROOT\CIMV2 namespace and the disk-drive query, answered from
// the machine's physical drives. Every call is logged as text; faults make a
// step fail; objects handed out and COM use left open can be counted.
#pragma once

#include "PhysicalDriveDriver.h"

#include "platform/WmiTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

enum class WmiStep {
    Initialize,    // CoInitializeEx
    CreateLocator, // CoCreateInstance of the locator
    ConnectServer,
    ProxyBlanket, // CoSetProxyBlanket
    ExecQuery,
    Next,        // the query enumerator's Next
    GetProperty, // a result object's Get
};

struct WmiFault {
    WmiStep step = WmiStep::ExecQuery;
    HRESULT result = WBEM_E_FAILED;
    // 1-based call number of the step; 0 for every call.
    unsigned call = 0;
    // GetProperty only: the property whose reads fail ("" for any).
    std::string property;
    // GetProperty only: the read succeeds but gives a 32-bit integer, not text.
    bool integerValue = false;
};

// The step fails with the result (on the given 1-based call; 0 for every call).
WmiFault FailWmiStep(WmiStep step, HRESULT result, unsigned call = 0);
// The property's read (on the given call of Get, counting every property)
// succeeds with a 32-bit integer instead of text.
WmiFault NonTextProperty(const std::string& property, unsigned call = 0);

// A Win32_DiskDrive entry; no interface type gives a null value.
struct WmiDiskDrive {
    std::string name;
    std::optional<std::string> interfaceType;
};

class SimWmi {
public:
    // The texts the provider accepts (case does not matter to WMI).
    static constexpr char NAMESPACE[] = "ROOT\\CIMV2";
    static constexpr char DISK_DRIVE_QUERY[] = "SELECT Name, InterfaceType FROM Win32_DiskDrive";

    SimWmi();
    ~SimWmi();
    SimWmi(const SimWmi&) = delete;
    SimWmi& operator=(const SimWmi&) = delete;

    // Listed, in the order added, as the drive says when the query runs.
    void AddPhysicalDrive(std::shared_ptr<PhysicalDrive> drive);
    // An entry with no physical drive behind it.
    void AddDiskDrive(WmiDiskDrive disk);
    void InjectFault(WmiFault fault);
    void ClearFaults();
    // COM was started on the thread in a single-threaded apartment by someone
    // else: a multithreaded start there fails with RPC_E_CHANGED_MODE, and COM
    // stays usable.
    void PutThreadInOtherApartment(DWORD threadId);

    // Observation
    std::vector<std::string> Calls() const;
    void ClearCalls();
    // COM objects handed out and not yet released.
    unsigned LiveObjects() const;
    // Successful starts of COM on the thread not yet ended.
    int ComUse(DWORD threadId) const;
    std::vector<std::string> Violations() const;

    // The machine's COM calls.
    HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
    void CoUninitialize();
    HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR descriptor, LONG authServiceCount,
                                 SOLE_AUTHENTICATION_SERVICE* authServices, void* reserved1, DWORD authnLevel,
                                 DWORD impLevel, void* authList, DWORD capabilities, void* reserved3);
    HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID interfaceId,
                             LPVOID* object);
    HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService, OLECHAR* principalName,
                              DWORD authnLevel, DWORD impLevel, RPC_AUTH_IDENTITY_HANDLE authInfo,
                              DWORD capabilities);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace Sim

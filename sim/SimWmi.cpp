#include "SimWmi.h"

#include "WmiComStubs.h"

#include "platform/ComValues.h"
#include "platform/TextConversion.h"
#include "platform/ThreadState.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace Sim {

// Shared by SimWmi and the COM objects it hands out, so an object still referenced after SimWmi is
// gone keeps its state. The member functions lock the mutex themselves; a caller that already
// holds it would deadlock.
struct SimWmi::State {
    struct Entry {
        std::shared_ptr<PhysicalDrive> drive; // null for a plain entry
        WmiDiskDrive disk;
    };

    mutable std::mutex lock;
    std::vector<Entry> entries;
    std::vector<WmiFault> faults;
    // Counts calls per step for matching WmiFault::call. Neither ClearFaults nor ClearCalls resets
    // it, so numbering runs on for the life of the state.
    std::map<WmiStep, unsigned> callCounts;
    std::vector<std::string> calls;
    std::vector<std::string> violations;
    // Successful CoInitializeEx calls less matching CoUninitialize calls, by thread id.
    std::map<DWORD, int> comUse;
    // Threads treated as already initialized by someone else, in an apartment that accepts only
    // COINIT_APARTMENTTHREADED.
    std::set<DWORD> otherApartments;
    bool securitySet = false;
    // Objects constructed and not yet destroyed; a reference the client fails to release keeps
    // this above zero.
    unsigned liveObjects = 0;
    // The services object handed out last, to check the proxy blanket's target.
    IUnknown* services = nullptr;

    void log(std::string call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(std::move(call));
    }
    void violation(std::string what) {
        std::lock_guard<std::mutex> guard(lock);
        violations.push_back(std::move(what));
    }
    // Counts the call and returns the first injected fault that matches it, so an earlier fault
    // wins over a later one. An empty property in the fault matches any property.
    std::optional<WmiFault> fault(WmiStep step, const std::string& property = "") {
        std::lock_guard<std::mutex> guard(lock);
        // Counted even when no fault matches. For GetProperty the number runs across property
        // names: after reads of "Name" and "InterfaceType", the next "Name" is call 3, not 2.
        unsigned call = ++callCounts[step];
        for (const WmiFault& candidate : faults) {
            if (candidate.step == step && (candidate.call == 0 || candidate.call == call) &&
                (candidate.property.empty() || candidate.property == property)) {
                return candidate;
            }
        }
        return std::nullopt;
    }
    bool comUsable(DWORD thread) const {
        std::lock_guard<std::mutex> guard(lock);
        auto use = comUse.find(thread);
        // A thread in another apartment counts as initialized although its own use count may be 0.
        return (use != comUse.end() && use->second > 0) || otherApartments.count(thread) != 0;
    }
    // Builds the query result in the order the entries were added. A physical drive is asked for
    // its name and interface type now, so changes to it show in the next query, while enumerators
    // already made keep their copy.
    std::vector<WmiDiskDrive> listed() const {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<WmiDiskDrive> disks;
        for (const Entry& entry : entries) {
            if (entry.drive == nullptr) {
                disks.push_back(entry.disk);
            } else if (entry.drive->listedInWmi) {
                disks.push_back({entry.drive->WmiName(), entry.drive->wmiInterfaceType});
            }
        }
        return disks;
    }
};

namespace {

std::string textOf(const WCHAR* text) {
    return text == nullptr ? "null" : Platform::WideToNarrow(text);
}

std::string pointerOf(const void* pointer) {
    return pointer == nullptr ? "null" : "set";
}

bool sameText(const std::string& a, const char* b) {
    std::string right = b;
    return a.size() == right.size() && std::equal(a.begin(), a.end(), right.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool sameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Reference counting shared by the simulated objects.
template <typename Base> class SimComObject : public Base {
public:
    // Locks the state's mutex to count the object, so no object may be created while that mutex is
    // held. The destructor has the same rule, which makes it apply to a final Release as well.
    explicit SimComObject(std::shared_ptr<SimWmi::State> state) : state_(std::move(state)) {
        std::lock_guard<std::mutex> guard(state_->lock);
        ++state_->liveObjects;
    }
    // Virtual because Release deletes through this base, while the derived objects own further
    // members.
    virtual ~SimComObject() {
        std::lock_guard<std::mutex> guard(state_->lock);
        --state_->liveObjects;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        // Besides IUnknown, an object answers for the one interface its class names through
        // ownInterface.
        if (sameGuid(interfaceId, IID_IUnknown) || sameGuid(interfaceId, ownInterface())) {
            *object = this;
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The decremented value is kept in a local because the object may be gone by the time it
        // is returned.
        ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    virtual const IID& ownInterface() const = 0;
    std::shared_ptr<SimWmi::State> state_;

private:
    // Starts at 1: that reference belongs to whoever receives the new pointer, so the creating
    // code does not call AddRef.
    std::atomic<ULONG> references_{1};
};

class SimClassObject final : public SimComObject<WbemClassObjectStub> {
public:
    SimClassObject(std::shared_ptr<SimWmi::State> state, WmiDiskDrive disk)
        : SimComObject(std::move(state)), disk_(std::move(disk)) {}

    HRESULT STDMETHODCALLTYPE Get(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE* type,
                                  LONG* flavor) override {
        std::string property = textOf(name);
        state_->log("Get " + property + " flags=" + std::to_string(flags));
        if (name == nullptr || value == nullptr || flags != 0) {
            return WBEM_E_INVALID_PARAMETER;
        }
        std::optional<WmiFault> fault = state_->fault(WmiStep::GetProperty, property);
        if (fault && !fault->integerValue) {
            return fault->result;
        }
        std::optional<std::string> text;
        if (sameText(property, "Name")) {
            text = disk_.name;
        } else if (sameText(property, "InterfaceType")) {
            text = disk_.interfaceType;
        } else {
            return WBEM_E_NOT_FOUND;
        }
        Platform::VariantInit(value);
        if (fault) {
            value->vt = VT_I4;
            value->lVal = 0x41414141;
        } else if (text) {
            value->vt = VT_BSTR;
            value->bstrVal = Platform::SysAllocString(Platform::NarrowToWide(*text).c_str());
        } else {
            value->vt = VT_NULL;
        }
        if (type != nullptr) {
            *type = 8; // CIM_STRING
        }
        if (flavor != nullptr) {
            *flavor = 0;
        }
        return WBEM_S_NO_ERROR;
    }

private:
    const IID& ownInterface() const override { return IID_IWbemClassObject; }
    WmiDiskDrive disk_;
};

class SimEnumerator final : public SimComObject<EnumWbemClassObjectStub> {
public:
    SimEnumerator(std::shared_ptr<SimWmi::State> state, std::vector<WmiDiskDrive> disks)
        : SimComObject(std::move(state)), disks_(std::move(disks)) {}

    HRESULT STDMETHODCALLTYPE Next(LONG timeout, ULONG count, IWbemClassObject** objects,
                                   ULONG* returned) override {
        state_->log("Next timeout=" + std::to_string(timeout) + " count=" + std::to_string(count));
        if (objects == nullptr || returned == nullptr) {
            return WBEM_E_INVALID_PARAMETER;
        }
        *returned = 0;
        if (std::optional<WmiFault> fault = state_->fault(WmiStep::Next)) {
            return fault->result;
        }
        while (*returned < count && next_ < disks_.size()) {
            objects[(*returned)++] = new SimClassObject(state_, disks_[next_++]);
        }
        return *returned == count ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
    }

private:
    const IID& ownInterface() const override { return IID_IEnumWbemClassObject; }
    std::vector<WmiDiskDrive> disks_;
    std::size_t next_ = 0;
};

class SimServices final : public SimComObject<WbemServicesStub> {
public:
    using SimComObject::SimComObject;

    HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR language, const BSTR query, LONG flags,
                                        IWbemContext* context, IEnumWbemClassObject** enumerator) override {
        char hexFlags[16];
        std::snprintf(hexFlags, sizeof hexFlags, "0x%X", static_cast<unsigned>(flags));
        state_->log("ExecQuery " + textOf(language) + " " + textOf(query) + " flags=" + hexFlags +
                    " context=" + pointerOf(context));
        if (enumerator == nullptr) {
            return WBEM_E_INVALID_PARAMETER;
        }
        *enumerator = nullptr;
        if (std::optional<WmiFault> fault = state_->fault(WmiStep::ExecQuery)) {
            return fault->result;
        }
        if (language == nullptr || !sameText(textOf(language), "WQL")) {
            return WBEM_E_INVALID_QUERY_TYPE;
        }
        if (query == nullptr || !sameText(textOf(query), SimWmi::DISK_DRIVE_QUERY)) {
            return WBEM_E_INVALID_QUERY;
        }
        *enumerator = new SimEnumerator(state_, state_->listed());
        return WBEM_S_NO_ERROR;
    }

private:
    const IID& ownInterface() const override { return IID_IWbemServices; }
};

class SimLocator final : public SimComObject<WbemLocatorStub> {
public:
    using SimComObject::SimComObject;

    // Checks the namespace and hands out a new services object for each successful call. The
    // remaining arguments are logged and otherwise ignored.
    HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR networkResource, const BSTR user, const BSTR password,
                                            const BSTR locale, LONG securityFlags, const BSTR authority,
                                            IWbemContext* context, IWbemServices** services) override {
        state_->log("ConnectServer " + textOf(networkResource) + " user=" + pointerOf(user) +
                    " password=" + pointerOf(password) + " locale=" + pointerOf(locale) +
                    " flags=" + std::to_string(securityFlags) + " authority=" + pointerOf(authority) +
                    " context=" + pointerOf(context));
        if (services == nullptr) {
            return WBEM_E_INVALID_PARAMETER;
        }
        *services = nullptr;
        if (std::optional<WmiFault> fault = state_->fault(WmiStep::ConnectServer)) {
            return fault->result;
        }
        if (networkResource == nullptr || !sameText(textOf(networkResource), SimWmi::NAMESPACE)) {
            return WBEM_E_INVALID_NAMESPACE;
        }
        // Created before the lock is taken, because the constructor locks the same mutex.
        auto* made = new SimServices(state_);
        {
            std::lock_guard<std::mutex> guard(state_->lock);
            // Kept without a reference and used for comparison alone. A second connection replaces
            // it, after which a blanket on the first services object is logged as "other object".
            state_->services = made;
        }
        *services = made;
        return WBEM_S_NO_ERROR;
    }

private:
    const IID& ownInterface() const override { return IID_IWbemLocator; }
};

} // namespace

// Makes a fault that returns the given error from the step; call is the 1-based number of the call
// to fail, or 0 for each call.
WmiFault FailWmiStep(WmiStep step, HRESULT result, unsigned call) {
    WmiFault fault;
    fault.step = step;
    fault.result = result;
    fault.call = call;
    return fault;
}

WmiFault NonTextProperty(const std::string& property, unsigned call) {
    WmiFault fault;
    fault.step = WmiStep::GetProperty;
    // Not returned to the client: integerValue makes Get carry on and succeed with an integer.
    fault.result = S_OK;
    fault.call = call;
    fault.property = property;
    fault.integerValue = true;
    return fault;
}

SimWmi::SimWmi() : state_(std::make_shared<State>()) {}

SimWmi::~SimWmi() = default;

// Keeps the shared drive rather than a copy of its data, so a test can change the drive afterwards
// and see it in the next query.
void SimWmi::AddPhysicalDrive(std::shared_ptr<PhysicalDrive> drive) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->entries.push_back({std::move(drive), {}});
}

void SimWmi::AddDiskDrive(WmiDiskDrive disk) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->entries.push_back({nullptr, std::move(disk)});
}

void SimWmi::InjectFault(WmiFault fault) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->faults.push_back(std::move(fault));
}

void SimWmi::ClearFaults() {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->faults.clear();
}

// Leaves the use count alone: ComUse still reports 0 for the thread until it initializes COM
// itself.
void SimWmi::PutThreadInOtherApartment(DWORD threadId) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->otherApartments.insert(threadId);
}

std::vector<std::string> SimWmi::Calls() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->calls;
}

void SimWmi::ClearCalls() {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->calls.clear();
}

unsigned SimWmi::LiveObjects() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->liveObjects;
}

int SimWmi::ComUse(DWORD threadId) const {
    std::lock_guard<std::mutex> guard(state_->lock);
    auto use = state_->comUse.find(threadId);
    return use == state_->comUse.end() ? 0 : use->second;
}

std::vector<std::string> SimWmi::Violations() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->violations;
}

// Follows COM's per-thread counting: the first success returns S_OK, further ones S_FALSE, and
// each needs its own CoUninitialize. A failed call adds nothing to the count and must not be
// balanced.
HRESULT SimWmi::CoInitializeEx(LPVOID reserved, DWORD coInit) {
    state_->log("CoInitializeEx reserved=" + pointerOf(reserved) + " mode=" + std::to_string(coInit));
    if (reserved != nullptr) {
        return E_INVALIDARG;
    }
    // Done before the guard below, because fault locks the same mutex.
    if (std::optional<WmiFault> fault = state_->fault(WmiStep::Initialize)) {
        return fault->result;
    }
    DWORD thread = Platform::GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->otherApartments.count(thread) != 0 && coInit != COINIT_APARTMENTTHREADED) {
        return RPC_E_CHANGED_MODE;
    }
    int& use = state_->comUse[thread];
    return ++use == 1 ? S_OK : S_FALSE;
}

void SimWmi::CoUninitialize() {
    state_->log("CoUninitialize");
    DWORD thread = Platform::GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(state_->lock);
    int& use = state_->comUse[thread];
    // The count stays at 0 here, so one surplus call is recorded once and does not upset a later
    // initialization.
    if (use == 0) {
        state_->violations.push_back("CoUninitialize without a successful CoInitializeEx on the thread");
        return;
    }
    --use;
}

HRESULT SimWmi::CoInitializeSecurity(PSECURITY_DESCRIPTOR descriptor, LONG authServiceCount,
                                     SOLE_AUTHENTICATION_SERVICE* authServices, void* reserved1,
                                     DWORD authnLevel, DWORD impLevel, void* authList, DWORD capabilities,
                                     void* reserved3) {
    state_->log("CoInitializeSecurity descriptor=" + pointerOf(descriptor) +
                " services=" + std::to_string(authServiceCount) + " list=" + pointerOf(authServices) +
                " authn=" + std::to_string(authnLevel) + " imp=" + std::to_string(impLevel) +
                " authList=" + pointerOf(authList) + " capabilities=" + std::to_string(capabilities));
    if (reserved1 != nullptr || reserved3 != nullptr) {
        return E_INVALIDARG;
    }
    if (!state_->comUsable(Platform::GetCurrentThreadId())) {
        return CO_E_NOTINITIALIZED;
    }
    std::lock_guard<std::mutex> guard(state_->lock);
    if (state_->securitySet) {
        return RPC_E_TOO_LATE;
    }
    state_->securitySet = true;
    return S_OK;
}

HRESULT SimWmi::CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID interfaceId,
                                 LPVOID* object) {
    bool isLocator = sameGuid(classId, CLSID_WbemLocator);
    state_->log(std::string("CoCreateInstance ") + (isLocator ? "WbemLocator" : "unknown class") +
                " outer=" + pointerOf(outer) + " context=" + std::to_string(context) +
                (sameGuid(interfaceId, IID_IWbemLocator) ? " IWbemLocator" : " other interface"));
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // Comes before the fault lookup, so a call from an uninitialized thread does not use up a
    // CreateLocator call number.
    if (!state_->comUsable(Platform::GetCurrentThreadId())) {
        return CO_E_NOTINITIALIZED;
    }
    if (std::optional<WmiFault> fault = state_->fault(WmiStep::CreateLocator)) {
        return fault->result;
    }
    // Tests the bit rather than the whole value, so CLSCTX_ALL, which includes the in-process
    // server, is accepted.
    if (!isLocator || (context & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    if (outer != nullptr) {
        return E_INVALIDARG; // CLASS_E_NOAGGREGATION in substance
    }
    if (!sameGuid(interfaceId, IID_IWbemLocator) && !sameGuid(interfaceId, IID_IUnknown)) {
        return E_NOINTERFACE;
    }
    *object = static_cast<IWbemLocator*>(new SimLocator(state_));
    return S_OK;
}

HRESULT SimWmi::CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService,
                                  OLECHAR* principalName, DWORD authnLevel, DWORD impLevel,
                                  RPC_AUTH_IDENTITY_HANDLE authInfo, DWORD capabilities) {
    bool isServices = false;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        isServices = proxy != nullptr && proxy == state_->services;
    }
    state_->log(std::string("CoSetProxyBlanket ") + (isServices ? "services" : "other object") +
                " authn=" + std::to_string(authnService) + " authz=" + std::to_string(authzService) +
                " principal=" + pointerOf(principalName) + " level=" + std::to_string(authnLevel) +
                " imp=" + std::to_string(impLevel) + " identity=" + pointerOf(authInfo) +
                " capabilities=" + std::to_string(capabilities));
    if (proxy == nullptr) {
        return E_INVALIDARG;
    }
    if (std::optional<WmiFault> fault = state_->fault(WmiStep::ProxyBlanket)) {
        return fault->result;
    }
    return S_OK;
}

} // namespace Sim

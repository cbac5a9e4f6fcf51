#include "WmiConnection.h"

#include "platform/ComValues.h"
#include "platform/Wmi.h"

#include <cstdio>
#include <stdexcept>

namespace {

// Taking the pointer by reference lets it be nulled after the release, so a second call on the
// same pointer does nothing.
template <typename Interface> void releaseInterface(Interface*& pointer) {
    if (pointer != nullptr) {
        pointer->Release();
        pointer = nullptr;
    }
}

// A BSTR owned for the length of one call.
class ScopedBstr {
public:
    explicit ScopedBstr(const WCHAR* text) : text_(Platform::SysAllocString(text)) {}
    ~ScopedBstr() { Platform::SysFreeString(text_); }
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;
    BSTR get() const { return text_; }

private:
    BSTR text_;
};

// The query's enumerator, released whichever way the enumeration ends.
class ScopedEnumerator {
public:
    ~ScopedEnumerator() { releaseInterface(enumerator_); }
    // Passed as a COM output parameter. A pointer already held would be overwritten without being
    // released, so use it once per instance.
    IEnumWbemClassObject** out() { return &enumerator_; }
    IEnumWbemClassObject* get() const { return enumerator_; }

private:
    IEnumWbemClassObject* enumerator_ = nullptr;
};

} // namespace

WmiResult::WmiResult(IWbemClassObject* object) : object_(object) {}

WmiResult::~WmiResult() {
    releaseInterface(object_);
}

std::string WmiResult::GetString(const WCHAR* property) const {
    VARIANT value;
    // Get fills an initialised VARIANT, and the type tests below depend on its vt field.
    Platform::VariantInit(&value);
    HRESULT result = object_->Get(property, 0, &value, nullptr, nullptr);
    if (FAILED(result)) {
        throw std::runtime_error("Failed to read WMI object value as string");
    }
    std::string text;
    // The type is noted now because VariantClear resets vt to VT_EMPTY.
    bool isText = value.vt == VT_BSTR;
    if (isText && value.bstrVal != nullptr) {
        text = Platform::WideToNarrow(value.bstrVal);
    }
    bool isNull = value.vt == VT_NULL || value.vt == VT_EMPTY;
    // Clearing comes before the type check throws, so a value of the wrong type is still freed.
    Platform::VariantClear(&value);
    // A value of another type holds no text pointer; reading it as one would
    // follow whatever the value holds.
    if (!isText && !isNull) {
        throw std::runtime_error("Failed to read WMI object value as string");
    }
    return text;
}

WmiConnection::~WmiConnection() {
    Disconnect();
}

bool WmiConnection::Connect(const Platform::WideString& nameSpace) {
    if (connected_ != 0) {
        if (namespace_ == nameSpace) {
            return true;
        }
        throw std::runtime_error("WMI connection is opened for different namespace.");
    }

    // A thread already in another apartment refuses; COM stays as it was then.
    comStarted_ = SUCCEEDED(Platform::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    Platform::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);

    bool ok = SUCCEEDED(Platform::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                                   IID_IWbemLocator, reinterpret_cast<LPVOID*>(&locator_))) &&
              locator_ != nullptr;
    if (ok) {
        ScopedBstr resource(nameSpace.c_str());
        ok = resource.get() != nullptr &&
             SUCCEEDED(locator_->ConnectServer(resource.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                               &services_)) &&
             services_ != nullptr;
    }
    if (ok) {
        ok = SUCCEEDED(Platform::CoSetProxyBlanket(services_, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                                   RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE,
                                                   nullptr, EOAC_NONE));
    }
    if (!ok) {
        releaseInterfaces();
        endComUse();
        namespace_.clear();
        return false;
    }
    namespace_ = nameSpace;
    connected_ = 1;
    return true;
}

void WmiConnection::ExecQuery(WmiResultList& results) {
    results.clear();
    if (locator_ == nullptr || services_ == nullptr) {
        throw std::runtime_error("WMI connection not initialized before calling query execution.");
    }
    ScopedEnumerator enumerator;
    HRESULT result = WBEM_E_FAILED;
    {
        ScopedBstr language(AXO_W("WQL"));
        ScopedBstr query(DISK_DRIVE_QUERY);
        if (language.get() != nullptr && query.get() != nullptr) {
            result =
                services_->ExecQuery(language.get(), query.get(), QUERY_FLAGS, nullptr, enumerator.out());
        }
    }
    if (FAILED(result) || enumerator.get() == nullptr) {
        std::printf("0x%08X\n", static_cast<unsigned>(result));
        std::fflush(stdout);
        throw std::runtime_error("Failed to execute WMI query.");
    }
    for (;;) {
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        result = enumerator.get()->Next(static_cast<LONG>(WBEM_INFINITE), 1, &object, &returned);
        if (FAILED(result)) {
            throw std::runtime_error("Failed to enumerate over returned WMI result.");
        }
        if (returned == 0 || object == nullptr) {
            break;
        }
        std::shared_ptr<WmiResult> wrapped;
        try {
            wrapped = std::make_shared<WmiResult>(object);
        } catch (...) {
            object->Release();
            throw;
        }
        results.push_back(std::move(wrapped));
    }
}

void WmiConnection::Disconnect() {
    // The interfaces go first, since they must not be released after COM has been uninitialised.
    releaseInterfaces();
    endComUse();
    namespace_.clear();
    connected_ = 0;
}

void WmiConnection::releaseInterfaces() {
    releaseInterface(services_);
    releaseInterface(locator_);
}

void WmiConnection::endComUse() {
    // Each successful CoInitializeEx needs exactly one CoUninitialize. Clearing the flag keeps a
    // repeated Disconnect, or the destructor after it, from ending COM use that someone else
    // started.
    if (comStarted_) {
        comStarted_ = false;
        Platform::CoUninitialize();
    }
}

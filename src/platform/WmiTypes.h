// COM and WMI types, interfaces and constants used by the library. On Windows they
// come from the system headers; elsewhere this file declares the subset the
// library uses, with Windows' values, method names and argument types.
#pragma once

#include "Win32Types.h"

#if defined(_WIN32)

#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>
// objbase.h defines "interface" as a keyword-like macro; the project's code uses it as a name.
#undef interface

#else

using HRESULT = LONG;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using VARTYPE = std::uint16_t;
using CIMTYPE = LONG;
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using PSECURITY_DESCRIPTOR = void*;
using RPC_AUTH_IDENTITY_HANDLE = void*;
// Left incomplete on purpose: it is passed by pointer alone, so its size and members are not
// needed.
struct SOLE_AUTHENTICATION_SERVICE;

#define STDMETHODCALLTYPE
// The sign bit decides. S_FALSE (1) and WBEM_S_TIMEDOUT count as success, while 0x80004005 is
// negative once cast. Without the cast an unsigned argument would be at least 0 every time and
// could not fail.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// A tagged value. Only the members the library reads are named.
struct VARIANT {
    // Says which union member holds the value, so read it first: VT_I4 goes with lVal and VT_BSTR
    // with bstrVal.
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BSTR bstrVal;
        void* byref;
        // Two pointers make the union as large as the record member of Windows' VARIANT. With
        // 64-bit pointers that is 8 bytes of header plus 16, or 24 in all.
        void* recordPair[2];
    };
};

// VT_EMPTY and VT_NULL carry no value, so the union must not be read under either tag.
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;

// Root of the interfaces below. Lifetime is counted: AddRef takes a share, Release gives one back,
// and the object is not to be used through a share already given back.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile and
    // Release remains the way to let go. The derived interfaces repeat this for the same reason.
    ~IUnknown() = default;
};

struct IWbemContext;

// Declares just the one method in use, so its virtual table is not laid out like the Windows
// interface. Implementations must be built against this declaration.
struct IWbemClassObject : IUnknown {
    virtual HRESULT Get(LPCWSTR name, LONG flags, VARIANT* value, CIMTYPE* type, LONG* flavor) = 0;

protected:
    ~IWbemClassObject() = default;
};

// Next may deliver fewer objects than count and still pass SUCCEEDED, for example with
// WBEM_S_FALSE at the end, so callers should go by the number in returned.
struct IEnumWbemClassObject : IUnknown {
    virtual HRESULT Next(LONG timeout, ULONG count, IWbemClassObject** objects, ULONG* returned) = 0;

protected:
    ~IEnumWbemClassObject() = default;
};

struct IWbemServices : IUnknown {
    virtual HRESULT ExecQuery(const BSTR language, const BSTR query, LONG flags, IWbemContext* context,
                              IEnumWbemClassObject** enumerator) = 0;

protected:
    ~IWbemServices() = default;
};

struct IWbemLocator : IUnknown {
    virtual HRESULT ConnectServer(const BSTR networkResource, const BSTR user, const BSTR password,
                                  const BSTR locale, LONG securityFlags, const BSTR authority,
                                  IWbemContext* context, IWbemServices** services) = 0;

protected:
    ~IWbemLocator() = default;
};

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr CLSID CLSID_WbemLocator = {
    0x4590F811, 0x1D3A, 0x11D0, {0x89, 0x1F, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
inline constexpr IID IID_IWbemLocator = {
    0xDC12A687, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
inline constexpr IID IID_IWbemServices = {
    0x9556DC99, 0x828C, 0x11CF, {0xA3, 0x7E, 0x00, 0xAA, 0x00, 0x32, 0x40, 0xC7}};
// Differs from IID_IWbemLocator only in the last digit of the first field, 1 against 7, so take
// care when copying either.
inline constexpr IID IID_IWbemClassObject = {
    0xDC12A681, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
inline constexpr IID IID_IEnumWbemClassObject = {
    0x027947E1, 0xD731, 0x11CE, {0xA3, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};

// Results
constexpr HRESULT S_OK = 0;
// A success code that is not S_OK: testing for equality with S_OK and testing with SUCCEEDED give
// different answers here.
constexpr HRESULT S_FALSE = 1;
// The literal does not fit a signed 32-bit value, so it is written unsigned and cast. 0x80004001
// becomes -2147467263, which is what makes FAILED true.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// CoInitializeEx gives this when the thread already runs under the other apartment model. That
// call took no share of COM, so it must not be paired with CoUninitialize.
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT RPC_E_TOO_LATE = static_cast<HRESULT>(0x80010119u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT WBEM_S_NO_ERROR = 0;
constexpr HRESULT WBEM_S_FALSE = 1;
// Positive, so a wait that ran out of time passes SUCCEEDED and has to be tested for by name.
constexpr HRESULT WBEM_S_TIMEDOUT = 0x00040004;
constexpr HRESULT WBEM_E_FAILED = static_cast<HRESULT>(0x80041001u);
constexpr HRESULT WBEM_E_NOT_FOUND = static_cast<HRESULT>(0x80041002u);
constexpr HRESULT WBEM_E_ACCESS_DENIED = static_cast<HRESULT>(0x80041003u);
constexpr HRESULT WBEM_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80041008u);
constexpr HRESULT WBEM_E_NOT_SUPPORTED = static_cast<HRESULT>(0x8004100Cu);
constexpr HRESULT WBEM_E_INVALID_NAMESPACE = static_cast<HRESULT>(0x8004100Eu);
constexpr HRESULT WBEM_E_TRANSPORT_FAILURE = static_cast<HRESULT>(0x80041015u);
constexpr HRESULT WBEM_E_INVALID_QUERY = static_cast<HRESULT>(0x80041017u);
constexpr HRESULT WBEM_E_INVALID_QUERY_TYPE = static_cast<HRESULT>(0x80041018u);

// Flags and levels
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD RPC_C_AUTHN_NONE = 0;
constexpr DWORD RPC_C_AUTHN_WINNT = 10;
constexpr DWORD RPC_C_AUTHZ_NONE = 0;
constexpr DWORD RPC_C_AUTHN_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_AUTHN_LEVEL_CALL = 3;
constexpr DWORD RPC_C_IMP_LEVEL_IMPERSONATE = 3;
constexpr DWORD EOAC_NONE = 0;
// A single bit, as is the next flag, so the two combine with a bitwise or: 0x10 | 0x20 is 0x30.
constexpr LONG WBEM_FLAG_RETURN_IMMEDIATELY = 0x10;
constexpr LONG WBEM_FLAG_FORWARD_ONLY = 0x20;
constexpr LONG WBEM_INFINITE = -1;

#endif

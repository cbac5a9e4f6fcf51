#include "ComValues.h"

namespace Platform {

BSTR SysAllocString(const OLECHAR* text) {
    return ::SysAllocString(text);
}

void SysFreeString(BSTR text) {
    ::SysFreeString(text);
}

UINT SysStringLen(BSTR text) {
    return ::SysStringLen(text);
}

void VariantInit(VARIANT* value) {
    ::VariantInit(value);
}

HRESULT VariantClear(VARIANT* value) {
    return ::VariantClear(value);
}

} // namespace Platform

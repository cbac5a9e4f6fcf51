// COM's text and value helpers (BSTR and VARIANT): the system's on Windows, the
// platform layer's own elsewhere, with the same contracts.
#pragma once

#include "WmiTypes.h"

namespace Platform {

// A null text gives a null BSTR; null on a failed allocation.
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR text);
// Length in UTF-16 units; 0 for a null BSTR.
UINT SysStringLen(BSTR text);
void VariantInit(VARIANT* value);
// Frees what the value owns and leaves it empty.
HRESULT VariantClear(VARIANT* value);

} // namespace Platform

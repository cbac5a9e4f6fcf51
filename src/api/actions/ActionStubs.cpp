#include "ActionStubs.h"

namespace {

_KRA_Error notSupported() {
    _KRA_Error record{};
    record.status = ZUL_STATUS_NOT_SUPPORTED;
    return record;
}

} // namespace

_KRA_Error KraSetVolCacheSize(_ZUL_VolCacheSize) {
    return notSupported();
}

_KRA_Error KraPassthroughCommand(DWORD, void*, void*, std::uint32_t, _ZUL_DataDirection) {
    return notSupported();
}

_KRA_Error KraReadStorageArea(DWORD, _ZUL_StorageArea, void*, std::uint32_t) {
    return notSupported();
}

_KRA_Error KraWriteStorageArea(DWORD, _ZUL_StorageArea, void*, std::uint32_t) {
    return notSupported();
}

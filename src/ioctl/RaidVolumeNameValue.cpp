#include "RaidVolumeNameValue.h"

#include "CIoctlRaidGetSetConfig.h"

#include "platform/Memory.h"

#include <cstring>
#include <new>
#include <string>

RaidVolumeNameValue::~RaidVolumeNameValue() {
    if (name_ != nullptr) {
        Platform::SecureWipe(name_, SIZE);
        delete[] name_;
    }
}

void RaidVolumeNameValue::Assign(const char* name, DWORD length, const char* method) {
    CConsolidatedError check = CIoctlRaidGetSetConfig::ValidateSerialNumber(name, length);
    if (CConsolidatedError::IsError(check)) {
        throw check;
    }
    if (name_ != nullptr) {
        Platform::SecureWipe(name_, SIZE);
        delete[] name_;
        name_ = nullptr;
    }
    name_ = new (std::nothrow) BYTE[SIZE];
    if (name_ == nullptr) {
        CConsolidatedError error;
        error.SetStatus(CConsolidatedError::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY,
                        (std::string("Malloc returned null in ") + method).c_str());
        throw error;
    }
    std::memset(name_, 0, SIZE);
    std::memcpy(name_, name, length);
}

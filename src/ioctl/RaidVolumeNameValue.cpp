#include "RaidVolumeNameValue.h"

#include "CIoctlRaidGetSetConfig.h"

#include <cstring>
#include <string>

RaidVolumeNameValue::~RaidVolumeNameValue() {
    release_(name_, SIZE);
}

void RaidVolumeNameValue::Assign(const char* name, DWORD length, const char* method) {
    CConsolidatedError check = CIoctlRaidGetSetConfig::ValidateSerialNumber(name, length);
    if (CConsolidatedError::IsError(check)) {
        throw check;
    }
    // The old name goes only after the new one has passed the check, so a rejected name leaves the
    // held one in place.
    release_(name_, SIZE);
    name_ = allocate_(SIZE);
    if (name_ == nullptr) {
        CConsolidatedError error;
        error.SetStatus(CConsolidatedError::ERROR_TYPE_WIN32, ERROR_OUTOFMEMORY,
                        (std::string("Malloc returned null in ") + method).c_str());
        throw error;
    }
    // The allocated buffer is already cleared, so a 5-character name leaves 11 zero bytes behind
    // it.
    std::memcpy(name_, name, length);
}

// The 16-byte volume name that a setter writes, held in a buffer of the request's
// own memory that is wiped before it is released.
#pragma once

#include "CIoctl.h"

class RaidVolumeNameValue {
public:
    static constexpr DWORD SIZE = 16;

    // The request's buffer functions: allocate returns a cleared buffer (null when
    // it fails), release wipes the buffer, frees it and sets the pointer to null.
    using Allocate = BYTE* (*)(DWORD size);
    using Release = void (*)(BYTE*& buffer, DWORD size);

    RaidVolumeNameValue(Allocate allocate, Release release) : allocate_(allocate), release_(release) {}
    ~RaidVolumeNameValue();
    RaidVolumeNameValue(const RaidVolumeNameValue&) = delete;
    RaidVolumeNameValue& operator=(const RaidVolumeNameValue&) = delete;

    // Checks the name with the volume-name rule, wipes and frees any name held, and
    // holds exactly length bytes of it, zero-padded to 16 (a 16-character name has
    // no terminator). Throws the rule's error, or a Win32 error 14 with the debug
    // text "Malloc returned null in <method>", by value.
    void Assign(const char* name, DWORD length, const char* method);
    bool IsSet() const { return name_ != nullptr; }
    // The 16 bytes, or null when no name is held.
    const BYTE* Data() const { return name_; }

private:
    Allocate allocate_;
    Release release_;
    BYTE* name_ = nullptr;
};

// Runs body with the request's lock held: a lock that cannot be taken throws
// 0xA0030134 with method as message; the lock is released also when body throws.
template <typename Body> void WithRequestLock(CIoctl& request, const char* method, Body&& body) {
    if (!request.Lock()) {
        CConsolidatedError error;
        error.SetError(CConsolidatedError::IOCTL_ERROR_LOCK_TIMEOUT, method);
        throw error;
    }
    try {
        body();
    } catch (...) {
        request.Unlock();
        throw;
    }
    request.Unlock();
}

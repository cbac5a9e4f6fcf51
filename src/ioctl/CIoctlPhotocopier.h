// The photocopier requests of the RAID driver: creating, listing and tearing
// down a disk copy and switching a copy's hardware I/O. Each is a bare RAID
// driver frame whose Length is the request's payload size.
#pragma once

#include "CIoctScsiMiniport.h"

namespace Photocopier {

// The driver's control codes of the family (this library's own numbering).
constexpr DWORD CONTROL_CODE_CREATE = 0x80000B00;
constexpr DWORD CONTROL_CODE_DESTROY = 0x80000B01;
constexpr DWORD CONTROL_CODE_LIST_CONFIGURATION = 0x80000B02;
constexpr DWORD CONTROL_CODE_REMOVE_COPY = 0x80000B03;
constexpr DWORD CONTROL_CODE_INSERT_COPY = 0x80000B04;
constexpr DWORD CONTROL_CODE_HW_IO_DISABLE = 0x80000B05;
constexpr DWORD CONTROL_CODE_HW_IO_ENABLE = 0x80000B06;

constexpr DWORD LENGTH_CREATE = 44;
constexpr DWORD LENGTH_DESTROY = 20;
constexpr DWORD LENGTH_LIST_CONFIGURATION = 3388;
constexpr DWORD LENGTH_COPY = 24; // remove, insert, hardware I/O off and on

} // namespace Photocopier

// One request of the family: the frame, and the payload cleared.
class CIoctlPhotocopierRequest : public CIoctScsiMiniport {
public:
    CIoctlPhotocopierRequest(HANDLE device, DWORD controlCode, DWORD payloadLength,
                             const RequestInputTexts& texts);
    ~CIoctlPhotocopierRequest() override = default;

    DWORD GetPayloadLength() const { return payloadLength_; }

protected:
    void _realFormatInputBuffer(CConsolidatedError& error) override;

private:
    DWORD payloadLength_;
    const RequestInputTexts& texts_;
};

class CIoctlPhotocopierCreate : public CIoctlPhotocopierRequest {
public:
    explicit CIoctlPhotocopierCreate(HANDLE device);
};

class CIoctlPhotocopierDestroy : public CIoctlPhotocopierRequest {
public:
    explicit CIoctlPhotocopierDestroy(HANDLE device);
};

class CIoctlPhotocopierListConfiguration : public CIoctlPhotocopierRequest {
public:
    explicit CIoctlPhotocopierListConfiguration(HANDLE device);
};

class CIoctlPhotocopierRemoveCopy : public CIoctlPhotocopierRequest {
public:
    explicit CIoctlPhotocopierRemoveCopy(HANDLE device);
};

class CIoctlPhotocopierInsertCopy : public CIoctlPhotocopierRequest {
public:
    explicit CIoctlPhotocopierInsertCopy(HANDLE device);
};

class CIoctlPhotocopierHwIoDisable : public CIoctlPhotocopierRequest {
public:
    explicit CIoctlPhotocopierHwIoDisable(HANDLE device);
};

class CIoctlPhotocopierHwIoEnable : public CIoctlPhotocopierRequest {
public:
    explicit CIoctlPhotocopierHwIoEnable(HANDLE device);
};

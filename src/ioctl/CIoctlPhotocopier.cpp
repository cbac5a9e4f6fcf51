#include "CIoctlPhotocopier.h"

using namespace Photocopier;

namespace {

// The texts of one request class, named after it.
#define PHOTOCOPIER_TEXTS(name)                                                                              \
    RequestInputTexts {                                                                                      \
        0,                                                                                                   \
            "InBufferSize is too small, must be >= sizeof(SRB_IO_CONTROL) + Length " #name                   \
            "::_realFormatInputBuffer",                                                                      \
            ", sizeof(SRB_IO_CONTROL) + Length= ",                                                           \
            "malloc returned null in " #name "::_realFormatInputBuffer"                                      \
    }

constexpr RequestInputTexts createTexts = PHOTOCOPIER_TEXTS(CIoctlPhotocopierCreate);
constexpr RequestInputTexts destroyTexts = PHOTOCOPIER_TEXTS(CIoctlPhotocopierDestroy);
constexpr RequestInputTexts listTexts = PHOTOCOPIER_TEXTS(CIoctlPhotocopierListConfiguration);
constexpr RequestInputTexts removeTexts = PHOTOCOPIER_TEXTS(CIoctlPhotocopierRemoveCopy);
constexpr RequestInputTexts insertTexts = PHOTOCOPIER_TEXTS(CIoctlPhotocopierInsertCopy);
constexpr RequestInputTexts disableTexts = PHOTOCOPIER_TEXTS(CIoctlPhotocopierHwIoDisable);
constexpr RequestInputTexts enableTexts = PHOTOCOPIER_TEXTS(CIoctlPhotocopierHwIoEnable);

#undef PHOTOCOPIER_TEXTS

} // namespace

CIoctlPhotocopierRequest::CIoctlPhotocopierRequest(HANDLE device, DWORD controlCode, DWORD payloadLength,
                                                   const RequestInputTexts& texts)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_RAID, controlCode, 0,
                        ScsiMiniport::HEADER_SIZE + payloadLength, ScsiMiniport::HEADER_SIZE),
      payloadLength_(payloadLength), texts_(texts) {}

void CIoctlPhotocopierRequest::_realFormatInputBuffer(CConsolidatedError& error) {
    RequestInputTexts texts = texts_;
    texts.structureSize = ScsiMiniport::HEADER_SIZE + payloadLength_;
    if (!allocateInput(error, texts)) {
        return;
    }
    writeFrame(inBuffer_, payloadLength_);
}

CIoctlPhotocopierCreate::CIoctlPhotocopierCreate(HANDLE device)
    : CIoctlPhotocopierRequest(device, CONTROL_CODE_CREATE, LENGTH_CREATE, createTexts) {}
CIoctlPhotocopierDestroy::CIoctlPhotocopierDestroy(HANDLE device)
    : CIoctlPhotocopierRequest(device, CONTROL_CODE_DESTROY, LENGTH_DESTROY, destroyTexts) {}
CIoctlPhotocopierListConfiguration::CIoctlPhotocopierListConfiguration(HANDLE device)
    : CIoctlPhotocopierRequest(device, CONTROL_CODE_LIST_CONFIGURATION, LENGTH_LIST_CONFIGURATION,
                               listTexts) {}
CIoctlPhotocopierRemoveCopy::CIoctlPhotocopierRemoveCopy(HANDLE device)
    : CIoctlPhotocopierRequest(device, CONTROL_CODE_REMOVE_COPY, LENGTH_COPY, removeTexts) {}
CIoctlPhotocopierInsertCopy::CIoctlPhotocopierInsertCopy(HANDLE device)
    : CIoctlPhotocopierRequest(device, CONTROL_CODE_INSERT_COPY, LENGTH_COPY, insertTexts) {}
CIoctlPhotocopierHwIoDisable::CIoctlPhotocopierHwIoDisable(HANDLE device)
    : CIoctlPhotocopierRequest(device, CONTROL_CODE_HW_IO_DISABLE, LENGTH_COPY, disableTexts) {}
CIoctlPhotocopierHwIoEnable::CIoctlPhotocopierHwIoEnable(HANDLE device)
    : CIoctlPhotocopierRequest(device, CONTROL_CODE_HW_IO_ENABLE, LENGTH_COPY, enableTexts) {}

#include "AhciPort.h"

#include "ModelRequests.h"

namespace {

// A send that failed with a Win32 error leaves the port without the request.
void tolerateWin32Failure(CConsolidatedError& error) {
    if (error.GetErrorCode() == CConsolidatedError::ERROR_WIN32_ERROR) {
        error.ResetToSuccessKeepingTexts();
    }
}

} // namespace

AhciPort::~AhciPort() {
    portCapabilities.reset();
    portDeviceMap.reset();
    portSpeed.reset();
}

CConsolidatedError AhciPort::Populate(DeviceLocatorEntry* entry, UCHAR portNumber) {
    CConsolidatedError error;
    if (portCapabilities != nullptr) {
        error.SetError(CConsolidatedError::GENERAL_ERROR_INVALID_STATE,
                       "Duplicate calls to AhciPort::Populate");
        return error;
    }
    portCapabilities = Model::MakeVerifiedRequest<CIoctlMpGetPortCapabilities>(entry, portNumber);
    error = portCapabilities->Invoke();
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not get portCaps info in AhciPort::Populate");
    } else {
        portDeviceMap = Model::MakeVerifiedRequest<CIoctlMpGetPortDeviceMap>(entry, portNumber);
        error = portDeviceMap->Invoke();
    }
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not get portDeviceMap info in AhciPort::Populate");
        tolerateWin32Failure(error);
        portDeviceMap.reset();
    }
    if (CConsolidatedError::IsSuccessful(error) && portDeviceMap != nullptr) {
        portSpeed = Model::MakeVerifiedRequest<CIoctlMpSpeed>(entry, portNumber);
        error = portSpeed->Invoke();
    }
    if (CConsolidatedError::IsError(error)) {
        error.AddDebugInformation("Could not get portSpeed info in AhciPort::Populate");
        tolerateWin32Failure(error);
        portSpeed.reset();
    }
    place(static_cast<DWORD>(portNumber) << 16, "Port", portNumber, Model::DeviceEntryNumber(entry));
    return error;
}

bool AhciPort::HasDevice() const {
    if (portDeviceMap == nullptr) {
        return false;
    }
    return (portDeviceMap->GetPortDeviceMap()[MpPortDeviceMap::OFFSET_MAP] & 0x01) != 0;
}

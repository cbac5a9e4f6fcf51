#include "CIoctlMpCapabilities.h"

#include "platform/ByteOrder.h"

using Error = CConsolidatedError;
using namespace MpCapabilities;

CIoctlMpGetSetCapabilities::CIoctlMpGetSetCapabilities(HANDLE device, DWORD requestParameter,
                                                       DWORD bufferSize, DWORD, DWORD subFunction,
                                                       DWORD dataSize)
    : CIoctScsiMiniport(device, ScsiMiniport::SIGNATURE_MINIPORT, CONTROL_CODE, requestParameter, bufferSize,
                        MINIMUM_REPLY),
      subFunction_(subFunction), dataSize_(dataSize) {}

void CIoctlMpGetSetCapabilities::_realFormatInputBuffer(CConsolidatedError& error) {
    static constexpr ScsiMiniport::InputTexts texts{
        STRUCTURE_SIZE,
        "InBufferSize is too small, must be >= sizeof(GET_SET_CAPABILITIES) "
        "CIoctlMpGetSetCapabilities::_realFormatInputBuffer",
        ", sizeof(GET_SET_CAPABILITIES)= ",
        "malloc returned null in CIoctlMpGetSetCapabilities::_realFormatInputBuffer"};
    if (!allocateInput(error, texts)) {
        return;
    }
    writeFrame(inBuffer_, directRaidIoctlMode.load() ? HEADER_SIZE : dataSize_ + HEADER_SIZE);
    BYTE* payload = inBuffer_ + ScsiMiniport::HEADER_SIZE;
    Platform::WriteLe32(payload + 0, STRUCTURE_SIZE);
    Platform::WriteLe32(payload + 4, 0);
    Platform::WriteLe32(payload + 8, subFunction_);
    Platform::WriteLe32(payload + 12, STRUCTURE_SIZE);
    Platform::WriteLe32(payload + 16, dataSize_);
    Platform::WriteLe32(payload + 20, 0);
}

void CIoctlMpGetSetCapabilities::_realInvoke(CConsolidatedError& error, bool asynchronous, HANDLE event,
                                             ULONG_PTR context) {
    // ERROR_GEN_FAILURE is the send error that selects the fallback.
    invokeWithLegacyFallback(error, asynchronous, event, context, ERROR_GEN_FAILURE);
}

CIoctlMpGetAhciInfo::CIoctlMpGetAhciInfo(HANDLE device)
    : CIoctlMpGetSetCapabilities(device, 0, STRUCTURE_SIZE + AHCI_INFO_DATA_SIZE, 0, SUBFUNCTION_AHCI_INFO,
                                 AHCI_INFO_DATA_SIZE) {}

BYTE* CIoctlMpGetAhciInfo::GetAhciInfo() {
    return verifiedOutput("CIoctlMpGetAhciInfo::GetAhciInfo") + DATA_OFFSET;
}

// The port goes into the upper half of the request parameter: port 3 becomes 0x00030000. The cast
// widens it before the shift.
CIoctlMpSpeed::CIoctlMpSpeed(HANDLE device, UCHAR port)
    : CIoctlMpGetSetCapabilities(device, static_cast<DWORD>(port) << 16, STRUCTURE_SIZE + SPEED_DATA_SIZE, 0,
                                 SUBFUNCTION_SPEED, SPEED_DATA_SIZE) {}

USHORT* CIoctlMpSpeed::GetSpeed() {
    // Points into the reply, not to a copy, with the values two bytes apart in the order
    // _realVerify reads them.
    return reinterpret_cast<USHORT*>(verifiedOutput("CIoctlMpSpeed::GetSpeed") + DATA_OFFSET);
}

void CIoctlMpSpeed::_realVerify(CConsolidatedError& error) {
    CIoctScsiMiniport::_realVerify(error);
    if (Error::IsError(error)) {
        return;
    }
    USHORT controllerMax = Platform::ReadLe16(outBuffer_ + DATA_OFFSET + 4);
    USHORT driverMax = Platform::ReadLe16(outBuffer_ + DATA_OFFSET + 2);
    USHORT speed = Platform::ReadLe16(outBuffer_ + DATA_OFFSET + 0);
    // The limit is inclusive and there is no lower bound, so 0 passes as well as 4.
    if (controllerMax <= MAX_SPEED && driverMax <= MAX_SPEED && speed <= MAX_SPEED) {
        return;
    }
    error.SetError(Error::DRIVER_ERROR_RAID_LOZ_VALIDATION, static_cast<const char*>(nullptr));
    // Only the first value out of range is named, controller maximum before driver maximum before
    // current speed. A reply with speed 3, driver maximum 5 and controller maximum 6 reports the
    // 6.
    if (controllerMax > MAX_SPEED) {
        error.AddErrorMessage("Invalid ControllerMaxSpeed in CIoctlMpSpeed, expected size: %d, actual: %d",
                              static_cast<int>(MAX_SPEED), static_cast<int>(controllerMax));
    } else if (driverMax > MAX_SPEED) {
        error.AddErrorMessage("Invalid DriverMaxSpeed in CIoctlMpSpeed, expected size: %d, actual: %d",
                              static_cast<int>(MAX_SPEED), static_cast<int>(driverMax));
    } else {
        error.AddErrorMessage("Invalid Speed in CIoctlMpSpeed, expected size: %d, actual: %d",
                              static_cast<int>(MAX_SPEED), static_cast<int>(speed));
    }
    // Withdraws the performed state, so that a reply refused for its speeds does not go on
    // counting as good.
    performed_.store(false);
}

CIoctlMpGetPortCapabilities::CIoctlMpGetPortCapabilities(HANDLE device, UCHAR port)
    : CIoctlMpGetSetCapabilities(device, static_cast<DWORD>(port) << 16,
                                 STRUCTURE_SIZE + PORT_CAPABILITIES_DATA_SIZE, 0,
                                 SUBFUNCTION_PORT_CAPABILITIES, PORT_CAPABILITIES_DATA_SIZE) {}

// The data is a single 4-byte word, so only element 0 of the result may be read.
DWORD* CIoctlMpGetPortCapabilities::GetPortCapabilities() {
    return reinterpret_cast<DWORD*>(verifiedOutput("CIoctlMpGetPortCapabilities::GetPortCapabilities") +
                                    DATA_OFFSET);
}

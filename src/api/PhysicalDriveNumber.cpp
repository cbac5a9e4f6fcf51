/*
 * Finds the Windows drive number of a disk by its serial number. It enumerates the present disk
 * interfaces, opens each device path, reads the serial the driver reports and, at the first match,
 * asks that same handle for its device number. An interface that fails along the way is skipped,
 * but its failure stays in the error object and is reported if no later drive matches. Each opened
 * drive is closed before the next interface is tried, and the device list is released on both ways
 * out.
 */
#include "PhysicalDriveNumber.h"

#include "SerialNumberMatch.h"

#include "platform/Clock.h"
#include "platform/DeviceIoEntryPoints.h"
#include "platform/DiskInterfaces.h"
#include "platform/SetupDevices.h"
#include "platform/StorageTypes.h"
#include "platform/ThreadState.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Error = CConsolidatedError;

constexpr DWORD PROPERTY_REPLY_SIZE = 1024;
constexpr std::int32_t NOT_FOUND = -1;

// Without a Win32 code only the library's own error is set, as for a search that simply found
// nothing.
Error failure(DWORD code, const char* message, std::optional<DWORD> win32Error = std::nullopt) {
    Error error;
    if (win32Error) {
        error.SetStatus(Error::ERROR_TYPE_WIN32, *win32Error);
    }
    error.SetError(code, message);
    return error;
}

// The interface's device path; none, with the failure in error, when it cannot be read.
std::optional<std::string> devicePathOf(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& interfaceData, Error& error) {
    DWORD required = 0;
    // Called without a buffer just to learn the size, so failing with ERROR_INSUFFICIENT_BUFFER is
    // the expected outcome and any other error drops the interface.
    if (!Platform::SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, nullptr, 0, &required, nullptr)) {
        DWORD lastError = Platform::GetLastError();
        if (lastError != ERROR_INSUFFICIENT_BUFFER) {
            error = failure(Error::GENERAL_ERROR_INVALID_VALUE,
                            "Received unexpected error from first SetupDiGetInterfaceDetail in "
                            "getPhysicalDriveNumberForDisk",
                            lastError);
            return std::nullopt;
        }
    }
    // Room for the size the system asked for and a terminator of our own.
    std::size_t size = std::max<std::size_t>(required, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A));
    // The system is told size, not size + 1, so the last zero byte is never overwritten and the
    // path stays terminated.
    std::vector<std::uint8_t> buffer(size + 1, 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
    // Windows expects the size of the fixed structure here, not that of the whole buffer, and
    // rejects the call otherwise.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!Platform::SetupDiGetDeviceInterfaceDetailA(set, &interfaceData, detail, static_cast<DWORD>(size),
                                                    nullptr, nullptr)) {
        error = failure(Error::GENERAL_ERROR_INVALID_VALUE,
                        "Received unexpected error from second SetupDiGetInterfaceDetail in "
                        "getPhysicalDriveNumberForDisk",
                        Platform::GetLastError());
        return std::nullopt;
    }
    const char* path = detail->DevicePath;
    std::size_t room = buffer.size() - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    return std::string(path, strnlen(path, room));
}

// The requests are sent synchronously, so the drive is opened without overlapped I/O.
HANDLE openDrive(const std::string& path, Error& error) {
    DWORD lastError = 0;
    for (int attempt = 1; attempt <= PHYSICAL_DRIVE_OPEN_ATTEMPTS; ++attempt) {
        HANDLE drive = createFileAPtr(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (drive != INVALID_HANDLE_VALUE) {
            return drive;
        }
        // Read before the pause, since a later system call may replace the thread's last error.
        lastError = Platform::GetLastError();
        // No pause follows the final attempt, as nothing is left to wait for.
        if (attempt < PHYSICAL_DRIVE_OPEN_ATTEMPTS) {
            Platform::Sleep(PHYSICAL_DRIVE_OPEN_PAUSE_MILLISECONDS);
        }
    }
    error = failure(Error::GENERAL_ERROR_INVALID_VALUE,
                    "Could not get handle for device path in getPhysicalDriveNumberForDisk", lastError);
    return INVALID_HANDLE_VALUE;
}

// The serial number of the device descriptor, read only from the bytes the
// driver returned; none, with the failure in error, when the request fails.
std::optional<std::string> reportedSerialOf(HANDLE drive, Error& error) {
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<std::uint8_t> reply(PROPERTY_REPLY_SIZE, 0);
    DWORD returned = 0;
    if (!deviceIoControlPtr(drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, reply.data(),
                            static_cast<DWORD>(reply.size()), &returned, nullptr)) {
        error = failure(Error::IOCTL_ERROR_CALL_FAILED,
                        "DeviceIoControl failed in calling IOCTL_STORAGE_QUERY_PROPERTY in "
                        "performSerialNumberGetAndCompare",
                        Platform::GetLastError());
        return std::nullopt;
    }
    returned = std::min<DWORD>(returned, PROPERTY_REPLY_SIZE);
    constexpr std::size_t offsetEnd = offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset) + sizeof(DWORD);
    // A short reply may end before the offset field, whose bytes would then be the buffer's zeros
    // and not the driver's data.
    if (returned < offsetEnd) {
        return std::string();
    }
    DWORD offset = 0;
    // Copied bytewise because the reply is a plain byte buffer.
    std::memcpy(&offset, reply.data() + offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset),
                sizeof offset);
    // Offset 0 is how the descriptor says there is no serial; an offset at or past the end would
    // point outside the returned bytes.
    if (offset == 0 || offset >= returned) {
        return std::string();
    }
    const char* serial = reinterpret_cast<const char*>(reply.data() + offset);
    // The text need not be terminated within the reply: with offset 100 and 120 bytes returned, at
    // most 20 characters are read.
    return std::string(serial, strnlen(serial, returned - offset));
}

std::int32_t deviceNumberOf(HANDLE drive, Error& error) {
    STORAGE_DEVICE_NUMBER number{};
    DWORD returned = 0;
    if (!deviceIoControlPtr(drive, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof number,
                            &returned, nullptr) ||
        returned < sizeof number) {
        error = failure(Error::IOCTL_ERROR_CALL_FAILED,
                        "DeviceIoControl failed in calling IOCTL_STORAGE_GET_DEVICE_NUMBER in "
                        "performSerialNumberGetAndCompare",
                        Platform::GetLastError());
        return NOT_FOUND;
    }
    // Clears what interfaces skipped earlier left behind, so that a found number comes with a
    // success result.
    error = Error();
    return static_cast<std::int32_t>(number.DeviceNumber);
}

} // namespace

std::int32_t getPhysicalDriveNumberForDisk(const _KRA_EndDeviceInfo* info, CConsolidatedError& error) {
    error = Error();
    // Bounded by the field size, so a serial that fills the field without a terminator is read
    // correctly.
    const std::string wanted(info->serialNo, strnlen(info->serialNo, sizeof info->serialNo));
    HDEVINFO set = Platform::SetupDiGetClassDevsA(&Platform::DiskInterfaceClass, nullptr, nullptr,
                                                  DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set != INVALID_HANDLE_VALUE) {
        for (DWORD index = 0;; ++index) {
            SP_DEVICE_INTERFACE_DATA interfaceData{};
            interfaceData.cbSize = sizeof interfaceData;
            // The enumeration ends at the first index the system refuses, which is the normal end
            // of the list.
            if (!Platform::SetupDiEnumDeviceInterfaces(set, nullptr, &Platform::DiskInterfaceClass, index,
                                                       &interfaceData)) {
                break;
            }
            std::optional<std::string> path = devicePathOf(set, interfaceData, error);
            if (!path) {
                continue;
            }
            HANDLE drive = openDrive(*path, error);
            if (drive == INVALID_HANDLE_VALUE) {
                continue;
            }
            std::optional<std::string> reported = reportedSerialOf(drive, error);
            // A drive without a serial is ruled out before the comparison, so it is never taken
            // for the wanted disk.
            if (reported && !reported->empty() && SerialNumbersMatch(*reported, wanted)) {
                // The first match ends the search even if its number cannot be read; the result is
                // then -1 with that failure in error.
                std::int32_t number = deviceNumberOf(drive, error);
                closeHandlePtr(drive);
                Platform::SetupDiDestroyDeviceInfoList(set);
                return number;
            }
            closeHandlePtr(drive);
        }
        Platform::SetupDiDestroyDeviceInfoList(set);
    }
    // A failure recorded by a skipped interface says more than the general message, so the latest
    // one is kept.
    if (Error::IsSuccessful(error)) {
        error = failure(
            Error::GENERAL_ERROR_INVALID_VALUE,
            "No physical drive reports the serial number of the disk in getPhysicalDriveNumberForDisk");
    }
    return NOT_FOUND;
}

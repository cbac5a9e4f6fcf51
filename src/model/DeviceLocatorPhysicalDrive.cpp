#include "DeviceLocatorPhysicalDrive.h"

#include "WmiDiskList.h"

#include "platform/DeviceIoEntryPoints.h"
#include "platform/ScsiTypes.h"
#include "platform/SetupDevices.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace DeviceLocator {
namespace {

// The pass-through request with room for sense data after it, as the driver expects.
struct PassThroughWithSense {
    SCSI_PASS_THROUGH_DIRECT request;
    ULONG filler;
    UCHAR sense[32];
};
static_assert(sizeof(PassThroughWithSense) == 96, "the request is 96 bytes");
static_assert(offsetof(PassThroughWithSense, sense) == 60, "sense data follows the request at 60");

constexpr DWORD INQUIRY_DATA_SIZE = 256;
constexpr ULONG INQUIRY_TIMEOUT_SECONDS = 2;
// INQUIRY of vital product data, unit serial number page, allocation length 128.
constexpr UCHAR SERIAL_INQUIRY_CDB[6] = {0x12, 0x01, 0x80, 0x00, 0x80, 0x00};
// Page header: bytes 2 and 3 hold the length of what follows it, most
// significant byte first.
constexpr std::size_t PAGE_HEADER_SIZE = 4;
constexpr std::size_t PAGE_LENGTH_OFFSET = 2;
constexpr DWORD FILE_ATTRIBUTE_FLAGS = 4;

void buildSerialInquiry(PassThroughWithSense& request, std::uint8_t* data) {
    std::memset(&request, 0, sizeof request);
    request.request.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    request.request.PathId = 0;
    request.request.TargetId = 1;
    request.request.Lun = 0;
    request.request.CdbLength = sizeof SERIAL_INQUIRY_CDB;
    request.request.SenseInfoLength = 0;
    request.request.SenseInfoOffset = offsetof(PassThroughWithSense, sense);
    request.request.DataIn = SCSI_IOCTL_DATA_IN;
    request.request.DataTransferLength = INQUIRY_DATA_SIZE;
    request.request.DataBuffer = data;
    request.request.TimeOutValue = INQUIRY_TIMEOUT_SECONDS;
    std::memcpy(request.request.Cdb, SERIAL_INQUIRY_CDB, sizeof SERIAL_INQUIRY_CDB);
}

// Asks the drive for its serial number. False when the drive does not answer;
// otherwise the serial is the page's text up to its first zero byte, read only
// from the bytes the drive transferred and within the page's own length.
bool readSerial(HANDLE drive, std::string& serial) {
    PassThroughWithSense request;
    std::vector<std::uint8_t> data(INQUIRY_DATA_SIZE, 0);
    buildSerialInquiry(request, data.data());
    DWORD returned = 0;
    if (!Platform::DeviceIoControl(drive, IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof request, &request,
                                   sizeof request, &returned, nullptr)) {
        return false;
    }
    // The transferred length lies in the returned request; without it nothing
    // is known about the data.
    if (returned < sizeof(SCSI_PASS_THROUGH_DIRECT)) {
        return false;
    }
    std::size_t transferred = std::min<std::size_t>(request.request.DataTransferLength, INQUIRY_DATA_SIZE);
    serial.clear();
    if (transferred < PAGE_HEADER_SIZE) {
        return true;
    }
    std::size_t pageLength = (std::size_t{data[PAGE_LENGTH_OFFSET]} << 8) | data[PAGE_LENGTH_OFFSET + 1];
    std::size_t end = std::min(transferred, PAGE_HEADER_SIZE + pageLength);
    const auto* first = reinterpret_cast<const char*>(data.data() + PAGE_HEADER_SIZE);
    const auto* last = reinterpret_cast<const char*>(data.data() + end);
    serial.assign(first, std::find(first, last, '\0'));
    return true;
}

bool isListed(const std::vector<WmiDiskEntry>& disks, const std::string& path) {
    return std::any_of(disks.begin(), disks.end(),
                       [&](const WmiDiskEntry& disk) { return disk.name == path; });
}

} // namespace

HANDLE FindPhysicalDriveBySerial(const char* serial) {
    if (serial == nullptr || serial[0] == '\0') {
        return INVALID_HANDLE_VALUE;
    }
    std::vector<WmiDiskEntry> disks = GetWmiDiskList();
    bool useList = isWmiUsable();
    for (int number = 0; number <= LAST_PHYSICAL_DRIVE; ++number) {
        char path[32];
        std::snprintf(path, sizeof path, "\\\\.\\PHYSICALDRIVE%d", number);
        if (useList && !isListed(disks, path)) {
            return INVALID_HANDLE_VALUE;
        }
        HANDLE drive = createFileAPtr(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_FLAGS, nullptr);
        if (drive == INVALID_HANDLE_VALUE) {
            continue;
        }
        std::string reported;
        if (readSerial(drive, reported) && !reported.empty() && reported.size() <= MAX_DRIVE_SERIAL_LENGTH &&
            reported == serial) {
            return drive;
        }
        closeHandlePtr(drive);
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace DeviceLocator

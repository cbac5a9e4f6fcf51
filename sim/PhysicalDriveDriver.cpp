#include "PhysicalDriveDriver.h"

#include "SrbFrame.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Sim {
namespace {

constexpr DWORD IOCTL_DISK_UPDATE_PROPERTIES = 0x70140;
constexpr DWORD IOCTL_SCSI_PASS_THROUGH_DIRECT = 0x4D014;

// SCSI_PASS_THROUGH_DIRECT of a 64-bit process, by offset.
namespace Sptd {
constexpr DWORD LENGTH = 0;           // USHORT
constexpr DWORD SCSI_STATUS = 2;      // UCHAR
constexpr DWORD CDB_LENGTH = 6;       // UCHAR
constexpr DWORD SENSE_LENGTH = 7;     // UCHAR
constexpr DWORD DATA_IN = 8;          // UCHAR
constexpr DWORD TRANSFER_LENGTH = 12; // ULONG
constexpr DWORD TIMEOUT = 16;         // ULONG
constexpr DWORD DATA_BUFFER = 24;     // PVOID
constexpr DWORD SENSE_OFFSET = 32;    // ULONG
constexpr DWORD CDB = 36;             // UCHAR[16]
constexpr DWORD SIZE = 56;
} // namespace Sptd

constexpr std::uint8_t SCSI_IOCTL_DATA_IN = 1;
constexpr std::uint8_t INQUIRY = 0x12;
constexpr std::uint8_t EVPD = 0x01;
constexpr std::uint8_t UNIT_SERIAL_NUMBER_PAGE = 0x80;

} // namespace

std::string PhysicalDrive::Path() const { return "\\\\.\\PhysicalDrive" + std::to_string(number); }

std::string PhysicalDrive::WmiName() const { return "\\\\.\\PHYSICALDRIVE" + std::to_string(number); }

PhysicalDriveDriver::PhysicalDriveDriver(std::shared_ptr<PhysicalDrive> drive) : drive_(std::move(drive)) {}

std::string PhysicalDriveDriver::Classify(const IoRequest& request) const {
    switch (request.ioControlCode) {
    case IOCTL_DISK_UPDATE_PROPERTIES:
        return PhysicalDriveKinds::UPDATE_PROPERTIES;
    case IOCTL_SCSI_PASS_THROUGH_DIRECT:
        return PhysicalDriveKinds::SERIAL_INQUIRY;
    default:
        return "";
    }
}

IoReply PhysicalDriveDriver::Handle(const IoRequest& request) {
    if (request.ioControlCode == IOCTL_SCSI_PASS_THROUGH_DIRECT) {
        return serialInquiry(request);
    }
    return updateProperties(request);
}

IoReply PhysicalDriveDriver::updateProperties(const IoRequest& request) {
    if (request.inputSize != 0 || request.outputSize != 0) {
        return Violation(SrbFrame::Mismatch("IOCTL_DISK_UPDATE_PROPERTIES buffer size",
                                            request.inputSize + request.outputSize, 0));
    }
    ++drive_->propertyUpdates;
    return IoReply{};
}

IoReply PhysicalDriveDriver::serialInquiry(const IoRequest& request) {
    if (request.input == nullptr || request.inputSize < Sptd::SIZE) {
        return Violation(SrbFrame::Mismatch("SCSI_PASS_THROUGH_DIRECT input size", request.inputSize, Sptd::SIZE));
    }
    if (request.output == nullptr || request.outputSize < Sptd::SIZE) {
        return Violation(SrbFrame::Mismatch("SCSI_PASS_THROUGH_DIRECT output size", request.outputSize, Sptd::SIZE));
    }
    const std::uint8_t* in = request.input;
    if (Platform::ReadLe16(in + Sptd::LENGTH) != Sptd::SIZE) {
        return Violation(SrbFrame::Mismatch("SCSI_PASS_THROUGH_DIRECT.Length", Platform::ReadLe16(in + Sptd::LENGTH),
                                            Sptd::SIZE));
    }
    std::uint8_t senseLength = in[Sptd::SENSE_LENGTH];
    std::uint32_t senseOffset = Platform::ReadLe32(in + Sptd::SENSE_OFFSET);
    if (senseLength != 0 && (senseOffset < Sptd::SIZE || senseOffset + senseLength > request.outputSize)) {
        return Violation("sense data outside the output buffer");
    }
    std::uint8_t cdbLength = in[Sptd::CDB_LENGTH];
    const std::uint8_t* cdb = in + Sptd::CDB;
    if (cdbLength != 6 || cdb[0] != INQUIRY || (cdb[1] & EVPD) == 0 || cdb[2] != UNIT_SERIAL_NUMBER_PAGE) {
        return Violation("not an INQUIRY of the unit serial number page");
    }
    if (in[Sptd::DATA_IN] != SCSI_IOCTL_DATA_IN) {
        return Violation(SrbFrame::Mismatch("SCSI_PASS_THROUGH_DIRECT.DataIn", in[Sptd::DATA_IN], SCSI_IOCTL_DATA_IN));
    }
    if (Platform::ReadLe32(in + Sptd::TIMEOUT) == 0) {
        return Violation("SCSI_PASS_THROUGH_DIRECT.TimeOutValue is 0");
    }
    std::uint32_t bufferLength = Platform::ReadLe32(in + Sptd::TRANSFER_LENGTH);
    void* dataBuffer = nullptr;
    std::memcpy(&dataBuffer, in + Sptd::DATA_BUFFER, sizeof dataBuffer);
    if (dataBuffer == nullptr && bufferLength != 0) {
        return Violation("SCSI_PASS_THROUGH_DIRECT.DataBuffer is null");
    }
    std::uint32_t allocation = (static_cast<std::uint32_t>(cdb[3]) << 8) | cdb[4];

    // The page: peripheral device type 0, page code, length (most significant
    // byte first), data.
    std::vector<std::uint8_t> page = {0x00, UNIT_SERIAL_NUMBER_PAGE, 0x00, 0x00};
    page.insert(page.end(), drive_->serial.begin(), drive_->serial.end());
    std::uint16_t pageLength = drive_->pageLength
                                   ? *drive_->pageLength
                                   : static_cast<std::uint16_t>(std::min<std::size_t>(drive_->serial.size(), 0xFFFF));
    page[2] = static_cast<std::uint8_t>(pageLength >> 8);
    page[3] = static_cast<std::uint8_t>(pageLength & 0xFF);
    auto written = static_cast<std::uint32_t>(std::min<std::size_t>({page.size(), allocation, bufferLength}));
    if (written > 0) {
        std::memcpy(dataBuffer, page.data(), written);
    }
    std::uint32_t transferred = written > drive_->transferShortBy ? written - drive_->transferShortBy : 0;
    ++drive_->serialInquiries;

    // The request comes back with its status and the length transferred; the data
    // went to the caller's buffer, not to the system buffer.
    std::uint8_t* out = request.output;
    if (out != in) {
        std::memmove(out, in, Sptd::SIZE);
    }
    out[Sptd::SCSI_STATUS] = 0;
    out[Sptd::SENSE_LENGTH] = 0;
    Platform::WriteLe32(out + Sptd::TRANSFER_LENGTH, transferred);
    IoReply reply;
    reply.bytesReturned = Sptd::SIZE;
    return reply;
}

} // namespace Sim

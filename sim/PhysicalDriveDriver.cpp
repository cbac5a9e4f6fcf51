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
constexpr DWORD IOCTL_STORAGE_QUERY_PROPERTY = 0x2D1400;
constexpr DWORD IOCTL_STORAGE_GET_DEVICE_NUMBER = 0x2D1080;
constexpr DWORD IOCTL_DISK_GET_CACHE_INFORMATION = 0x740D4;
constexpr DWORD IOCTL_DISK_SET_CACHE_INFORMATION = 0x7C0D8;

// DISK_CACHE_INFORMATION, by offset: three flags, two retention priorities
// (enumerations of 32 bits), the prefetch limit, the prefetch form and the
// prefetch values (three words in the scalar form, two in the block form).
namespace CacheRecord {
constexpr DWORD PARAMETERS_SAVABLE = 0, READ_CACHE = 1, WRITE_CACHE = 2, READ_RETENTION = 4,
                WRITE_RETENTION = 8, DISABLE_PREFETCH_LENGTH = 12, PREFETCH_SCALAR = 14, MINIMUM = 16,
                MAXIMUM = 18, MAXIMUM_BLOCKS = 20, SIZE = 24;
constexpr std::uint32_t LAST_PRIORITY = 2;
} // namespace CacheRecord

// STORAGE_PROPERTY_QUERY and STORAGE_DEVICE_DESCRIPTOR, by offset.
namespace PropertyQuery {
constexpr DWORD PROPERTY_ID = 0, QUERY_TYPE = 4, SIZE = 12;
constexpr std::uint32_t STORAGE_DEVICE_PROPERTY = 0, STANDARD_QUERY = 0;
} // namespace PropertyQuery
namespace Descriptor {
constexpr DWORD VERSION = 0, SIZE = 4, DEVICE_TYPE = 8, VENDOR_OFFSET = 12, PRODUCT_OFFSET = 16,
                REVISION_OFFSET = 20, SERIAL_OFFSET = 24, BUS_TYPE = 28, RAW_LENGTH = 32, HEADER = 40;
constexpr std::uint32_t BUS_TYPE_RAID = 8;
} // namespace Descriptor
// STORAGE_DEVICE_NUMBER: device type, device number, partition number.
constexpr DWORD DEVICE_NUMBER_SIZE = 12;
constexpr std::uint32_t FILE_DEVICE_DISK = 7;

// SCSI_PASS_THROUGH_DIRECT of a 64-bit process, by offset.
namespace Sptd {
constexpr DWORD LENGTH = 0;           // USHORT
constexpr DWORD SCSI_STATUS = 2;      // UCHAR
constexpr DWORD CDB_LENGTH = 6;       // UCHAR
constexpr DWORD SENSE_LENGTH = 7;     // UCHAR
constexpr DWORD DATA_IN = 8;          // UCHAR
constexpr DWORD TRANSFER_LENGTH = 12; // ULONG
constexpr DWORD TIMEOUT = 16;         // ULONG
// The 8-byte pointer has to be aligned, so four bytes of padding follow TIMEOUT: 16 + 4 = 20, and
// the pointer starts at 24.
constexpr DWORD DATA_BUFFER = 24;     // PVOID
constexpr DWORD SENSE_OFFSET = 32;    // ULONG
constexpr DWORD CDB = 36;             // UCHAR[16]
// The 16 CDB bytes end at 36 + 16 = 52, which is padded to 56 to keep the structure a multiple of
// 8.
constexpr DWORD SIZE = 56;
} // namespace Sptd

constexpr std::uint8_t SCSI_IOCTL_DATA_IN = 1;
constexpr std::uint8_t INQUIRY = 0x12;
constexpr std::uint8_t EVPD = 0x01;
constexpr std::uint8_t UNIT_SERIAL_NUMBER_PAGE = 0x80;

} // namespace

std::string PhysicalDrive::Path() const {
    return "\\\\.\\PhysicalDrive" + std::to_string(number);
}

std::string PhysicalDrive::InterfacePath() const {
    // The number forms the instance part of the path, which keeps drives with different numbers
    // apart. The GUID is that of the disk device interface class.
    return "\\\\?\\scsi#disk&ven_quarn&prod_sim#" + std::to_string(number) +
           "#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
}

std::string PhysicalDrive::DescriptorSerial() const {
    // A serial of "AB", a zero byte and "CD" gives "AB". Without a zero byte find returns npos and
    // substr takes the whole string. An explicit descriptorSerial wins over both, even when it is
    // empty.
    return descriptorSerial.value_or(serial.substr(0, serial.find('\0')));
}

std::string PhysicalDrive::WmiName() const {
    return "\\\\.\\PHYSICALDRIVE" + std::to_string(number);
}

PhysicalDriveDriver::PhysicalDriveDriver(std::shared_ptr<PhysicalDrive> drive) : drive_(std::move(drive)) {}

std::string PhysicalDriveDriver::Classify(const IoRequest& request) const {
    switch (request.ioControlCode) {
    case IOCTL_DISK_UPDATE_PROPERTIES:
        return PhysicalDriveKinds::UPDATE_PROPERTIES;
    case IOCTL_SCSI_PASS_THROUGH_DIRECT:
        return PhysicalDriveKinds::SERIAL_INQUIRY;
    case IOCTL_STORAGE_QUERY_PROPERTY:
        return PhysicalDriveKinds::STORAGE_QUERY;
    case IOCTL_STORAGE_GET_DEVICE_NUMBER:
        return PhysicalDriveKinds::DEVICE_NUMBER;
    case IOCTL_DISK_GET_CACHE_INFORMATION:
        return PhysicalDriveKinds::GET_CACHE;
    case IOCTL_DISK_SET_CACHE_INFORMATION:
        return PhysicalDriveKinds::SET_CACHE;
    default:
        return "";
    }
}

IoReply PhysicalDriveDriver::Handle(const IoRequest& request) {
    switch (request.ioControlCode) {
    case IOCTL_SCSI_PASS_THROUGH_DIRECT:
        return serialInquiry(request);
    case IOCTL_STORAGE_QUERY_PROPERTY:
        return storageQuery(request);
    case IOCTL_STORAGE_GET_DEVICE_NUMBER:
        return deviceNumberOf(request);
    case IOCTL_DISK_GET_CACHE_INFORMATION:
        return getCache(request);
    case IOCTL_DISK_SET_CACHE_INFORMATION:
        return setCache(request);
    default:
        return updateProperties(request);
    }
}

IoReply PhysicalDriveDriver::storageQuery(const IoRequest& request) {
    if (request.input == nullptr || request.inputSize < PropertyQuery::SIZE) {
        return Violation(
            SrbFrame::Mismatch("STORAGE_PROPERTY_QUERY size", request.inputSize, PropertyQuery::SIZE));
    }
    if (Platform::ReadLe32(request.input + PropertyQuery::PROPERTY_ID) !=
            PropertyQuery::STORAGE_DEVICE_PROPERTY ||
        Platform::ReadLe32(request.input + PropertyQuery::QUERY_TYPE) != PropertyQuery::STANDARD_QUERY) {
        return Violation("not a standard query of the device property");
    }
    // The descriptor, then its texts, each terminated.
    std::vector<std::uint8_t> descriptor(Descriptor::HEADER, 0);
    auto appendText = [&](DWORD offsetField, const std::string& text) {
        Platform::WriteLe32(descriptor.data() + offsetField, static_cast<std::uint32_t>(descriptor.size()));
        descriptor.insert(descriptor.end(), text.begin(), text.end());
        descriptor.push_back(0);
    };
    appendText(Descriptor::VENDOR_OFFSET, "QUARN");
    appendText(Descriptor::PRODUCT_OFFSET, drive_->model);
    appendText(Descriptor::REVISION_OFFSET, "1.0");
    appendText(Descriptor::SERIAL_OFFSET, drive_->DescriptorSerial());
    Platform::WriteLe32(descriptor.data() + Descriptor::VERSION, Descriptor::HEADER);
    Platform::WriteLe32(descriptor.data() + Descriptor::SIZE, static_cast<std::uint32_t>(descriptor.size()));
    descriptor[Descriptor::DEVICE_TYPE] = 0;
    Platform::WriteLe32(descriptor.data() + Descriptor::BUS_TYPE, Descriptor::BUS_TYPE_RAID);
    Platform::WriteLe32(descriptor.data() + Descriptor::RAW_LENGTH, 0);
    ++drive_->descriptorQueries;
    auto written = static_cast<DWORD>(std::min<std::size_t>(descriptor.size(), request.outputSize));
    if (written > 0) {
        std::memcpy(request.output, descriptor.data(), written);
    }
    IoReply reply;
    reply.bytesReturned = written;
    return reply;
}

IoReply PhysicalDriveDriver::deviceNumberOf(const IoRequest& request) {
    if (request.output == nullptr || request.outputSize < DEVICE_NUMBER_SIZE) {
        IoReply reply;
        reply.succeeded = false;
        reply.lastError = ERROR_INSUFFICIENT_BUFFER;
        return reply;
    }
    Platform::WriteLe32(request.output, FILE_DEVICE_DISK);
    // This can differ from the number in the drive's path when deviceNumber is set.
    Platform::WriteLe32(request.output + 4, drive_->DeviceNumber());
    // Partition 0 stands for the disk as a whole.
    Platform::WriteLe32(request.output + 8, 0);
    ++drive_->deviceNumberQueries;
    IoReply reply;
    reply.bytesReturned = DEVICE_NUMBER_SIZE;
    return reply;
}

IoReply PhysicalDriveDriver::getCache(const IoRequest& request) {
    if (request.output == nullptr || request.outputSize < CacheRecord::SIZE) {
        IoReply reply;
        reply.succeeded = false;
        reply.lastError = ERROR_INSUFFICIENT_BUFFER;
        return reply;
    }
    const DiskCacheSettings& cache = drive_->cache;
    std::uint8_t* out = request.output;
    std::memset(out, 0, CacheRecord::SIZE);
    out[CacheRecord::PARAMETERS_SAVABLE] = cache.parametersSavable ? 1 : 0;
    out[CacheRecord::READ_CACHE] = cache.readCache ? 1 : 0;
    out[CacheRecord::WRITE_CACHE] = cache.writeCache ? 1 : 0;
    Platform::WriteLe32(out + CacheRecord::READ_RETENTION, cache.readRetentionPriority);
    Platform::WriteLe32(out + CacheRecord::WRITE_RETENTION, cache.writeRetentionPriority);
    Platform::WriteLe16(out + CacheRecord::DISABLE_PREFETCH_LENGTH, cache.disablePrefetchTransferLength);
    out[CacheRecord::PREFETCH_SCALAR] = cache.prefetchScalar ? 1 : 0;
    Platform::WriteLe16(out + CacheRecord::MINIMUM, cache.prefetchMinimum);
    Platform::WriteLe16(out + CacheRecord::MAXIMUM, cache.prefetchMaximum);
    if (cache.prefetchScalar) {
        Platform::WriteLe16(out + CacheRecord::MAXIMUM_BLOCKS, cache.prefetchMaximumBlocks);
    }
    ++drive_->cacheReads;
    IoReply reply;
    reply.bytesReturned = CacheRecord::SIZE;
    return reply;
}

IoReply PhysicalDriveDriver::setCache(const IoRequest& request) {
    if (request.input == nullptr || request.inputSize < CacheRecord::SIZE) {
        return Violation(
            SrbFrame::Mismatch("DISK_CACHE_INFORMATION size", request.inputSize, CacheRecord::SIZE));
    }
    const std::uint8_t* in = request.input;
    for (DWORD flag : {CacheRecord::PARAMETERS_SAVABLE, CacheRecord::READ_CACHE, CacheRecord::WRITE_CACHE,
                       CacheRecord::PREFETCH_SCALAR}) {
        if (in[flag] > 1) {
            return Violation("DISK_CACHE_INFORMATION flag at " + std::to_string(flag) + " is not 0 or 1");
        }
    }
    std::uint32_t readPriority = Platform::ReadLe32(in + CacheRecord::READ_RETENTION);
    std::uint32_t writePriority = Platform::ReadLe32(in + CacheRecord::WRITE_RETENTION);
    if (readPriority > CacheRecord::LAST_PRIORITY || writePriority > CacheRecord::LAST_PRIORITY) {
        return Violation("DISK_CACHE_INFORMATION retention priority out of range");
    }
    // The drive takes every setting of the record: the caching mode page is
    // written as a whole.
    DiskCacheSettings& cache = drive_->cache;
    cache.parametersSavable = in[CacheRecord::PARAMETERS_SAVABLE] != 0;
    cache.readCache = in[CacheRecord::READ_CACHE] != 0;
    cache.writeCache = in[CacheRecord::WRITE_CACHE] != 0;
    cache.readRetentionPriority = readPriority;
    cache.writeRetentionPriority = writePriority;
    cache.disablePrefetchTransferLength = Platform::ReadLe16(in + CacheRecord::DISABLE_PREFETCH_LENGTH);
    cache.prefetchScalar = in[CacheRecord::PREFETCH_SCALAR] != 0;
    cache.prefetchMinimum = Platform::ReadLe16(in + CacheRecord::MINIMUM);
    cache.prefetchMaximum = Platform::ReadLe16(in + CacheRecord::MAXIMUM);
    cache.prefetchMaximumBlocks =
        cache.prefetchScalar ? Platform::ReadLe16(in + CacheRecord::MAXIMUM_BLOCKS) : 0;
    ++drive_->cacheWrites;
    if (drive_->writeCacheChanged) {
        drive_->writeCacheChanged(cache.writeCache);
    }
    return IoReply{};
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
        return Violation(
            SrbFrame::Mismatch("SCSI_PASS_THROUGH_DIRECT input size", request.inputSize, Sptd::SIZE));
    }
    if (request.output == nullptr || request.outputSize < Sptd::SIZE) {
        return Violation(
            SrbFrame::Mismatch("SCSI_PASS_THROUGH_DIRECT output size", request.outputSize, Sptd::SIZE));
    }
    const std::uint8_t* in = request.input;
    if (Platform::ReadLe16(in + Sptd::LENGTH) != Sptd::SIZE) {
        return Violation(SrbFrame::Mismatch("SCSI_PASS_THROUGH_DIRECT.Length",
                                            Platform::ReadLe16(in + Sptd::LENGTH), Sptd::SIZE));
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
        return Violation(
            SrbFrame::Mismatch("SCSI_PASS_THROUGH_DIRECT.DataIn", in[Sptd::DATA_IN], SCSI_IOCTL_DATA_IN));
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
    std::uint16_t pageLength =
        drive_->pageLength ? *drive_->pageLength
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

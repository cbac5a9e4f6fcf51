// A controller as its driver reports it, and the container of the controllers of
// one discovery, by identifier and by controller number.
#pragma once

#include "DeviceHandle.h"
#include "ManagementRequests.h"
#include "ZulTypes.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ZUL {

// Controller info entry (335 bytes, little-endian, unaligned).
namespace ControllerEntry {
inline constexpr std::uint32_t Size = ControllerInfoEntrySize;
inline constexpr std::uint32_t IdentifierOffset = 0;
inline constexpr std::uint32_t NameOffset = 16;
inline constexpr std::uint32_t NameSize = 256;
inline constexpr std::uint32_t NumberOffset = 274;
inline constexpr std::uint32_t MaxVolumesPerArrayOffset = 296;
inline constexpr std::uint32_t TypeOffset = 303;
} // namespace ControllerEntry

// RAID-level descriptors of the capabilities reply: 10 bytes each, at most 4.
namespace RaidLevelDescriptor {
inline constexpr std::uint32_t Size = 10;
inline constexpr std::uint32_t ValueOffset = 3;
inline constexpr unsigned MaximumCount = 4;
} // namespace RaidLevelDescriptor

class Controller {
public:
    using Entry = std::array<std::uint8_t, ControllerEntry::Size>;
    using Descriptor = std::array<std::uint8_t, RaidLevelDescriptor::Size>;

    // Copies the 335 bytes of the entry.
    Controller(const std::uint8_t* entry, std::shared_ptr<DeviceHandle> device);

    const std::shared_ptr<DeviceHandle>& GetDeviceHandle() const { return device_; }
    const Entry& GetEntry() const { return entry_; }
    _zul_guid GetIdentifier() const;
    // The 256 name bytes up to the first zero byte; the driver need not end them.
    std::string GetName() const;
    std::uint16_t GetNumber() const;
    std::uint16_t GetMaxVolumesPerArray() const;
    zul_controller_type GetType() const;

    // The largest value at bytes 3-4 of the descriptors; 0 without descriptors.
    std::uint16_t GetDescriptorMaximum() const { return descriptorMaximum_; }
    // The four descriptors; those beyond the driver's count are zero.
    const std::array<Descriptor, RaidLevelDescriptor::MaximumCount>& GetDescriptors() const {
        return descriptors_;
    }
    // Copies count descriptors (at most 4) from bytes and sets the maximum.
    void SetDescriptors(const std::uint8_t* bytes, unsigned count);

private:
    Entry entry_;
    std::shared_ptr<DeviceHandle> device_;
    std::uint16_t descriptorMaximum_ = 0;
    std::array<Descriptor, RaidLevelDescriptor::MaximumCount> descriptors_{};
};

// The records of one discovery. The container owns every record it was given;
// the identifier and number maps point at them. A record whose identifier was
// already known under another number is reachable through the number map only
// and is still owned, and freed, exactly once.
class Controllers {
public:
    using IdentifierMap = std::map<_zul_guid, Controller*>;
    using NumberMap = std::map<std::uint16_t, Controller*>;
    using HandleLists = std::unordered_map<std::uint16_t, DeviceHandles>;

    Controllers();
    ~Controllers();
    Controllers(const Controllers&) = delete;
    Controllers& operator=(const Controllers&) = delete;

    // Files the record: under its number when the number is new, the device into
    // that number's list, and under its identifier when the identifier is new.
    // All or nothing: when it throws, the container is as it was and the record
    // is freed with the unique pointer.
    void Add(std::shared_ptr<DeviceHandle> device, std::unique_ptr<Controller> controller);
    // True when both the number and the identifier are known.
    bool Knows(std::uint16_t number, const _zul_guid& identifier) const;
    // Frees every record and empties the maps.
    void Clear();

    const IdentifierMap& ByIdentifier() const { return identifiers_; }
    const NumberMap& ByNumber() const { return numbers_; }
    const HandleLists& GetHandleLists() const { return handleLists_; }
    // Number of records by identifier.
    std::size_t Size() const { return identifiers_.size(); }
    bool Empty() const { return identifiers_.empty(); }

private:
    IdentifierMap identifiers_;
    NumberMap numbers_;
    HandleLists handleLists_;
    std::vector<std::unique_ptr<Controller>> owned_;
};

} // namespace ZUL

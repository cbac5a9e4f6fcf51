#include "Controller.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ZUL {

Controller::Controller(const std::uint8_t* entry, std::shared_ptr<DeviceHandle> device)
    : device_(std::move(device)) {
    std::memcpy(entry_.data(), entry, entry_.size());
}

_zul_guid Controller::GetIdentifier() const {
    return _zul_guid::FromBytes(entry_.data() + ControllerEntry::IdentifierOffset);
}

// A name that fills all 256 bytes has no zero byte, so find returns the end and the whole field is
// used.
std::string Controller::GetName() const {
    const auto* name = reinterpret_cast<const char*>(entry_.data() + ControllerEntry::NameOffset);
    return std::string(name, std::find(name, name + ControllerEntry::NameSize, '\0'));
}

std::uint16_t Controller::GetNumber() const {
    return Platform::ReadLe16(entry_.data() + ControllerEntry::NumberOffset);
}

std::uint16_t Controller::GetMaxVolumesPerArray() const {
    return Platform::ReadLe16(entry_.data() + ControllerEntry::MaxVolumesPerArrayOffset);
}

zul_controller_type Controller::GetType() const {
    return entry_[ControllerEntry::TypeOffset];
}

void Controller::SetDescriptors(const std::uint8_t* bytes, unsigned count) {
    count = std::min(count, RaidLevelDescriptor::MaximumCount);
    descriptors_ = {};
    descriptorMaximum_ = 0;
    for (unsigned i = 0; i < count; ++i) {
        std::memcpy(descriptors_[i].data(), bytes + RaidLevelDescriptor::Size * i, RaidLevelDescriptor::Size);
        descriptorMaximum_ =
            std::max(descriptorMaximum_,
                     Platform::ReadLe16(descriptors_[i].data() + RaidLevelDescriptor::ValueOffset));
    }
}

Controllers::Controllers() = default;

Controllers::~Controllers() = default;

void Controllers::Add(std::shared_ptr<DeviceHandle> device, std::unique_ptr<Controller> controller) {
    Controller* record = controller.get();
    std::uint16_t number = record->GetNumber();
    _zul_guid identifier = record->GetIdentifier();

    // Every allocation happens before the record is reachable, and each step
    // is undone when a later one throws.
    owned_.reserve(owned_.size() + 1);
    // A known number keeps its first record; the new one is then not reachable by number.
    auto [numberEntry, numberAdded] = numbers_.try_emplace(number, record);
    bool listAdded = false;
    try {
        auto [list, created] = handleLists_.try_emplace(number);
        listAdded = created;
        list->second.push_back(std::move(device));
        try {
            identifiers_.try_emplace(identifier, record);
        } catch (...) {
            list->second.pop_back();
            throw;
        }
    } catch (...) {
        // Only a list created by this call is removed; an older one still holds other devices.
        if (listAdded) {
            handleLists_.erase(number);
        }
        if (numberAdded) {
            numbers_.erase(numberEntry);
        }
        throw;
    }
    // Cannot throw, because the space was reserved before the maps were changed.
    owned_.push_back(std::move(controller));
}

// The number and the identifier may belong to different records.
bool Controllers::Knows(std::uint16_t number, const _zul_guid& identifier) const {
    return numbers_.count(number) != 0 && identifiers_.count(identifier) != 0;
}

// The maps go first, so they never hold pointers to freed records.
void Controllers::Clear() {
    identifiers_.clear();
    numbers_.clear();
    handleLists_.clear();
    owned_.clear();
}

} // namespace ZUL

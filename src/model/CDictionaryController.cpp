/*
 * Decodes the controller dictionary from a filled buffer into this object's members. Invoke
 * locates the instance's record for each interface, asks the cache whether the driver supports the
 * dictionary, and reports a busy driver when it does but no record is there. It then walks the
 * RAID port fields, storing the ones it knows, and takes a single field from the miniport when
 * that is wanted. The walk and the field handlers share one error object, so a bad field size can
 * be reported while the other fields are still decoded.
 */
#include "CDictionaryController.h"

#include "CDictionaryBuffer.h"
#include "CDictionarySingleton.h"

#include "ioctl/DictionaryFieldTable.h"
#include "platform/ByteOrder.h"

#include <mutex>

using Error = CConsolidatedError;

namespace {

// Bytes of a field before its value: the field id at offset 0 and the size code at offset 4.
constexpr DWORD DESCRIPTOR_SIZE = 8;

// Walks fieldCount fields of an instance record (each a descriptor followed by a
// value of its size code), none of which may pass end. visit(fieldId, value,
// size) returns false to end the walk. False when a field passes end: the error
// is then set.
template <typename Visit>
bool walkFields(CConsolidatedError& error, const BYTE* instance, const BYTE* end, DWORD fieldCount,
                Visit&& visit) {
    const BYTE* current = instance;
    for (DWORD index = 0; index < fieldCount; ++index) {
        // Compares the bytes left instead of moving the pointer first, so nothing is read or
        // formed past the end. A 4-byte value needs 12 bytes left; with 11 the walk fails.
        bool inside = static_cast<std::size_t>(end - current) >= DESCRIPTOR_SIZE;
        DWORD size = inside ? DictionaryFieldTable::ValueSize(Platform::ReadLe32(current + 4)) : 0;
        if (!inside || static_cast<std::size_t>(end - current) - DESCRIPTOR_SIZE < size) {
            error.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE,
                           "Dictionary field lies outside the values buffer",
                           "Field outside the values buffer in CDictionaryController::Invoke");
            return false;
        }
        // A walk ended by the visitor also returns true, so the caller has to look at the error to
        // learn why it stopped.
        if (!visit(Platform::ReadLe32(current), current + DESCRIPTOR_SIZE, size)) {
            return true;
        }
        // Values have different lengths, so a field can be found only by stepping over those
        // before it; a 4-byte value moves the walk on by 12.
        current += DESCRIPTOR_SIZE + size;
    }
    return true;
}

// A value copied whole into a buffer of its own size (an earlier copy of another
// size is replaced, never overrun). False when the copy cannot be allocated.
bool copyField(CConsolidatedError& error, WipedBuffer& copy, const BYTE* value, DWORD size,
               const char* message, const char* debug) {
    if (copy.Assign(value, size)) {
        return true;
    }
    error.SetError(Error::GENERAL_ERROR_OUT_OF_MEMORY, message, debug);
    return false;
}

// A field of a fixed size; a value of another size is an error that does not end decoding.
bool checkSize(CConsolidatedError& error, DWORD size, DWORD expected, const char* debug) {
    // On a mismatch the member keeps its earlier value. The error stays set, so Invoke can fail
    // although other fields were stored.
    if (size == expected) {
        return true;
    }
    error.SetError(Error::GENERAL_ERROR_INVALID_VALUE, "Invalid Field Size", debug);
    return false;
}

// One past the last copied byte of the whole buffer, not the end of the instance's own record.
const BYTE* endOf(const CDictionaryBuffer::Interface& interface) {
    return interface.values.Data() + interface.values.Size();
}

} // namespace

CConsolidatedError CDictionaryController::Invoke(CConsolidatedError& error, const CDictionaryBuffer& buffer) {
    Error running;
    const BYTE* raidPort = nullptr;
    const BYTE* miniport = nullptr;
    // Kept apart from the running error because an index error is held back until the busy test is
    // done.
    Error lookup;
    PointToInstance(lookup, buffer, instanceIndex_, &raidPort, &miniport);
    // A reply whose counts lead outside its values is refused as such, not taken for a busy driver.
    if (lookup.GetErrorCode() == Error::DRIVER_ERROR_UNEXPECTED_RESPONSE) {
        error = lookup;
        return lookup;
    }
    bool raidPortSupports = false;
    bool miniportSupports = false;
    {
        // The lock covers just the two mask reads; decoding works on the buffer's own copy and
        // does not need the cache.
        std::lock_guard<std::recursive_mutex> guard(CDictionarySingleton::CacheLock());
        CDictionarySingleton* cache = CDictionarySingleton::GetInstance();
        raidPortSupports = (cache->GetSupportedMask(true) & DICTIONARY_CONTROLLER) != 0;
        miniportSupports = (cache->GetSupportedMask(false) & DICTIONARY_CONTROLLER) != 0;
    }
    // A supported interface whose pointer is still null has delivered no values. An index out of
    // range leaves the pointers null too, so with a supporting driver it ends here as busy. The
    // raidOnly_ tested is this decoder's own, not the buffer's.
    if ((raidPortSupports && raidPort == nullptr) ||
        (raidOnly_ == 0 && miniportSupports && miniport == nullptr)) {
        running.SetError(Error::GENERAL_ERROR_DRIVER_BUSY, "Driver busy on Controller Dictionary Invoke");
        error = running;
        return running;
    }
    if (Error::IsError(lookup)) {
        error = lookup;
        return lookup;
    }
    if (raidPort == nullptr) {
        return running; // not supported: the record keeps its initial values
    }
    bool decoded = walkFields(running, raidPort, endOf(buffer.RaidPort()), buffer.RaidPort().fieldCount,
                              [&](std::uint32_t fieldId, const BYTE* value, DWORD size) {
                                  return takeRaidPortField(running, fieldId, value, size);
                              });
    // A failed copy stops the walk through the visitor, which still counts as decoded, so the
    // error code is what keeps the miniport from being read afterwards.
    bool allocationFailed = running.GetErrorCode() == Error::GENERAL_ERROR_OUT_OF_MEMORY;
    if (decoded && !allocationFailed && raidOnly_ == 0 && miniport != nullptr) {
        // Takes one field and steps over the others. A wrong size leaves maxPhysPerPort_ as it
        // was.
        walkFields(running, miniport, endOf(buffer.Miniport()), buffer.Miniport().fieldCount,
                   [&](std::uint32_t fieldId, const BYTE* value, DWORD size) {
                       if (fieldId != DictionaryFields::CONTROLLER_MAX_PHYS_PER_PORT) {
                           return true;
                       }
                       if (checkSize(running, size, 4,
                                     "Invalid FieldSize for CONTROLLER_MAX_PHYS_PER_PORT in "
                                     "CDictionaryController::Invoke")) {
                           maxPhysPerPort_ = Platform::ReadLe32(value);
                       }
                       return true;
                   });
    }
    // The caller's error is assigned on failure alone; on success it keeps what it held.
    if (Error::IsError(running)) {
        error = running;
    }
    return running;
}

// Returns false, which ends the walk, just when a copy cannot be allocated. A field of the wrong
// size returns true so that those after it are still read.
bool CDictionaryController::takeRaidPortField(CConsolidatedError& error, std::uint32_t fieldId,
                                              const BYTE* value, DWORD size) {
    using namespace DictionaryFields;
    switch (fieldId) {
    // This and the two version fields have no fixed size, so they are copied at the length the
    // driver gave.
    case PCI_CONFIGURATION:
        return copyField(error, pciConfiguration_, value, size,
                         "Could not allocate memory for PCI configuration in controller dictionary",
                         "Could not allocate memory for PCI configuration in CDictionaryController::Invoke");
    case OROM_VERSION:
        return copyField(error, oromVersion_, value, size,
                         "Could not allocate memory for OROM version in controller dictionary",
                         "Could not allocate memory for OROM version in CDictionaryController::Invoke");
    case DRIVER_VERSION:
        return copyField(error, driverVersion_, value, size,
                         "Could not allocate memory for driver version in controller dictionary",
                         "Could not allocate memory for driver version in CDictionaryController::Invoke");
    // A type value sent as 4 bytes instead of 1 sets the error and leaves controllerType_ alone.
    case CONTROLLER_TYPE:
        if (checkSize(error, size, 1,
                      "Invalid FieldSize for CONTROLLER_TYPE in CDictionaryController::Invoke")) {
            controllerType_ = value[0];
        }
        return true;
    case CONTROLLER_HW_XOR:
        if (checkSize(error, size, 4,
                      "Invalid FieldSize for CONTROLLER_HW_XOR in CDictionaryController::Invoke")) {
            hardwareXor_ = Platform::ReadLe32(value);
        }
        return true;
    // AhciController::readDictionary takes this value, and it fails if another field had a bad
    // size, even when this one was stored.
    case CONTROLLER_PREBOOT_DRIVER_TYPE:
        if (checkSize(
                error, size, 1,
                "Invalid FieldSize for CONTROLLER_PREBOOT_DRIVER_TYPE in CDictionaryController::Invoke")) {
            prebootDriverType_ = value[0];
        }
        return true;
    // Field ids not handled here are stepped over without an error, so extra fields from the
    // driver do no harm to decoding.
    default:
        return true;
    }
}

/*
 * Fills and serves a process-wide cache of the driver's answers about its dictionaries. A filling
 * first asks each interface which dictionaries it supports, then requests the fields of the
 * dictionaries whose bits are in that answer, so the second stage depends on the replies held from
 * the first. One running error passes through the steps, and once it holds a failure the remaining
 * steps return at once. The filled flag is set only after a filling without error, so a failed one
 * is tried again by the next Invoke. Filling and finalisation take the same recursive lock.
 */
#include "CDictionarySingleton.h"

#include "ioctl/CIoctlDictionaryFields.h"
#include "ioctl/CIoctlSupportedDictionaries.h"
#include "platform/ProcessState.h"

#include <atomic>
#include <cstdint>

using Error = CConsolidatedError;

namespace {

constexpr std::size_t SLOT_RAID_SUPPORTED = 0;
constexpr std::size_t SLOT_MINIPORT_SUPPORTED = 1;
constexpr std::size_t SLOT_FIRST_FIELDS = 2;

// The fields requests in the order they are sent, with the texts of their failures.
struct FieldsStep {
    // Serves both as the id sent in the request and as the bit tested in the supported mask.
    DWORD dictionaryId;
    const char* raidMessage;
    const char* raidDebug;
    const char* miniportMessage;
    const char* miniportDebug;
};

// A row's position fixes its slots as well as its sending order, so reordering rows moves the
// requests. A new row needs two more slots in SLOT_COUNT, because the slot arithmetic has no
// bounds check.
constexpr FieldsStep FIELDS_STEPS[] = {
    {DICTIONARY_CONTROLLER, "Could not get raidport dictionary fields for controller",
     "Could not get raidport dictionary fields for controller in CDictionarySingleton::Invoke",
     "Could not get miniport dictionary fields",
     "Could not get miniport dictionary fields for controller in CDictionarySingleton::Invoke"},
    {DICTIONARY_END_DEVICE, "Could not get raidport dictionary fields for enddevices",
     "Could not get raidport dictionary fields for enddevices in CDictionarySingleton::Invoke",
     "Could not get miniport dictionary fields for enddevices",
     "Could not get miniport dictionary fields for enddevices in CDictionarySingleton::Invoke"},
    {DICTIONARY_PORT, "Could not get raidport dictionary fields for ports",
     "Could not get raidport dictionary fields for ports in CDictionarySingleton::Invoke",
     "Could not get miniport dictionary fields for ports",
     "Could not get miniport dictionary fields for ports in CDictionarySingleton::Invoke"},
    {DICTIONARY_PHY, "Could not get raidport dictionary fields for phys",
     "Could not get raidport dictionary fields for phys in CDictionarySingleton::Invoke",
     "Could not get miniport dictionary fields for phys",
     "Could not get miniport dictionary fields for phys in CDictionarySingleton::Invoke"},
};
constexpr std::size_t FIELDS_STEP_COUNT = sizeof FIELDS_STEPS / sizeof FIELDS_STEPS[0];

// Each step owns two neighbouring slots, RAID port first. Step 2 (ports) gives 2 + 2 * 2 = 6 for
// the RAID port and 7 for the miniport.
std::size_t fieldsSlot(bool raidInterface, std::size_t step) {
    return SLOT_FIRST_FIELDS + 2 * step + (raidInterface ? 0 : 1);
}

std::size_t supportedSlot(bool raidInterface) {
    return raidInterface ? SLOT_RAID_SUPPORTED : SLOT_MINIPORT_SUPPORTED;
}

// Process-wide: the instance and the filled flag (1 = filled).
std::unique_ptr<CDictionarySingleton> instance;
// Atomic because IsFilled reads it without taking the cache lock.
std::atomic<std::uint8_t> filled{0};

// The registration is a side effect of initialising this constant; its value is not tested.
const bool registered = Platform::RegisterProcessStateReset(&CDictionarySingleton::Finalize);

} // namespace

// A function-local static is constructed on the first call, so the lock exists even for a caller
// that runs during static initialisation.
std::recursive_mutex& CDictionarySingleton::CacheLock() {
    static std::recursive_mutex lock;
    return lock;
}

CDictionarySingleton* CDictionarySingleton::GetInstance() {
    std::lock_guard<std::recursive_mutex> guard(CacheLock());
    (void)registered;
    if (instance == nullptr) {
        // The constructor is private, which rules out std::make_unique here.
        instance.reset(new CDictionarySingleton());
    }
    return instance.get();
}

void CDictionarySingleton::Finalize() {
    std::lock_guard<std::recursive_mutex> guard(CacheLock());
    // Cleared before the instance goes, so that a reader of IsFilled without the lock does not see
    // a filled cache while its requests are being freed.
    filled.store(0);
    instance.reset();
}

bool CDictionarySingleton::IsFilled() {
    return filled.load() == 1;
}

// Defined here because destroying the slots needs the complete request type, which the header only
// declares.
CDictionarySingleton::CDictionarySingleton() = default;
CDictionarySingleton::~CDictionarySingleton() = default;

// The caller's error is written only on failure and otherwise keeps its earlier content. The
// filled flag does not record raidOnly: after a successful RAID-only filling, a later call sends
// nothing until Finalize clears the flag.
CConsolidatedError CDictionarySingleton::Invoke(CConsolidatedError& error, HANDLE device, bool raidOnly) {
    std::lock_guard<std::recursive_mutex> guard(CacheLock());
    Error running;
    if (IsFilled()) {
        return running;
    }
    try {
        sendSupported(running, device, true);
        if (!raidOnly) {
            sendSupported(running, device, false);
        }
        // For each dictionary the RAID port is asked before the miniport, and both before the next
        // dictionary.
        for (std::size_t step = 0; step < FIELDS_STEP_COUNT; ++step) {
            sendFields(running, device, true, step);
            if (!raidOnly) {
                sendFields(running, device, false, step);
            }
        }
    } catch (const CConsolidatedError& thrown) {
        // A held reply that no longer passes its check.
        running = thrown;
    }
    if (Error::IsSuccessful(running)) {
        filled.store(1);
    } else {
        error = running;
    }
    return running;
}

void CDictionarySingleton::sendSupported(CConsolidatedError& running, HANDLE device, bool raidInterface) {
    if (Error::IsError(running)) {
        return;
    }
    std::unique_ptr<CIoctlDictionaryRequest>& slot = slots_[supportedSlot(raidInterface)];
    // The old answer is dropped before the new request is sent, so after a failure the slot is
    // null and not stale.
    slot.reset();
    auto request = std::make_unique<CIoctlSupportedDictionaries>(device, raidInterface);
    request->SetAutoVerify(true);
    Error sent = request->Invoke();
    if (Error::IsError(sent)) {
        // The failed request is not kept.
        running = sent;
        if (raidInterface) {
            running.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE,
                             "Could not get Raidport supported dictionaries",
                             "Could not get Raidport supported dictionaries in CDictionarySingleton::Invoke");
        } else {
            running.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE,
                             "Could not get Miniport supported dictionaries",
                             "Could not get Miniport supported dictionaries in CDictionarySingleton::Invoke");
        }
        return;
    }
    slot = std::move(request);
}

void CDictionarySingleton::sendFields(CConsolidatedError& running, HANDLE device, bool raidInterface,
                                      std::size_t step) {
    if (Error::IsError(running)) {
        return;
    }
    const FieldsStep& fields = FIELDS_STEPS[step];
    CIoctlSupportedDictionaries* supported = GetSupportedDictionaries(raidInterface);
    // An unsupported dictionary is skipped without an error. With a mask of 0x5, ids 1 and 4 are
    // requested while 2 and 8 are not. GetSupportedMask may throw, which Invoke catches and turns
    // into the filling's result.
    if (supported == nullptr || (supported->GetSupportedMask() & fields.dictionaryId) == 0) {
        return;
    }
    std::unique_ptr<CIoctlDictionaryRequest>& slot = slots_[fieldsSlot(raidInterface, step)];
    slot.reset();
    auto request = std::make_unique<CIoctlDictionaryFields>(device, raidInterface, fields.dictionaryId,
                                                            supported->GetMaxFieldCount());
    request->SetAutoVerify(true);
    Error sent = request->Invoke();
    // A failed request stays in its slot until the next filling replaces it.
    slot = std::move(request);
    if (Error::IsError(sent)) {
        running = sent;
        running.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE,
                         raidInterface ? fields.raidMessage : fields.miniportMessage,
                         raidInterface ? fields.raidDebug : fields.miniportDebug);
    }
}

// The unchecked downcast holds because only sendSupported stores into these two slots, and it
// stores this type.
CIoctlSupportedDictionaries* CDictionarySingleton::GetSupportedDictionaries(bool raidInterface) const {
    return static_cast<CIoctlSupportedDictionaries*>(slots_[supportedSlot(raidInterface)].get());
}

// A non-null result does not prove a good reply: after a failed filling it can be the request that
// failed.
CIoctlDictionaryFields* CDictionarySingleton::GetDictionaryFields(bool raidInterface,
                                                                  DWORD dictionaryId) const {
    for (std::size_t step = 0; step < FIELDS_STEP_COUNT; ++step) {
        if (FIELDS_STEPS[step].dictionaryId == dictionaryId) {
            return static_cast<CIoctlDictionaryFields*>(slots_[fieldsSlot(raidInterface, step)].get());
        }
    }
    return nullptr;
}

DWORD CDictionarySingleton::GetSupportedMask(bool raidInterface) const {
    CIoctlSupportedDictionaries* supported = GetSupportedDictionaries(raidInterface);
    if (supported == nullptr) {
        return 0;
    }
    try {
        // The mask is read from the held reply on each call, so a reply that fails its check
        // reports 0, the same as an empty slot.
        return supported->GetSupportedMask();
    } catch (const CConsolidatedError&) {
        return 0;
    }
}

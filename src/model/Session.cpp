#include "Session.h"

#include "AhciController.h"
#include "NvmeController.h"
#include "PopulationMutex.h"

#include "Middleware/DeviceBuilder.h"
#include "Middleware/StorageManagement.h"
#include "Middleware/VyreException.h"
#include "ioctl/CIoctl.h"
#include "ioctl/CIoctlRaidGetVersion.h"
#include "locator/DeviceLocator.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"

#include <mutex>
#include <optional>

namespace {

using Error = CConsolidatedError;

// True when the device's RAID driver reports a version below 7.5. A request
// that is not sent counts as a current driver; a reply that fails its checks
// throws from the getter.
bool runsLegacyDriver(const ZUL::DeviceHandle& device) {
    CIoctlRaidGetVersion request(device.GetHandle(), RaidGetVersion::KIND_RAID_DRIVER);
    if (!Error::IsSuccessful(request.Invoke())) {
        return false;
    }
    const BYTE* body = request.GetRaidVer();
    std::uint16_t major = Platform::ReadLe16(body + RaidGetVersion::BODY_OFFSET_MAJOR);
    std::uint16_t minor = Platform::ReadLe16(body + RaidGetVersion::BODY_OFFSET_MINOR);
    return major < Session::MIDDLEWARE_MAJOR ||
           (major == Session::MIDDLEWARE_MAJOR && minor < Session::MIDDLEWARE_MINOR);
}

// One legacy device is enough to put the whole population into position mode.
bool anyLegacyDriver(const ZUL::DeviceHandles& devices) {
    for (const std::shared_ptr<ZUL::DeviceHandle>& device : devices) {
        if (runsLegacyDriver(*device)) {
            return true;
        }
    }
    return false;
}

// Asks the middleware for the controllers until it reports one per device.
// Status 6 draws on a budget of its own; every other failure and every count
// that differs draw on the count budget. False when a budget runs out.
bool waitForControllers(ZUL::StorageManagement& management, std::size_t deviceCount) {
    // Each budget allows 300 failures, and the one that uses it up is not followed by a pause. If
    // only one budget is drawn on, that makes 299 pauses of 200 ms, about 60 seconds; if both are,
    // at most 598 pauses, about two minutes.
    int countBudget = Session::MIDDLEWARE_ATTEMPTS;
    int retryBudget = Session::MIDDLEWARE_ATTEMPTS;
    ZUL::Controllers& controllers = management.GetControllers();
    for (;;) {
        int* budget = &countBudget;
        try {
            management.UpdateControllers(controllers);
            if (controllers.Size() == deviceCount) {
                return true;
            }
        } catch (const ZUL::ZulException& exception) {
            if (exception.GetStatus() == ZUL::ZulStatusRetry) {
                budget = &retryBudget;
            }
        } catch (...) {
            // Any other failure counts as a count that does not match.
        }
        if (--*budget == 0) {
            return false;
        }
        Platform::Sleep(Session::MIDDLEWARE_PAUSE_MILLISECONDS);
    }
}

// Numbers the records from 0 in the order in which ByIdentifier yields them. The map holds plain
// pointers, so the records must outlive it.
Session::OrdinalMap ordinalsOf(ZUL::Controllers& controllers) {
    Session::OrdinalMap ordinals;
    std::uint16_t ordinal = 0;
    for (const auto& [identifier, record] : controllers.ByIdentifier()) {
        ordinals.emplace(ordinal++, record);
    }
    return ordinals;
}

template <typename Kind> std::unique_ptr<Controller> makeController() {
    return std::make_unique<Kind>();
}

std::unique_ptr<Controller> makeController(ControllerKind kind) {
    switch (kind) {
    case ControllerKind::Ahci:
        return makeController<AhciController>();
    case ControllerKind::Nvme:
        return makeController<NvmeController>();
    case ControllerKind::Spanning:
        // Spanning, like a value outside the enumerators, takes the return below the switch.
        break;
    }
    return makeController<SpanningHOXController>();
}

} // namespace

// The list exists before its address is published, so current_ is not null once the session is
// built and controllers() can dereference it unchecked.
Session::Session() {
    lists_.push_back(std::make_unique<ControllerList>());
    current_.store(lists_.back().get(), std::memory_order_release);
}

Session::~Session() {
    deleteControllers();
    // The lists that were replaced, oldest first.
    lists_.clear();
}

void Session::ReplaceContents(Session& fresh) {
    // This lock only keeps replacements apart; readers do not take it and load current_ instead.
    std::lock_guard<std::mutex> guard(replaceLock_);
    auto taken = std::make_unique<ControllerList>(std::move(fresh.controllers()));
    fresh.controllers().clear();
    twoSataControllers = fresh.twoSataControllers.load();
    nvmeOrSpanningAdded = fresh.nvmeOrSpanningAdded.load();
    // The list is complete before this release store, so a reader whose acquire load sees the new
    // pointer also sees the controllers in it.
    current_.store(taken.get(), std::memory_order_release);
    lists_.push_back(std::move(taken));
}

namespace {

thread_local std::uint64_t populationsOnThisThread = 0;

} // namespace

std::uint64_t Session::PopulationsOnThisThread() {
    return populationsOnThisThread;
}

CConsolidatedError Session::Populate() {
    ++populationsOnThisThread;
    std::lock_guard<std::mutex> population(Model::PopulationMutex());
    Error error;
    twoSataControllers = 0;
    nvmeOrSpanningAdded = 0;
    int sataCount = 0;

    ioctlDispatchMode = 1;
    DeviceLocator::Enumerate();
    int first = DeviceLocator::NextEntryOfType(FIRST_ENTRY_MASK, -1);

    // The handles stay open until the population returns; the builder does not.
    ZUL::DeviceHandles devices = ZUL::ControllerDeviceBuilder(false).OpenHandles();
    if (devices.empty()) {
        return error;
    }

    if (anyLegacyDriver(devices)) {
        if (first < 0) {
            return error;
        }
        walkEntries(first, nullptr, error, sataCount);
    } else {
        ZUL::StorageManagement management;
        if (!waitForControllers(management, devices.size())) {
            return error;
        }
        OrdinalMap ordinals = ordinalsOf(management.GetControllers());
        if (first >= 0) {
            walkEntries(first, &ordinals, error, sataCount);
        }
    }
    if (sataCount == 2) {
        twoSataControllers = 1;
    }
    return error;
}

void Session::walkEntries(int first, OrdinalMap* ordinals, CConsolidatedError& error, int& sataCount) {
    // The index of the controller for the entry, or none when middleware mode
    // has no record of the type left.
    auto indexFor = [ordinals](int position, ZUL::zul_controller_type type) -> std::optional<DWORD> {
        if (ordinals == nullptr) {
            return static_cast<DWORD>(position);
        }
        auto [ordinal, record] = takeControllerOfType(*ordinals, type);
        if (record == nullptr) {
            return std::nullopt;
        }
        return ordinal;
    };
    for (int position = first, visited = 0;
         visited < MAX_WALK_ENTRIES && position < DeviceLocator::EntryCount(); ++position, ++visited) {
        DeviceLocatorEntry* entry = DeviceLocator::GetEntry(position);
        if (entry == nullptr) {
            error.SetError(Error::GENERAL_ERROR_NULL_PARAMETER,
                           "Unable to get device locatorSession::Populate");
            continue;
        }
        int goOn = 1;
        if ((entry->kind & SATA_KIND_MASK) != 0) {
            if (std::optional<DWORD> index = indexFor(position, ZUL::ZulControllerSataRaid)) {
                goOn = PopulateController(ControllerKind::Ahci, entry, *index, error);
            }
            if (Error::IsSuccessful(error)) {
                ++sataCount;
            }
            if (error.GetErrorCode() == Error::DRIVER_ERROR_UNEXPECTED_RESPONSE) {
                error.SetStatus(Error::ERROR_TYPE_NONE, 0);
            }
        } else if ((entry->kind & NVME_KIND_MASK) != 0 && nvmeOrSpanningAdded == 0) {
            if (std::optional<DWORD> index = indexFor(position, ZUL::ZulControllerNvmeRaid)) {
                goOn = PopulateController(ControllerKind::Nvme, entry, *index, error);
            }
            if (Error::IsSuccessful(error)) {
                nvmeOrSpanningAdded = 1;
            }
        } else if ((entry->kind & SPANNING_KIND_MASK) != 0 && nvmeOrSpanningAdded == 0) {
            if (std::optional<DWORD> index = indexFor(position, ZUL::ZulControllerSpanningRaid)) {
                goOn = PopulateController(ControllerKind::Spanning, entry, *index, error);
            }
            nvmeOrSpanningAdded = 1;
        }
        if (goOn == 0) {
            return;
        }
    }
}

int Session::PopulateController(ControllerKind kind, DeviceLocatorEntry* entry, DWORD index,
                                CConsolidatedError& error) {
    // Owned until it is in the list: a failure or an exception destroys it whole.
    std::unique_ptr<Controller> controller = makeController(kind);
    controller->SetIndex(index);
    error = controller->Populate(entry, index);
    if (Error::IsSuccessful(error)) {
        controllers().push_back(std::move(controller));
        return 1;
    }
    error.AddDebugInformation("Adding controller failed in Session::PopulateController");
    controller.reset();
    if (kind == ControllerKind::Nvme) {
        return 0;
    }
    return error.GetErrorCode() == Error::DRIVER_ERROR_UNEXPECTED_RESPONSE ? 1 : 0;
}

std::pair<std::uint16_t, ZUL::Controller*> Session::takeControllerOfType(OrdinalMap& ordinals,
                                                                         ZUL::zul_controller_type type) {
    for (auto it = ordinals.begin(); it != ordinals.end(); ++it) {
        if (it->second != nullptr && it->second->GetType() == type) {
            std::pair<std::uint16_t, ZUL::Controller*> taken = *it;
            ordinals.erase(it);
            return taken;
        }
    }
    return {0, nullptr};
}

CConsolidatedError Session::forEachController() {
    Error error;
    // Each check overwrites error, so after the loop it holds either the failure that stopped the
    // loop or the last success.
    for (const std::unique_ptr<Controller>& controller : controllers()) {
        error = controller->CheckConfiguration();
        if (Error::IsError(error)) {
            break;
        }
    }
    return error;
}

void Session::deleteControllers() {
    ControllerList& list = controllers();
    // Resetting the elements one by one fixes the order of destruction; clear alone does not
    // promise front to back.
    for (std::unique_ptr<Controller>& controller : list) {
        controller.reset();
    }
    list.clear();
    list.shrink_to_fit();
}

namespace {

// The first object of the controllers' lists whose handle matches.
template <typename Object, typename List>
Object* findByHandle(const Session::ControllerList& controllers, DWORD handle,
                     List (Controller::*list)() const) {
    for (const std::unique_ptr<Controller>& controller : controllers) {
        for (const auto& object : ((*controller).*list)()) {
            if (object->GetHandle() == handle) {
                return object.get();
            }
        }
    }
    return nullptr;
}

} // namespace

// The list is loaded once for the whole lookup, so a replacement during the search cannot mix two
// lists. The session keeps ownership of the object returned.
Disk* Session::GetDiskByHandle(DWORD handle) const {
    return findByHandle<Disk>(GetControllers(), handle, &Controller::GetDisks);
}

RaidVolume* Session::GetVolumeByHandle(DWORD handle) const {
    return findByHandle<RaidVolume>(GetControllers(), handle, &Controller::GetVolumes);
}

RaidArray* Session::GetArrayByHandle(DWORD handle) const {
    return findByHandle<RaidArray>(GetControllers(), handle, &Controller::GetArrays);
}

// What every handle-list query of the C API shares: the caller's array with an
// in/out count (capacity in, handles written out), handles in session order,
// and on a list that does not fit a failure that reports the number of handles
// the complete list needs.
#pragma once

#include "errors/CConsolidatedError.h"
#include "model/Session.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace HandleList {

// The texts of one per-controller query.
struct Texts {
    const char* nullSession;     // with 0xA0010008
    const char* controllerLarge; // with 0xA001000D: a controller has more entries than the capacity
    const char* overflow;        // with 0xA000000E: an entry does not fit
};

// A null list with a non-zero count: 0xA0010003 "NULL handleList was passed for
// a non-zero handleCount". Every query but the controller query tests it first.
bool RejectsNullList(const DWORD* handleList, const DWORD* handleCount, CConsolidatedError& error);

// The handles of every controller, controllers in session order. A controller
// whose bound (its port objects plus its disks) exceeds the capacity is skipped
// with the first error; an entry that does not fit raises the overflow error;
// later controllers are still visited and the error raised last is returned.
// Handles are registered for every entry, written or not.
CConsolidatedError FillPerController(Session* session, DWORD* handleList, DWORD* handleCount,
                                     const Texts& texts,
                                     const std::function<std::vector<DWORD>(const Controller&)>& entriesOf);
// The same with the controller's bound given by boundOf (its entries and the
// entries' number).
using EntryList = std::vector<DWORD>;
using Bound = std::size_t (*)(const Controller& controller, const EntryList& entries);
CConsolidatedError FillPerController(Session* session, DWORD* handleList, DWORD* handleCount,
                                     const Texts& texts,
                                     const std::function<EntryList(const Controller&)>& entriesOf,
                                     Bound boundOf);
// Bounds: the controller's port objects and disks, or its own entries.
std::size_t PortsAndDisksBound(const Controller& controller, const EntryList& entries);
std::size_t EntryCountBound(const Controller& controller, const EntryList& entries);

// The handles of a controller's objects (disks, arrays, volumes) in list order.
template <typename Objects> EntryList HandlesOf(const Objects& objects) {
    EntryList handles;
    handles.reserve(objects.size());
    for (const auto& object : objects) {
        handles.push_back(object->GetHandle());
    }
    return handles;
}

// One list of a fixed number of entries (controllers, RAID infos): too small
// gives the error with the text and the number needed; nothing is written then.
CConsolidatedError FillWhole(const std::vector<DWORD>& handles, DWORD* handleList, DWORD* handleCount,
                             DWORD code, const char* tooSmall);

} // namespace HandleList

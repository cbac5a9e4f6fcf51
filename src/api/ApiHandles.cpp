/*
 * Turns a model object's handle into a second handle for the API's view of it. Each public
 * function picks a prefix, a kind and a slot; keptHandleOf looks in the object's own store under
 * that slot and passes along a callback that builds the name and asks the HandleManager for its
 * handle.
 */
#include "ApiHandles.h"

#include "model/HandleManager.h"

#include <cstdio>

namespace {

// The slots of the names kept on the model's objects: a search for a handle
// asks for the name of every object it passes, so each is built once.
enum PortNameSlot : std::size_t { SATA_PORT_SLOT, NVME_PORT_SLOT, SPANNING_PORT_SLOT, PORT_PHY_SLOT };
// Each enum numbers its slots from 0 because ports, disks and controllers each have a store of
// their own; two names kept on one object need different slots.
enum DiskNameSlot : std::size_t { DISK_PORT_SLOT, DISK_PHY_SLOT };
enum ControllerNameSlot : std::size_t { RAID_INFO_SLOT };

DWORD handleOf(DWORD kind, const char* prefix, DWORD number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", prefix, static_cast<int>(number));
    return HandleManager::Instance()->GetHandle(kind, name);
}

template <typename Memo>
DWORD keptHandleOf(const Memo& memo, std::size_t slot, DWORD kind, const char* prefix, DWORD number) {
    return memo.Get(slot, [&] { return handleOf(kind, prefix, number); });
}

} // namespace

namespace ApiHandles {

DWORD RaidInfoOf(const Controller& controller) {
    return keptHandleOf(controller.GetDerivedHandles(), RAID_INFO_SLOT, HANDLE_KIND_OTHER, "RaidInfo",
                        controller.GetHandle());
}

DWORD ControllerPortOf(const Controller& controller, const Port& port) {
    const char* prefix = "Port.";
    // The slot changes together with the prefix: with a shared slot, a handle kept for one prefix
    // could be returned for another.
    std::size_t slot = SATA_PORT_SLOT;
    if (controller.GetKind() == ControllerKind::Nvme) {
        prefix = "NVMePort.";
        slot = NVME_PORT_SLOT;
    } else if (controller.GetKind() == ControllerKind::Spanning) {
        prefix = "HOXPort.";
        slot = SPANNING_PORT_SLOT;
    }
    return keptHandleOf(port.GetDerivedHandles(), slot, HANDLE_KIND_PORT, prefix, port.GetHandle());
}

DWORD DiskPortOf(const Disk& disk) {
    return keptHandleOf(disk.GetDerivedHandles(), DISK_PORT_SLOT, HANDLE_KIND_PORT, "Disk.",
                        disk.GetHandle());
}

DWORD PortPhyOf(const Port& port) {
    // This prefix differs from the SATA port's by its punctuation alone, a hyphen for a dot, so
    // the two names stay distinct.
    return keptHandleOf(port.GetDerivedHandles(), PORT_PHY_SLOT, HANDLE_KIND_PHY, "Port-", port.GetHandle());
}

DWORD DiskPhyOf(const Disk& disk) {
    return keptHandleOf(disk.GetDerivedHandles(), DISK_PHY_SLOT, HANDLE_KIND_PHY, "Disk-", disk.GetHandle());
}

} // namespace ApiHandles

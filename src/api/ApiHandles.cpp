#include "ApiHandles.h"

#include "model/HandleManager.h"

#include <cstdio>

namespace {

DWORD handleOf(DWORD kind, const char* prefix, DWORD number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", prefix, static_cast<int>(number));
    return HandleManager::Instance()->GetHandle(kind, name);
}

} // namespace

namespace ApiHandles {

DWORD RaidInfoOf(const Controller& controller) {
    return handleOf(HANDLE_KIND_OTHER, "RaidInfo", controller.GetHandle());
}

DWORD ControllerPortOf(const Controller& controller, const Port& port) {
    const char* prefix = "Port.";
    if (controller.GetKind() == ControllerKind::Nvme) {
        prefix = "NVMePort.";
    } else if (controller.GetKind() == ControllerKind::Spanning) {
        prefix = "HOXPort.";
    }
    return handleOf(HANDLE_KIND_PORT, prefix, port.GetHandle());
}

DWORD DiskPortOf(const Disk& disk) { return handleOf(HANDLE_KIND_PORT, "Disk.", disk.GetHandle()); }

DWORD PortPhyOf(const Port& port) { return handleOf(HANDLE_KIND_PHY, "Port-", port.GetHandle()); }

DWORD DiskPhyOf(const Disk& disk) { return handleOf(HANDLE_KIND_PHY, "Disk-", disk.GetHandle()); }

} // namespace ApiHandles

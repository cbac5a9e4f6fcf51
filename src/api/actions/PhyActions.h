// Locating the disk behind a phy (or a port) by its LED, and preparing it for
// removal: a single-disk transaction with the locate or remove disk action on
// the disk's controller, under the controller's device lock.
#pragma once

#include "api/KraControllerInfo.h"
#include "api/KraEndDeviceInfo.h"
#include "errors/KraError.h"
#include "model/Session.h"

// The mode is not read.
_KRA_Error KraPhyLocate(DWORD phyHandle, DWORD mode);
_KRA_Error KraPhyRemove(DWORD phyHandle, DWORD mode);
// The port form of locate; the application does not call it.
_KRA_Error KraPortLocate(DWORD portHandle);

CConsolidatedError internalKraPhyLocate(Session* session, DWORD phyHandle, DWORD mode);
CConsolidatedError internalKraPhyRemove(Session* session, DWORD phyHandle, DWORD mode);
CConsolidatedError internalKraPortLocate(Session* session, DWORD portHandle);

enum class PhyDiskAction { Locate, Remove };

namespace PhyActionRules {

// Whether the end device allows the action: 0xA001000E with "Locate LED support
// is not available for this port" or "Remove disk is not available for this port".
CConsolidatedError CheckPort(PhyDiskAction action, const _KRA_EndDeviceInfo& device);
// Whether the controller allows it: 0xA001000E with "Locate LED support is not
// available for this controller" or "Remove disk is not available for this controller".
CConsolidatedError CheckController(PhyDiskAction action, const _KRA_ControllerInfo& controller);

// The change itself: the disk's transaction under the controller's device lock.
// A controller without a device entry refuses it with status 3 (0xA0010003),
// as it refuses every configuration action, and nothing is sent.
CConsolidatedError RunTransaction(const Session& session, const Controller& controller, DWORD diskHandle,
                                  PhyDiskAction action);

} // namespace PhyActionRules

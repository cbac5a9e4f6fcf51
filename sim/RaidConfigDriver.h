// The RAID driver's configuration interface: GET_SET_RAID_PARAMS requests in the
// SCSI-miniport frame ("VyreRdpt", ControlCode 0xC3512010) and in the legacy
// direct form (device control code 0xC3512010, parameters at offset 0). It
// checks every header field and size, and answers from a RaidConfigStore.
// Refused requests get a status word in the reply, never Win32 error 87, which
// would switch the library to the legacy form.
#pragma once

#include "ControllerDevice.h"
#include "DriverHandler.h"
#include "RaidConfigStore.h"
#include "SimController.h"
#include "SimMachine.h"

#include <memory>

namespace Sim {

// Request kinds: "raid.get.group<N>" for a whole-record read, "raid.get.field<F>"
// for a one-field read, "raid.set.field<F>" for a one-field write,
// "raid.set.group<N>" for a whole-record write, and this for an input too short
// to tell.
namespace RaidConfigKinds {
inline constexpr char MALFORMED[] = "raid.config.malformed";
// The kinds of a change: reading the records, staging and triggering.
inline constexpr char CONFIG_READ[] = "raid.get.group1";
inline constexpr char VOLUME_READ[] = "raid.get.group2";
inline constexpr char DISK_READ[] = "raid.get.group3";
inline constexpr char CLEAR_ERROR_NUM[] = "raid.set.field69";
inline constexpr char TRIGGER[] = "raid.set.field74";
inline constexpr char VOLUME_ACTION[] = "raid.set.field141";
inline constexpr char DISK_ACTION[] = "raid.set.field209";
} // namespace RaidConfigKinds

class RaidConfigDriver : public DriverHandler {
public:
    static constexpr DWORD CONTROL_CODE = 0xC3512010;

    // The controller's driver generation is followed as it changes: a legacy driver
    // refuses the framed form with ERROR_INVALID_PARAMETER. Without a controller
    // the driver is current.
    explicit RaidConfigDriver(std::shared_ptr<RaidConfigStore> store,
                              std::shared_ptr<const SimController> controller = nullptr);

    std::string Classify(const IoRequest& request) const override;
    IoReply Handle(const IoRequest& request) override;

    RaidConfigStore& Store() { return *store_; }
    std::shared_ptr<RaidConfigStore> SharedStore() const { return store_; }

private:
    std::shared_ptr<RaidConfigStore> store_;
    std::shared_ptr<const SimController> controller_;
};

// Adds the configuration interface to a controller device, next to its other
// handlers; returns it (its store is empty; its port disks are the SATA disks
// of the controller model).
std::shared_ptr<RaidConfigDriver>
AddRaidConfiguration(ControllerDevice& device, std::shared_ptr<const SimController> controller = nullptr,
                     RaidConfigStore::Options options = {});

namespace Faults {
// The reply of a configuration request carries this status word (either form).
Fault RaidStatusWord(const std::string& kind, std::uint32_t status, unsigned call = 0);
// GET_SET_RAID_PARAMS.Length of the reply becomes the value (either form).
Fault RaidParamsLength(const std::string& kind, std::uint32_t value, unsigned call = 0);
} // namespace Faults

} // namespace Sim

// The SATA RAID controller's miniport driver interface: the "QuarnATA" requests
// (capabilities, identify, PCI read, port device map, security unlock) and the
// RAID driver's version and NVMe link-capability requests ("VyreRdpt"), in the
// current and, for the version, the legacy direct form. It checks every header
// field, size and signature and answers from the controller model.
#pragma once

#include "DriverHandler.h"
#include "SimController.h"

#include <memory>

namespace Sim {

namespace MiniportKinds {
inline constexpr char AHCI_INFO[] = "miniport.ahci-info";
inline constexpr char SPEED[] = "miniport.speed";
inline constexpr char PORT_CAPABILITIES[] = "miniport.port-capabilities";
inline constexpr char CAPABILITIES[] = "miniport.capabilities"; // an unknown sub-function
inline constexpr char IDENTIFY[] = "miniport.identify";
inline constexpr char PCI[] = "miniport.pci";
inline constexpr char PORT_MAP[] = "miniport.port-map";
inline constexpr char UNLOCK[] = "miniport.unlock";
inline constexpr char RAID_VERSION[] = "raid.version";
inline constexpr char NVME_LINK[] = "raid.nvme-link";
} // namespace MiniportKinds

// Return codes the driver writes into SRB_IO_CONTROL.ReturnCode.
namespace MiniportReturnCodes {
constexpr std::uint32_t SUCCESS = 0xFFFFFFFF;
constexpr std::uint32_t NO_DEVICE = 1;
// The RAID driver's version request reports success with 0.
constexpr std::uint32_t RAID_SUCCESS = 0;
} // namespace MiniportReturnCodes

class MiniportDriver : public DriverHandler {
public:
    explicit MiniportDriver(std::shared_ptr<SimController> model);

    std::string Classify(const IoRequest& request) const override;
    IoReply Handle(const IoRequest& request) override;
    // Unlock requests are logged without their password.
    std::vector<std::uint8_t> Redact(const IoRequest& request) const override;

    SimController& Model() { return *model_; }
    std::shared_ptr<SimController> SharedModel() const { return model_; }

private:
    IoReply capabilities(const IoRequest& request);
    IoReply identify(const IoRequest& request);
    IoReply readPci(const IoRequest& request);
    IoReply portMap(const IoRequest& request);
    IoReply unlock(const IoRequest& request);
    IoReply framedVersion(const IoRequest& request);
    IoReply directVersion(const IoRequest& request);
    IoReply nvmeLink(const IoRequest& request);
    // Writes a VER_BUF reply at the offset; false when the kind is unknown.
    bool writeVersion(const IoRequest& request, DWORD offset, std::uint32_t kind);

    std::shared_ptr<SimController> model_;
};

} // namespace Sim

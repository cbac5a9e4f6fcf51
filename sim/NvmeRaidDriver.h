// The RAID driver's own requests on an NVMe RAID or spanning controller: the
// version of the driver and the option ROM (current and legacy direct form, as
// every driver of the family answers them) and the PCIe link capabilities of a
// RAID disk ("VyreRdpt", 0xC351201C), which the request parameter names by its
// number in the RAID configuration.
#pragma once

#include "DriverHandler.h"
#include "MiniportDriver.h"
#include "RaidConfigStore.h"
#include "SimController.h"

#include <map>
#include <memory>

namespace Sim {

// The link word of a disk: the current link speed code (1 to 4 for PCIe
// generations 1 to 4) in bits 0-15, the link width in bits 16-31.
struct NvmeLink {
    std::uint16_t speed = 3;
    std::uint16_t width = 4;

    std::uint32_t Word() const { return static_cast<std::uint32_t>(width) << 16 | speed; }
};

class NvmeRaidDriver : public DriverHandler {
public:
    NvmeRaidDriver(std::shared_ptr<SimController> model, std::shared_ptr<RaidConfigStore> raidConfig);

    // Kinds MiniportKinds::RAID_VERSION and MiniportKinds::NVME_LINK.
    std::string Classify(const IoRequest& request) const override;
    IoReply Handle(const IoRequest& request) override;

    // The link of a RAID disk; a disk without one set has the default link.
    void SetLink(unsigned disk, NvmeLink link) { links_[disk] = link; }
    NvmeLink LinkOf(unsigned disk) const;

private:
    IoReply link(const IoRequest& request);

    std::shared_ptr<RaidConfigStore> raidConfig_;
    // The version requests are answered as the SATA controller's driver answers them.
    MiniportDriver versions_;
    std::map<unsigned, NvmeLink> links_;
};

} // namespace Sim

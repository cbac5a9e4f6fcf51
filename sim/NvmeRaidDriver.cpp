/*
 * Answers two kinds of RAID driver request: PCIe link queries are served here, and the rest goes
 * to an inner MiniportDriver built on the controller model. Classify decides the route and Handle
 * follows it. A link answer joins the disk count of the RAID configuration, which decides whether
 * the disk exists, with the links stored by SetLink.
 */
#include "NvmeRaidDriver.h"

#include "SrbFrame.h"

namespace Sim {
namespace {

using namespace SrbFrame;

constexpr char SIGNATURE_RAID[] = "VyreRdpt";
constexpr std::uint32_t CC_RAID_VERSION = 0xC3512018;
constexpr std::uint32_t CC_NVME_LINK = 0xC351201C;
constexpr std::uint32_t LINK_LENGTH = 4;

} // namespace

NvmeRaidDriver::NvmeRaidDriver(std::shared_ptr<SimController> model,
                               std::shared_ptr<RaidConfigStore> raidConfig)
    : raidConfig_(std::move(raidConfig)), versions_(std::move(model)) {}

NvmeLink NvmeRaidDriver::LinkOf(unsigned disk) const {
    auto found = links_.find(disk);
    return found != links_.end() ? found->second : NvmeLink{};
}

std::string NvmeRaidDriver::Classify(const IoRequest& request) const {
    // The direct form carries its code as the I/O control code itself, without an SRB frame, so it
    // is tested before IsFramed.
    if (request.ioControlCode == CC_RAID_VERSION) {
        return MiniportKinds::RAID_VERSION;
    }
    if (!IsFramed(request)) {
        return std::string();
    }
    switch (Read(request).controlCode) {
    case CC_RAID_VERSION:
        return MiniportKinds::RAID_VERSION;
    case CC_NVME_LINK:
        return MiniportKinds::NVME_LINK;
    default:
        return std::string();
    }
}

IoReply NvmeRaidDriver::Handle(const IoRequest& request) {
    if (Classify(request) == MiniportKinds::NVME_LINK) {
        return link(request);
    }
    return versions_.Handle(request);
}

IoReply NvmeRaidDriver::link(const IoRequest& request) {
    std::string wrong = Check(request, SIGNATURE_RAID, CC_NVME_LINK, LINK_LENGTH);
    if (wrong.empty() &&
        (request.inputSize != HEADER_SIZE + LINK_LENGTH || request.outputSize != HEADER_SIZE + LINK_LENGTH)) {
        wrong = Mismatch("buffer size", request.inputSize, HEADER_SIZE + LINK_LENGTH);
    }
    if (!wrong.empty()) {
        return Violation("NVMe link capabilities: " + wrong);
    }
    if (In32(request, HEADER_SIZE) != 0) {
        return Violation(Mismatch("NVMe link capabilities data", In32(request, HEADER_SIZE), 0));
    }
    // The disk number arrives in the header field that also carries the reply's result, so it is
    // read before WriteReply runs.
    std::uint32_t disk = Read(request).returnCode;
    bool known = disk < raidConfig_->DiskCount();
    WriteReply(request, known ? MiniportReturnCodes::SUCCESS : MiniportReturnCodes::NO_DEVICE, LINK_LENGTH);
    if (known) {
        // A disk without a link set gives width 4 and speed 3: 4 << 16 | 3 = 0x00040003.
        Out32(request, HEADER_SIZE, LinkOf(disk).Word());
    }
    IoReply reply;
    reply.bytesReturned = HEADER_SIZE + LINK_LENGTH;
    return reply;
}

} // namespace Sim

// The port and phy views of the mixed server: list order, both ends of every
// connection, and each field against what the simulated hardware holds; lists
// too small for one controller and for all of them.
#include "ApiTestMachine.h"

#include "platform/ProcessState.h"
#include "sim/NvmeRaidDriver.h"

#include <algorithm>

namespace {

using Error = CConsolidatedError;

struct PortPair {
    _KRA_PortInfo port;
    _KRA_PortInfo disk;
};

class PortPhyQueriesTest : public ApiTest {
protected:
    _KRA_PortInfo portInfo(DWORD id, DWORD handle, KraResult* result = nullptr) {
        _KRA_PortInfo info{};
        KraResult taken = Take(KraGetPortInfo(id, handle, &info));
        if (result != nullptr) {
            *result = taken;
        } else {
            EXPECT_TRUE(taken.Succeeded()) << taken.message;
        }
        return info;
    }
    _KRA_PhyInfo phyInfo(DWORD id, DWORD handle) {
        _KRA_PhyInfo info{};
        KraResult taken = Take(KraGetPhyInfo(id, handle, &info));
        EXPECT_TRUE(taken.Succeeded()) << taken.message;
        EXPECT_EQ(info.phyHandle, handle);
        EXPECT_EQ(info.hasPhyPerformanceCounts, 0u);
        EXPECT_EQ(info.phyResetCount, 0u);
        return info;
    }
};

TEST_F(PortPhyQueriesTest, SataPortsAndTheirDisksPointAtEachOther) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    DWORD id = open();
    std::vector<DWORD> controllers = handles(KraGetControllerHandles, id);
    std::vector<DWORD> ports = handles(KraGetPortHandles, id);
    // SATA: nine ports, a disk after each but port 3; NVMe: four ports with a
    // disk each.
    ASSERT_EQ(ports.size(), 25u);
    const std::vector<int> diskAfterPort = {1, 1, 1, 0, 1, 1, 1, 1, 1};
    std::size_t position = 0;
    for (std::size_t port = 0; port < diskAfterPort.size(); ++port) {
        SCOPED_TRACE("port " + std::to_string(port));
        _KRA_PortInfo controllerSide = portInfo(id, ports[position]);
        EXPECT_EQ(controllerSide.portHandle, ports[position]);
        EXPECT_EQ(controllerSide.numPhys, 1u);
        EXPECT_EQ(controllerSide.localDeviceType, KraDeviceTypeController);
        EXPECT_EQ(controllerSide.localDeviceHandle, controllers[0]);
        EXPECT_EQ(controllerSide.portAddress.scsiAddress.bus, port);
        EXPECT_EQ(controllerSide.portAddress.scsiAddress.target, 0u);
        if (diskAfterPort[port] == 0) {
            EXPECT_EQ(controllerSide.connectedToPort, 0u);
            ++position;
            continue;
        }
        _KRA_PortInfo diskSide = portInfo(id, ports[position + 1]);
        EXPECT_EQ(controllerSide.connectedToPort, ports[position + 1]);
        EXPECT_EQ(diskSide.connectedToPort, ports[position]);
        EXPECT_EQ(diskSide.localDeviceType, KraDeviceTypeEndDevice);
        EXPECT_EQ(diskSide.portAddress.scsiAddress.host, controllerSide.portAddress.scsiAddress.host);
        EXPECT_EQ(diskSide.portAddress.scsiAddress.bus, port);
        EXPECT_NE(diskSide.localDeviceHandle, 0u);
        position += 2;
    }
    // The same handles in every call.
    EXPECT_EQ(handles(KraGetPortHandles, id), ports);

    KraResult unknown;
    portInfo(id, 9999, &unknown);
    EXPECT_EQ(unknown.message, "Invalid Handle passed in internalKraGetPortInfo, Received: 9999");
    expectNoViolations();
}

TEST_F(PortPhyQueriesTest, SataPhysCarryTheLinkOfTheirPort) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    server.sata.model->ports[5].currentSpeed = 4; // 16 Gb/s
    DWORD id = open();
    std::vector<DWORD> controllers = handles(KraGetControllerHandles, id);
    std::vector<DWORD> ports = handles(KraGetPortHandles, id);
    std::vector<DWORD> phys = handles(KraGetPhyHandles, id);
    ASSERT_EQ(phys.size(), 21u); // nine port phys, eight disk phys, four NVMe disks
    const Sim::SimController& model = *server.sata.model;
    for (std::size_t port = 0; port < 9; ++port) {
        SCOPED_TRACE("port " + std::to_string(port));
        _KRA_PhyInfo phy = phyInfo(id, phys[port]);
        const Sim::SataPort& wanted = model.ports[port];
        EXPECT_EQ(phy.phyNumber, port);
        EXPECT_EQ(phy.phyAddress.scsiAddress.bus, port);
        EXPECT_EQ(phy.protocol, KraPhyProtocolSata);
        EXPECT_EQ(phy.deviceType, KraDeviceTypeController);
        EXPECT_EQ(phy.deviceHandle, controllers[0]);
        EXPECT_EQ(phy.controllerHandle, controllers[0]);
        EXPECT_EQ(phy.isPopulated, 1u);
        EXPECT_EQ(phy.isExternal, (wanted.capabilities >> 21) & 1u);
        EXPECT_EQ(phy.hotPlugCap, (wanted.capabilities >> 18) & 1u);
        EXPECT_EQ(phy.hasColdPresenceDetection, (wanted.capabilities >> 20) & 1u);
        EXPECT_EQ(phy.hasPortMultiplierAttached, (wanted.capabilities >> 17) & 1u);
        EXPECT_EQ(phy.minHWLinkSpeed, 1u);
        EXPECT_EQ(phy.minLinkSpeed, 1u);
        EXPECT_EQ(phy.maxHWLinkSpeed, wanted.controllerMaxSpeed);
        EXPECT_EQ(phy.maxLinkSpeed, wanted.currentSpeed == 4 ? 7u : wanted.currentSpeed);
        EXPECT_EQ(phy.negotiatedLinkSpeed, phy.maxLinkSpeed);
        EXPECT_EQ(phy.hasInterLock, (model.hostCapabilities >> 28) & 1u);
    }
    // Port 4 is external and hot-pluggable, port 2 runs at 3 Gb/s.
    EXPECT_EQ(phyInfo(id, phys[4]).isExternal, 1u);
    EXPECT_EQ(phyInfo(id, phys[2]).maxLinkSpeed, 2u);
    const std::size_t diskPorts[] = {0, 1, 2, 4, 5, 6, 7, 8};
    for (std::size_t index = 0; index < 8; ++index) {
        SCOPED_TRACE("disk " + std::to_string(index));
        _KRA_PhyInfo disk = phyInfo(id, phys[9 + index]);
        _KRA_PhyInfo port = phyInfo(id, phys[diskPorts[index]]);
        EXPECT_EQ(disk.phyNumber, 0u);
        EXPECT_EQ(disk.phyAddress.scsiAddress.bus, diskPorts[index]);
        EXPECT_EQ(disk.deviceType, KraDeviceTypeEndDevice);
        EXPECT_EQ(disk.isPopulated, 1u);
        EXPECT_EQ(disk.isExternal, port.isExternal);
        EXPECT_EQ(disk.hotPlugCap, port.hotPlugCap);
        EXPECT_EQ(disk.maxHWLinkSpeed, port.maxHWLinkSpeed);
        EXPECT_EQ(disk.negotiatedLinkSpeed, port.negotiatedLinkSpeed);
        // The disk phy's port is the disk-side port entry.
        _KRA_PortInfo associated = portInfo(id, disk.associatedPort);
        EXPECT_EQ(associated.localDeviceHandle, disk.deviceHandle);
        EXPECT_NE(std::find(ports.begin(), ports.end(), disk.associatedPort), ports.end());
    }
    expectNoViolations();
}

TEST_F(PortPhyQueriesTest, FailedPortRequestsLeaveTheirValuesAtZero) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    // Port 4's capabilities read fails with a Win32 error: the port stays, its
    // device map and speed are not read.
    machine_.InjectFault(Sim::Faults::Win32Error(Sim::MiniportKinds::PORT_CAPABILITIES, ERROR_NOT_READY, 5));
    DWORD id = open();
    std::vector<DWORD> phys = handles(KraGetPhyHandles, id);
    ASSERT_EQ(phys.size(), 20u); // no disk on port 4 now
    _KRA_PhyInfo phy = phyInfo(id, phys[4]);
    EXPECT_EQ(phy.isExternal, 0u);
    EXPECT_EQ(phy.hotPlugCap, 0u);
    EXPECT_EQ(phy.maxLinkSpeed, 0u);
    EXPECT_EQ(phy.isPopulated, 0u);
    EXPECT_EQ(phy.associatedPort, 0u);
    // Its controller-side port is not listed, but the RAID disk at its address
    // is (its state flags have bit 0x10).
    std::vector<DWORD> ports = handles(KraGetPortHandles, id);
    ASSERT_EQ(ports.size(), 24u);
    EXPECT_EQ(portInfo(id, ports[7]).localDeviceType, KraDeviceTypeEndDevice);
    EXPECT_EQ(portInfo(id, ports[7]).portAddress.scsiAddress.bus, 4u);
}

TEST_F(PortPhyQueriesTest, NvmeAndSpanningDisks) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    DWORD id = open();
    std::vector<DWORD> phys = handles(KraGetPhyHandles, id);
    // The SATA controller's port and disk phys come first.
    constexpr std::size_t SATA_PHYS = 17;
    ASSERT_EQ(phys.size(), SATA_PHYS + 4);
    for (std::size_t index = SATA_PHYS; index < phys.size(); ++index) {
        _KRA_PhyInfo phy = phyInfo(id, phys[index]);
        EXPECT_EQ(phy.protocol, KraPhyProtocolNvme);
        EXPECT_EQ(phy.deviceType, KraDeviceTypeEndDevice);
        EXPECT_EQ(phy.maxHWLinkSpeed, KraPhySpeedPcieGen4);
        EXPECT_EQ(phy.negotiatedLinkSpeed, 0u);
        EXPECT_EQ(phy.minLinkSpeed, 0u);
        EXPECT_EQ(phy.phyAddress.scsiAddress.bus, index - SATA_PHYS);
    }
    EXPECT_TRUE(Take(KraSessionClose(id)).Succeeded());

    // The spanning controller in place of the NVMe one.
    Platform::ResetProcessState();
    Platform::InstallClock(&TestSupport::Clock());
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped(machine);
    Sim::Presets::MixedServer spanningServer = Sim::Presets::BuildMixedServer(machine);
    machine.Node(spanningServer.nvme.node).present = false;
    ASSERT_TRUE(Take(KraInitialize()).Succeeded());
    id = open();
    std::vector<DWORD> ports = handles(KraGetPortHandles, id);
    constexpr std::size_t SATA_PORTS = 17;
    ASSERT_EQ(ports.size(), SATA_PORTS + 4);
    phys = handles(KraGetPhyHandles, id);
    ASSERT_EQ(phys.size(), SATA_PHYS + 2);
    auto driver = spanningServer.spanning.device->Handler<Sim::NvmeRaidDriver>();
    for (unsigned disk = 0; disk < 2; ++disk) {
        SCOPED_TRACE("spanning disk " + std::to_string(disk));
        _KRA_PhyInfo phy = phyInfo(id, phys[SATA_PHYS + disk]);
        Sim::NvmeLink link = driver->LinkOf(disk);
        EXPECT_EQ(phy.negotiatedLinkSpeed, link.speed == 4 ? 8u : link.speed + 3u);
        EXPECT_EQ(phy.linkWidth, link.width);
        EXPECT_EQ(phy.protocol, KraPhyProtocolNvme);
    }
    // Spanning disks follow the ports by ascending RAID ordinal within one walk,
    // so both come after the first port: port 0, disk 0, disk 1, port 1.
    std::vector<_KRA_PortInfo> spanning;
    for (std::size_t index = SATA_PORTS; index < ports.size(); ++index) {
        spanning.push_back(portInfo(id, ports[index]));
    }
    EXPECT_EQ(spanning[0].localDeviceType, KraDeviceTypeController);
    EXPECT_EQ(spanning[1].localDeviceType, KraDeviceTypeEndDevice);
    EXPECT_EQ(spanning[2].localDeviceType, KraDeviceTypeEndDevice);
    EXPECT_EQ(spanning[3].localDeviceType, KraDeviceTypeController);
    // Each port is connected to the disk at its address, and back.
    EXPECT_EQ(spanning[0].connectedToPort, ports[SATA_PORTS + 1]);
    EXPECT_EQ(spanning[1].connectedToPort, ports[SATA_PORTS]);
    EXPECT_EQ(spanning[3].connectedToPort, ports[SATA_PORTS + 2]);
    EXPECT_EQ(spanning[2].connectedToPort, ports[SATA_PORTS + 3]);
    EXPECT_EQ(spanning[1].localDeviceHandle, phyInfo(id, phys[SATA_PHYS]).deviceHandle);
    // Both ends carry the disk's address: host from its second address, target
    // from its RAID record, lun from its address.
    for (std::size_t port : {0, 3}) {
        const PortPair pair{spanning[port], spanning[port == 0 ? 1 : 2]};
        EXPECT_EQ(pair.port.portAddress.scsiAddress.host, pair.disk.portAddress.scsiAddress.host);
        EXPECT_EQ(pair.port.portAddress.scsiAddress.target, pair.disk.portAddress.scsiAddress.target);
        EXPECT_EQ(pair.port.portAddress.scsiAddress.lun, pair.disk.portAddress.scsiAddress.lun);
    }
    expectNoViolations();
}

TEST_F(PortPhyQueriesTest, ListsTooSmallForOneControllerOrForAll) {
    Sim::Presets::BuildMixedServer(machine_);
    DWORD id = open();
    std::vector<DWORD> ports = handles(KraGetPortHandles, id);
    ASSERT_EQ(ports.size(), 25u);
    std::vector<DWORD> list(32, 0);
    struct Case {
        ListFunction function;
        DWORD capacity;
        DWORD code;
        const char* message;
        DWORD needed;
    } cases[] = {
        // The SATA controller's 17 objects exceed nine; the NVMe entries fit.
        {KraGetPortHandles, 9, Error::ZUL_ERROR_BUFFER_TOO_SMALL,
         "Buffer to fill the port handles was too small", 25},
        // Both fit alone, but not together: the overflow has no text.
        {KraGetPortHandles, 20, Error::GENERAL_ERROR_OUT_OF_MEMORY, "", 25},
        {KraGetPhyHandles, 9, Error::ZUL_ERROR_BUFFER_TOO_SMALL,
         "Buffer to fill the phy handles was too small", 21},
        {KraGetPhyHandles, 18, Error::GENERAL_ERROR_OUT_OF_MEMORY, "", 21},
    };
    for (const Case& wanted : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << wanted.capacity << " " << wanted.message);
        DWORD count = wanted.capacity;
        KraResult result = Take(wanted.function(id, list.data(), &count));
        EXPECT_EQ(result.errorCode, wanted.code);
        EXPECT_EQ(result.message, wanted.message);
        EXPECT_EQ(count, wanted.needed);
    }
    // The NVMe entries went in when the SATA controller was skipped.
    DWORD count = 9;
    Take(KraGetPortHandles(id, list.data(), &count));
    EXPECT_EQ(std::vector<DWORD>(list.begin(), list.begin() + 8),
              std::vector<DWORD>(ports.begin() + 17, ports.end()));

    count = 1;
    KraResult nullList = Take(KraGetPhyHandles(id, nullptr, &count));
    EXPECT_EQ(nullList.errorCode, Error::ZUL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(nullList.message, "NULL handleList was passed for a non-zero handleCount");
}

} // namespace

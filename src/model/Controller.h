// A RAID controller of a session: its ports, disks, arrays and volumes, the
// configuration record that counts them, its versions, handle, device entry
// and index. The subclasses (AhciController, NvmeController,
// SpanningHOXController) find the ports and port disks and then call one of
// the two base populations, which read arrays, volumes and RAID disks and merge
// the RAID disks into the port disks at the same address.
#pragma once

#include "Disk.h"
#include "HandleMemo.h"
#include "Port.h"
#include "RaidArray.h"
#include "RaidVolume.h"

#include "errors/CConsolidatedError.h"
#include "ioctl/CIoctlRaidCfgGroup.h"
#include "locator/DeviceLocatorTable.h"

#include <array>
#include <memory>
#include <vector>

enum class ControllerKind { Ahci, Nvme, Spanning };

class Controller {
public:
    static constexpr DWORD NO_INDEX = 0xFFFF;
    // Bytes of a RAID version record.
    static constexpr std::size_t VERSION_SIZE = 38;
    using VersionRecord = std::array<BYTE, VERSION_SIZE>;

    Controller() = default;
    virtual ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Base form 1 (the NVMe and spanning kinds): RAID disks merge into a port
    // disk at their address when their state flags have bit 0x02 or 0x10; a
    // spanning controller adds the low byte of index to the host byte of each
    // disk's second address. Subclasses override it with their own population.
    virtual CConsolidatedError Populate(DeviceLocatorEntry* entry, DWORD index);
    // Base form 2 (the AHCI kind): RAID disks merge only with bit 0x10; an AHCI
    // controller clears the host byte of each disk's address.
    virtual CConsolidatedError Populate(DeviceLocatorEntry* entry);
    // Compares the model with the counts of the configuration record.
    virtual CConsolidatedError CheckConfiguration() = 0;
    virtual ControllerKind GetKind() const = 0;

    // Keep a copy of a 38-byte version record.
    CConsolidatedError SetRaidDriverVersion(const BYTE* version);
    CConsolidatedError SetRaidOromVersion(const BYTE* version);

    // First match in list order, null when none.
    RaidArray* GetArrayByOrdinal(DWORD ordinal) const;
    Disk* GetDiskByOrdinal(DWORD ordinal) const;
    RaidVolume* GetVolumeByOrdinal(DWORD ordinal) const;
    // Compares at most 20 characters.
    Disk* GetDiskBySerialNumber(const char* serial) const;

    const std::vector<std::unique_ptr<Disk>>& GetDisks() const { return disks; }
    const std::vector<std::unique_ptr<RaidVolume>>& GetVolumes() const { return volumes; }
    const std::vector<std::unique_ptr<RaidArray>>& GetArrays() const { return arrays; }
    const std::vector<std::unique_ptr<Port>>& GetPorts() const { return ports; }
    CIoctlRaidCfgGroup* GetConfigGroup() const { return configGroup.get(); }
    // Null while unset.
    const VersionRecord* GetRaidDriverVersion() const { return raidDriverVersion.get(); }
    const VersionRecord* GetRaidOromVersion() const { return raidOromVersion.get(); }
    DWORD GetPrebootDriverType() const { return prebootDriverType; }
    DWORD GetHandle() const { return handle; }
    // Handles of the names that views of the model derive from this
    // controller's handle, one slot per name form (the views number their slots).
    const HandleMemo<1>& GetDerivedHandles() const { return derivedHandles; }
    DeviceLocatorEntry* GetEntry() const { return entry; }
    DWORD GetIndex() const { return index; }
    void SetIndex(DWORD value) { index = value; }

protected:
    // The population both forms share.
    CConsolidatedError populateRaid(DeviceLocatorEntry* deviceEntry, bool mergePortForm, DWORD indexArgument);
    // Registers the controller's handle (kind 2) under the name.
    void registerName(const char* handleName);

    std::vector<std::unique_ptr<Disk>> disks;
    std::vector<std::unique_ptr<RaidVolume>> volumes;
    std::vector<std::unique_ptr<RaidArray>> arrays;
    std::vector<std::unique_ptr<Port>> ports;
    std::unique_ptr<CIoctlRaidCfgGroup> configGroup;
    std::unique_ptr<VersionRecord> raidDriverVersion;
    std::unique_ptr<VersionRecord> raidOromVersion;
    DWORD prebootDriverType = 0;
    DWORD handle = 0;
    DeviceLocatorEntry* entry = nullptr;
    DWORD index = NO_INDEX;
    HandleMemo<1> derivedHandles;

private:
    CConsolidatedError readArrays(DeviceLocatorEntry* deviceEntry);
    CConsolidatedError readVolumes(DeviceLocatorEntry* deviceEntry);
    CConsolidatedError readRaidDisks(DeviceLocatorEntry* deviceEntry, DWORD mergeFlags);
    void fixAddresses(bool mergePortForm, DWORD indexArgument);
};

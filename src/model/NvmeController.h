// The controllers that learn about their disks from the controller dictionary
// and the RAID configuration instead of AHCI ports: NVMe RAID controllers and
// spanning controllers (NVMe drives behind the platform's HOX domains). Both
// read the dictionary for their versions and preboot driver type, make one port
// and one port disk per RAID disk the configuration reports (at most 256), and
// then run the base population form 1.
#pragma once

#include "CDictionaryBuffer.h"
#include "CDictionaryController.h"
#include "Controller.h"

#include <memory>

class DictionaryRaidController : public Controller {
public:
    // Port numbers are one byte.
    static constexpr DWORD MAX_PORTS = 256;

    ~DictionaryRaidController() override;

    // Nothing to compare for these kinds.
    CConsolidatedError CheckConfiguration() override { return CConsolidatedError(); }

    // Null before the population made them.
    const CDictionaryController* GetDictionary() const { return dictionary.get(); }
    const CDictionaryBuffer* GetDictionaryBuffer() const { return dictionaryBuffer.get(); }

protected:
    // Reads and decodes the controller dictionary and takes its versions and
    // preboot driver type. populateName names the caller in the debug texts.
    CConsolidatedError readDictionary(DeviceLocatorEntry* deviceEntry, const char* populateName);
    // The number of RAID disks of the configuration record (read and dropped).
    CConsolidatedError readDiskCount(DeviceLocatorEntry* deviceEntry, const char* populateName,
                                     DWORD& diskCount);
    // One port and one port disk per RAID disk; a disk that fails is left out
    // with its port, and the next port asks for the same disk number again.
    void createPortsAndDisks(DeviceLocatorEntry* deviceEntry, DWORD diskCount);

    // The kind's port for the port number, placed and registered.
    virtual std::unique_ptr<Port> createPort(int entryNumber, UCHAR portNumber) const = 0;
    // The kind's disk for RAID disk d, populated; its result in error.
    virtual std::unique_ptr<Disk> createDisk(DeviceLocatorEntry* deviceEntry, DWORD diskNumber,
                                             CConsolidatedError& error) = 0;

    std::unique_ptr<CDictionaryController> dictionary;
    std::unique_ptr<CDictionaryBuffer> dictionaryBuffer;
};

class NvmeController : public DictionaryRaidController {
public:
    using Controller::Populate;
    CConsolidatedError Populate(DeviceLocatorEntry* entry, DWORD index) override;
    ControllerKind GetKind() const override { return ControllerKind::Nvme; }

protected:
    std::unique_ptr<Port> createPort(int entryNumber, UCHAR portNumber) const override;
    std::unique_ptr<Disk> createDisk(DeviceLocatorEntry* deviceEntry, DWORD diskNumber,
                                     CConsolidatedError& error) override;
};

class SpanningHOXController : public DictionaryRaidController {
public:
    using Controller::Populate;
    // Every request goes to the first spanning entry of the device table.
    CConsolidatedError Populate(DeviceLocatorEntry* entry, DWORD index) override;
    ControllerKind GetKind() const override { return ControllerKind::Spanning; }

protected:
    std::unique_ptr<Port> createPort(int entryNumber, UCHAR portNumber) const override;
    std::unique_ptr<Disk> createDisk(DeviceLocatorEntry* deviceEntry, DWORD diskNumber,
                                     CConsolidatedError& error) override;
};

// The decoded controller dictionary: PCI configuration, option-ROM and driver
// version buffers, and the controller's type, hardware XOR, pre-boot driver type
// and (from the miniport) phys per port.
#pragma once

#include "CDictionary.h"
#include "WipedBuffer.h"

#include <cstdint>

class CDictionaryController : public CDictionary {
public:
    // The driver and option-ROM version records at the start of the version buffers.
    static constexpr DWORD VERSION_RECORD_SIZE = 38;

    CDictionaryController() = default;
    ~CDictionaryController() override = default;

    // Decodes instance 0 of a filled buffer. A supported dictionary without an
    // instance means the driver is busy (0xA00000AA).
    CConsolidatedError Invoke(CConsolidatedError& error, const CDictionaryBuffer& buffer) override;

    // The copied values; null (size 0) when the dictionary had none.
    const BYTE* GetPciConfiguration(DWORD* size) const { return view(pciConfiguration_, size); }
    const BYTE* GetOromVersion(DWORD* size) const { return view(oromVersion_, size); }
    const BYTE* GetDriverVersion(DWORD* size) const { return view(driverVersion_, size); }
    // The 38-byte version records; null when the version buffer is missing or
    // shorter than a record, so that no version is copied from it.
    const BYTE* GetDriverVersionRecord() const { return record(driverVersion_); }
    const BYTE* GetOromVersionRecord() const { return record(oromVersion_); }

    std::uint32_t GetMaxPhysPerPort() const { return maxPhysPerPort_; }
    std::uint8_t GetControllerType() const { return controllerType_; }
    std::uint32_t GetHardwareXor() const { return hardwareXor_; }
    std::uint32_t GetRaidOnly() const { return raidOnly_; }
    // The library never clears it; tests do, to have the miniport fields decoded.
    void SetRaidOnly(bool raidOnly) { raidOnly_ = raidOnly ? 1 : 0; }
    std::uint8_t GetPrebootDriverType() const { return prebootDriverType_; }

private:
    static const BYTE* view(const WipedBuffer& buffer, DWORD* size) {
        *size = buffer.Size();
        return buffer.Data();
    }
    static const BYTE* record(const WipedBuffer& buffer) {
        return buffer.Size() >= VERSION_RECORD_SIZE ? buffer.Data() : nullptr;
    }

    // Keeps a RAID-port field; false when decoding must end.
    bool takeRaidPortField(CConsolidatedError& error, std::uint32_t fieldId, const BYTE* value, DWORD size);

    WipedBuffer pciConfiguration_;
    WipedBuffer oromVersion_;
    WipedBuffer driverVersion_;
    std::uint32_t maxPhysPerPort_ = 0;
    std::uint8_t controllerType_ = 0xFF;
    std::uint32_t hardwareXor_ = 0;
    std::uint32_t raidOnly_ = 1;
    std::uint8_t prebootDriverType_ = 0;
};

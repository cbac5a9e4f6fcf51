// A simulated machine for the volume changes: the library initialised on it,
// the handles of its volumes, arrays and disks found once in a session of the
// test's own, and the C API's view of a volume or a disk read afresh.
#pragma once

#include "ApiTestMachine.h"

#include "api/KraArrayQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "api/KraVolumeQueries.h"
#include "api/actions/VolumeModifyActions.h"
#include "model/Session.h"
#include "sim/AtaIdentify.h"
#include "support/RequestLog.h"

#include <memory>
#include <string>
#include <vector>

// Writes a NUL-padded text over consecutive little-endian words of a record.
inline void PutRecordText(Sim::RecordWords& words, unsigned first, std::size_t width,
                          const std::string& text) {
    for (std::size_t i = 0; i < width; ++i) {
        std::uint32_t byte = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
        std::uint32_t& word = words.at(first + i / 4);
        unsigned shift = static_cast<unsigned>(i % 4) * 8;
        word = (word & ~(0xFFu << shift)) | (byte << shift);
    }
}

// A 480 GB disk of the modification server's kind, with a RAID record.
inline Sim::SataDisk QuarnSsd(const char* serial, std::uint64_t sectors) {
    Sim::IdentifySpec identify;
    identify.serialNumber = serial;
    identify.firmware = "QF1.04";
    identify.model = "Quarn SSD QX400 480GB";
    identify.sectors = sectors;
    Sim::SataDisk disk = Sim::SataDisk::FromSpec(identify);
    disk.raidRecord = true;
    return disk;
}

class VolumeModifyTestBase : public ApiTest {
protected:
    using Error = CConsolidatedError;

    // KraRaidLevelModify with the facade's record; its disk handles are 32-bit words.
    static _KRA_Error modifyLevel(DWORD volume, std::uint32_t level, std::uint32_t strip,
                                  const std::vector<DWORD>& disks) {
        std::vector<std::uint32_t> handles(disks.begin(), disks.end());
        _ZUL_RaidLevelModifyParams params{strip, level, 0, handles.data(),
                                          static_cast<std::uint32_t>(handles.size())};
        return KraRaidLevelModify(volume, &params);
    }

    // Finds the handles of the machine as it is now.
    void look() {
        session_ = std::make_unique<Session>();
        Error error = session_->Populate();
        ASSERT_TRUE(Error::IsSuccessful(error)) << error.DebugInformationText();
    }

    // The disk with the RAID ordinal of the controller's store.
    DWORD diskOf(const Sim::BuiltController& built, unsigned ordinal) const {
        std::string serial = built.raidConfig->DiskSerialNumber(ordinal);
        for (const auto& controller : session_->GetControllers()) {
            for (const auto& disk : controller->GetDisks()) {
                if (disk->HasRaidRecord() && disk->GetOrdinal() == ordinal &&
                    Disk::SerialNumberOf(*disk->GetRaidDiskGroup()) == serial) {
                    return disk->GetHandle();
                }
            }
        }
        return 0;
    }
    DWORD volumeNamed(const std::string& name) const {
        for (const auto& controller : session_->GetControllers()) {
            for (const auto& volume : controller->GetVolumes()) {
                if (volume->GetVolumeName() == name) {
                    return volume->GetHandle();
                }
            }
        }
        return 0;
    }
    DWORD arrayOfVolume(const std::string& name) const {
        RaidVolume* volume = session_->GetVolumeByHandle(volumeNamed(name));
        return volume != nullptr && volume->GetArray() != nullptr ? volume->GetArray()->GetHandle() : 0;
    }
    DWORD diskOfPort(const Sim::BuiltController& built, std::size_t port) const {
        return diskOf(built, Sim::MachineBuilder::RaidOrdinalOfPort(built, port));
    }

    static _KRA_VolumeInfo volumeInfo(DWORD volume) {
        _KRA_VolumeInfo info{};
        EXPECT_KRA_OK(KraGetVolumeInfo(0, volume, &info));
        return info;
    }
    static _KRA_EndDeviceInfo diskInfo(DWORD disk) {
        _KRA_EndDeviceInfo info{};
        EXPECT_KRA_OK(KraGetEndDeviceInfo(0, disk, &info));
        return info;
    }

    // The triggers a store received from now on.
    struct TriggerMark {
        const Sim::RaidConfigStore& store;
        std::size_t from;
        std::vector<std::uint32_t> Since() const {
            const auto& all = store.Triggers();
            return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
        }
    };
    static TriggerMark mark(const Sim::BuiltController& built) {
        return TriggerMark{*built.raidConfig, built.raidConfig->Triggers().size()};
    }

    std::unique_ptr<Session> session_;
    TestSupport::RequestLog log_{machine_};
};

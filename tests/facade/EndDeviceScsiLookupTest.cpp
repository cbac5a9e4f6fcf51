// The data source's four lookups of a disk's current SCSI address by its legacy
// one, over the map that the end-device query fills.
#include "facade/AxoDataSource.h"
#include "facade/ManagedEndDeviceInfo.h"
#include "facade/ManagedNestedRecords.h"

#include "api/LegacyScsiAddressMap.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using AxoData::AxoDataSource;

std::array<std::uint8_t, 4> lookUp(std::uint8_t host, std::uint8_t bus, std::uint8_t target,
                                   std::uint8_t lun) {
    return {AxoDataSource::GetEndDeviceScsiHost(host, bus, target, lun),
            AxoDataSource::GetEndDeviceScsiBus(host, bus, target, lun),
            AxoDataSource::GetEndDeviceScsiTarget(host, bus, target, lun),
            AxoDataSource::GetEndDeviceScsiLun(host, bus, target, lun)};
}

TEST(EndDeviceScsiLookup, AnAddressNeverEnteredReadsZeroAndLeavesAZeroEntry) {
    EXPECT_EQ(AxoDataSource::GetEndDeviceScsiBus(0, 0, 1, 0), 0u);
    auto entries = _ZUL_ScsiAddress::LegacyScsiToNew.Snapshot();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first, (_ZUL_ScsiAddress{0, 0, 1, 0}));
    EXPECT_EQ(entries.begin()->second, ZUL::Scsi());
}

TEST(EndDeviceScsiLookup, EachLookupReadsItsByteOfTheEnteredAddress) {
    _ZUL_ScsiAddress::LegacyScsiToNew.Set({0, 0, 1, 0}, ZUL::Scsi(2, 0, 5, 0));
    _ZUL_ScsiAddress::LegacyScsiToNew.Set({0x80, 1, 2, 3}, ZUL::Scsi(0xF1, 0xF2, 0xF3, 0xF4));
    EXPECT_EQ(lookUp(0, 0, 1, 0), (std::array<std::uint8_t, 4>{2, 0, 5, 0}));
    EXPECT_EQ(lookUp(0x80, 1, 2, 3), (std::array<std::uint8_t, 4>{0xF1, 0xF2, 0xF3, 0xF4}));
    EXPECT_EQ(lookUp(0x7F, 1, 2, 3), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(_ZUL_ScsiAddress::LegacyScsiToNew.Snapshot().size(), 3u);
}

// Every disk of the picture: its legacy address leads to the address that the
// end-device query entered, and it survives Close and Refresh.
TEST(EndDeviceScsiLookup, EveryDiskOfALoadIsFoundAndStaysAfterClose) {
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped(machine);
    Sim::Presets::BuildMixedServer(machine);
    AxoDataSource source;
    AxoData::ResultDictionary result;
    ASSERT_TRUE(source.Load(result));
    const LegacyScsiAddressMap::Entries entered = _ZUL_ScsiAddress::LegacyScsiToNew.Snapshot();
    std::size_t disks = 0;
    source.Close();
    for (const auto& [key, object] : result) {
        auto* disk = std::any_cast<std::shared_ptr<AxoData::managed_EndDeviceInfo>>(&object);
        if (disk == nullptr) {
            continue;
        }
        ++disks;
        const AxoData::managed_ScsiAddress& legacy = *(*disk)->endDeviceAddress->scsiAddress;
        auto entry = entered.find(_ZUL_ScsiAddress{legacy.host, legacy.bus, legacy.target, legacy.lun});
        ASSERT_NE(entry, entered.end()) << key;
        EXPECT_EQ(lookUp(legacy.host, legacy.bus, legacy.target, legacy.lun),
                  (std::array<std::uint8_t, 4>{entry->second.host, entry->second.GetBus(),
                                               entry->second.GetTarget(), entry->second.GetLun()}));
    }
    EXPECT_GT(disks, 0u);
    EXPECT_EQ(_ZUL_ScsiAddress::LegacyScsiToNew.Snapshot(), entered)
        << "the lookups of known addresses add nothing";
    source.Refresh();
}

} // namespace

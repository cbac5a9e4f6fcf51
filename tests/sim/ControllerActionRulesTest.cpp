// The simulator's side of the phy, controller and array actions: the policy
// words of the controller record, the partition refresh a controller can refuse,
// the physical drives' cache settings and the configuration manager.
#include "platform/ByteOrder.h"
#include "platform/ConfigManager.h"
#include "platform/DeviceIoEntryPoints.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace G = Sim::RaidGroups;

std::vector<std::uint8_t> word(std::uint32_t value) {
    std::vector<std::uint8_t> bytes(4);
    Platform::WriteLe32(bytes.data(), value);
    return bytes;
}

TEST(ControllerActionRules, PolicyWordsTakeOnlyOffAndOn) {
    Sim::RaidConfigStore store;
    struct Case {
        std::uint32_t field;
        unsigned word;
    };
    for (const Case& c :
         {Case{85, Sim::ControllerPolicyWords::READ_PATROL}, Case{86, Sim::ControllerPolicyWords::ROHI}}) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(store.WriteField(G::CONTROLLER, 0, c.field, word(1)), Sim::RaidStatus::OK);
        EXPECT_EQ(store.ControllerWords()[c.word], 1u);
        EXPECT_EQ(store.WriteField(G::CONTROLLER, 0, c.field, word(2)), Sim::RaidStatus::INVALID_PARAMETER);
        EXPECT_EQ(store.ControllerWords()[c.word], 1u);
        EXPECT_EQ(store.WriteField(G::CONTROLLER, 0, c.field, word(0)), Sim::RaidStatus::OK);
        EXPECT_EQ(store.ControllerWords()[c.word], 0u);
        std::uint32_t value = 7;
        EXPECT_EQ(store.ReadField(G::CONTROLLER, 0, c.field, value), Sim::RaidStatus::OK);
        EXPECT_EQ(value, 0u);
    }
}

TEST(ControllerActionRules, ARefusedPartitionRefreshIsNotCounted) {
    Sim::RaidConfigStore store;
    Sim::RecordWords record;
    EXPECT_EQ(store.ReadRecord(G::REFRESH_PARTITIONS, 0, 0, record), Sim::RaidStatus::OK);
    EXPECT_EQ(store.PartitionRefreshes(), 1u);
    store.ControllerRules().RefusePartitionRefresh(Sim::RaidStatus::INVALID_REQUEST);
    EXPECT_EQ(store.ReadRecord(G::REFRESH_PARTITIONS, 0, 0, record), Sim::RaidStatus::INVALID_REQUEST);
    EXPECT_EQ(store.PartitionRefreshes(), 1u);
    // Other groups are answered as before.
    EXPECT_EQ(store.ReadRecord(G::CONTROLLER, 0, 0, record), Sim::RaidStatus::OK);
}

class PhysicalDriveCacheTest : public testing::Test {
protected:
    PhysicalDriveCacheTest() : scoped_(machine_) {
        Sim::MachineBuilder builder(machine_);
        drive_ = builder.AddPhysicalDrive(3);
        device_ = Platform::MachineCreateFileA(drive_->Path().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                               nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~PhysicalDriveCacheTest() override { Platform::MachineCloseHandle(device_); }

    BOOL send(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
        return Platform::MachineDeviceIoControl(device_, code, const_cast<void*>(in), inSize, out, outSize,
                                                returned, nullptr);
    }

    Sim::SimMachine machine_;
    Sim::ScopedMachine scoped_;
    std::shared_ptr<Sim::PhysicalDrive> drive_;
    HANDLE device_ = nullptr;
};

constexpr DWORD GET_CACHE = 0x740D4, SET_CACHE = 0x7C0D8;

TEST_F(PhysicalDriveCacheTest, AnswersTheRecordInItsDocumentedLayout) {
    drive_->cache.readCache = true;
    drive_->cache.writeCache = true;
    drive_->cache.readRetentionPriority = 1;
    drive_->cache.writeRetentionPriority = 2;
    drive_->cache.disablePrefetchTransferLength = 0xBEEF;
    drive_->cache.prefetchScalar = true;
    drive_->cache.prefetchMinimum = 0x0102;
    drive_->cache.prefetchMaximum = 0x0304;
    drive_->cache.prefetchMaximumBlocks = 0x0506;
    std::uint8_t record[32];
    std::memset(record, 0xEE, sizeof record);
    DWORD returned = 0;
    ASSERT_TRUE(send(GET_CACHE, nullptr, 0, record, sizeof record, &returned));
    EXPECT_EQ(returned, 24u);
    const std::uint8_t expected[24] = {1,    1,    1, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                                       0xEF, 0xBE, 1, 0, 2, 1, 4, 3, 6, 5, 0, 0};
    EXPECT_EQ(std::memcmp(record, expected, sizeof expected), 0);
    EXPECT_EQ(record[24], 0xEE);
    // Too small a buffer is refused.
    EXPECT_FALSE(send(GET_CACHE, nullptr, 0, record, 23, &returned));
    EXPECT_EQ(drive_->cacheReads, 1u);
}

TEST_F(PhysicalDriveCacheTest, TakesEverySettingOfTheRecordItIsSent) {
    // A record of zeros switches every cache off and resets the prefetch values.
    std::uint8_t zeros[24] = {};
    DWORD returned = 0;
    ASSERT_TRUE(send(SET_CACHE, zeros, sizeof zeros, nullptr, 0, &returned));
    Sim::DiskCacheSettings off;
    off.parametersSavable = false;
    off.readCache = false;
    off.writeCache = false;
    off.disablePrefetchTransferLength = 0;
    off.prefetchMaximum = 0;
    EXPECT_EQ(drive_->cache, off);
    std::uint8_t record[24] = {1, 1, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 4, 0, 8, 0, 9, 9};
    ASSERT_TRUE(send(SET_CACHE, record, sizeof record, nullptr, 0, &returned));
    EXPECT_TRUE(drive_->cache.readCache);
    EXPECT_TRUE(drive_->cache.writeCache);
    EXPECT_EQ(drive_->cache.readRetentionPriority, 2u);
    EXPECT_FALSE(drive_->cache.prefetchScalar);
    EXPECT_EQ(drive_->cache.prefetchMinimum, 4u);
    EXPECT_EQ(drive_->cache.prefetchMaximum, 8u);
    EXPECT_EQ(drive_->cache.prefetchMaximumBlocks, 0u); // the block form has no third value
    EXPECT_EQ(drive_->cacheWrites, 2u);
    EXPECT_TRUE(machine_.Violations().empty());
}

TEST_F(PhysicalDriveCacheTest, RefusesAMalformedRecordAndChangesNothing) {
    Sim::DiskCacheSettings before = drive_->cache;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
    };
    std::vector<std::uint8_t> good = {1,    1,    0, 0, 0, 0, 0,    0,    0, 0, 0, 0,
                                      0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
    std::vector<Case> cases = {{"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 23)},
                               {"flag 2", good},
                               {"priority 3", good}};
    cases[1].record[2] = 2;
    cases[2].record[8] = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DWORD returned = 0;
        EXPECT_FALSE(
            send(SET_CACHE, c.record.data(), static_cast<DWORD>(c.record.size()), nullptr, 0, &returned));
        EXPECT_EQ(drive_->cache, before);
    }
    EXPECT_EQ(machine_.Violations().size(), 3u);
    EXPECT_EQ(drive_->cacheWrites, 0u);
}

TEST(SimConfigManager, LocatesOnlyTheRootAndCountsItsReenumerations) {
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped(machine);
    DEVINST node = 0;
    EXPECT_EQ(Platform::CM_Locate_DevNode_ExA(&node, nullptr, CM_LOCATE_DEVNODE_NORMAL, nullptr), CR_SUCCESS);
    EXPECT_EQ(node, Sim::SimConfigManager::ROOT_NODE);
    char other[] = "PCI\\VEN_1F5A&DEV_5A2C\\0";
    EXPECT_EQ(Platform::CM_Locate_DevNode_ExA(&node, other, 0, nullptr), CR_NO_SUCH_DEVNODE);
    EXPECT_EQ(node, 0u);
    EXPECT_EQ(Platform::CM_Locate_DevNode_ExA(nullptr, nullptr, 0, nullptr), CR_INVALID_POINTER);
    EXPECT_EQ(Platform::CM_Locate_DevNode_ExA(&node, nullptr, 0x100, nullptr), 0x4u); // an unknown flag

    EXPECT_EQ(Platform::CM_Reenumerate_DevNode_Ex(Sim::SimConfigManager::ROOT_NODE, 0, nullptr), CR_SUCCESS);
    EXPECT_EQ(Platform::CM_Reenumerate_DevNode_Ex(42, 0, nullptr), CR_INVALID_DEVNODE);
    EXPECT_EQ(machine.ConfigManager().Reenumerations(), 1u);

    machine.ConfigManager().FailReenumerate(CR_ACCESS_DENIED);
    EXPECT_EQ(Platform::CM_Reenumerate_DevNode_Ex(Sim::SimConfigManager::ROOT_NODE, 0, nullptr),
              CR_ACCESS_DENIED);
    machine.ConfigManager().FailLocate(CR_FAILURE);
    EXPECT_EQ(Platform::CM_Locate_DevNode_ExA(&node, nullptr, 0, nullptr), CR_FAILURE);
    machine.ConfigManager().ClearFailures();
    EXPECT_EQ(Platform::CM_Reenumerate_DevNode_Ex(Sim::SimConfigManager::ROOT_NODE, 0, nullptr), CR_SUCCESS);
    EXPECT_EQ(machine.ConfigManager().Reenumerations(), 2u);
    EXPECT_EQ(machine.ConfigManager().Calls().size(), 9u);
}

TEST(MixedServerDrives, TheFirstTwoPhysicalDrivesStandForTheVolumes) {
    Sim::SimMachine machine;
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine);
    std::shared_ptr<Sim::PhysicalDrive> mirror = Sim::Presets::PhysicalDriveOf(machine, 0);
    std::shared_ptr<Sim::PhysicalDrive> stripe = Sim::Presets::PhysicalDriveOf(machine, 1);
    EXPECT_EQ(mirror->serial, Sim::Presets::SERVER_MIRROR_VOLUME);
    EXPECT_EQ(stripe->serial, Sim::Presets::SERVER_STRIPE_VOLUME);
    EXPECT_TRUE(mirror->cache.writeCache);
    EXPECT_FALSE(stripe->cache.writeCache);
    // A change of a drive's write cache reaches its array's record.
    stripe->writeCacheChanged(true);
    EXPECT_EQ(server.nvme.raidConfig->ArrayWords(0)[G::Array::WRITE_CACHE], 1u);
    EXPECT_EQ(Sim::Presets::PhysicalDriveOf(machine, 9), nullptr);
}

} // namespace

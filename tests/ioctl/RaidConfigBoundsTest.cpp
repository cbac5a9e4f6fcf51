// The record checks of every group: each bound at its edge passes, one past it
// fails with 0xA0040405 and the bound's message; the first bound broken wins.
#include "RaidConfigTestSupport.h"

#include "ioctl/CIoctlRaidArrayDiskGroup.h"
#include "ioctl/CIoctlRaidArrayGroup.h"
#include "ioctl/CIoctlRaidCfgGroup.h"
#include "ioctl/CIoctlRaidDeviceCfg.h"
#include "ioctl/CIoctlRaidDeviceInfo.h"
#include "ioctl/CIoctlRaidDiskGroup.h"
#include "ioctl/CIoctlRaidNewVolumeGroup.h"
#include "ioctl/CIoctlRaidVolumeGroup.h"

#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace RaidConfigTest;

struct BoundCase {
    std::uint32_t group;
    std::uint32_t index1, index2;
    unsigned word;
    std::uint32_t edge; // passes
    std::uint32_t past; // fails
    const char* message;
};

constexpr DWORD BOUND_ERROR = 0xA0040405;

const std::vector<BoundCase>& boundCases() {
    static const std::vector<BoundCase> cases = {
        {1, 0, 0, 0, 220, 219, "Invalid GroupLength in CIoctlRaidCfgGroup, expected size: 220, actual: 219"},
        {1, 0, 0, 1, 24, 25, "Invalid NumRaidDevs in CIoctlRaidCfgGroup, expected max: 24, reported: 25"},
        {1, 0, 0, 2, 1024, 1025,
         "Invalid NumDisks in CIoctlRaidCfgGroup, expected max: 1024, reported: 1025"},
        {1, 0, 0, 44, 12, 13, "Invalid NumArrays in CIoctlRaidCfgGroup, expected max: 12, reported: 13"},
        {1, 0, 0, 47, 0x7FFFFFFF, 0xFFFFFFFF,
         "Negative NumVolActionsInProgress in CIoctlRaidCfgGroup, reported: -1"},
        {1, 0, 0, 48, 0x7FFFFFFF, 0x80000000,
         "Negatvie NumDiskActionsInProgress in CIoctlRaidCfgGroup, reported: -2147483648"},
        {2, 0, 0, 0, 132, 131,
         "Invalid GroupLength in CIoctlRaidVolumeGroup, expected size: 132, actual: 131"},
        {2, 0, 0, 6, 10, 6, "Invalid RaidLevel in CIoctlRaidVolumeGroup actual: 6"},
        {2, 0, 0, 7, 102400, 102401,
         "Invalid BytesPerBlock in CIoctlRaidVolumeGroup, expected size: 102400, actual: 102401"},
        {2, 0, 0, 8, 0x40000000, 0x40000001,
         "Invalid SizeInMB in CIoctlRaidVolumeGroup, expected size: 1073741824, actual: 1073741825"},
        {2, 0, 0, 9, 1024, 1025,
         "Invalid StripSizeInKB in CIoctlRaidVolumeGroup, expected max size: 1024, actual: 1025"},
        {2, 0, 0, 10, 255, 256,
         "Invalid NumMemberDisks in CIoctlRaidVolumeGroup, expected max size: 255, actual: 256"},
        {2, 0, 0, 20, 255, 256,
         "Invalid NumDomainsOrMirrors in CIoctlRaidVolumeGroup, expected max size: 255, actual: 256"},
        {2, 0, 0, 24, 12, 13, "Invalid ArrayOrd in CIoctlRaidVolumeGroup, expected max size: 12, actual: 13"},
        {2, 0, 0, 29, 0x100000, 0x100001,
         "Invalid BytesPerPhysBlock in CIoctlRaidVolumeGroup, expected max size: 1048576, actual: 1048577"},
        {2, 0, 0, 32, 100000, 100001,
         "Invalid VolumeRpm in CIoctlRaidVolumeGroup, expected max size: 100000, actual: 100001"},
        {3, 1, 0, 46, 255, 256,
         "Invalid NumPartitions in CIoctlRaidDiskGroup expected value max: 255 actual: 256"},
        {3, 1, 0, 47, 12, 13, "Invalid ArrayOrd in CIoctlRaidDiskGroup expected max value: 12 actual: 13"},
        {3, 1, 0, 47, 0xFFFFFFFF, 0xFFFFFFFE,
         "Invalid ArrayOrd in CIoctlRaidDiskGroup expected max value: 12 actual: -2"},
        {4, 0, 0, 0, 48, 47,
         "Invalid GroupLength in CIoctlRaidNewVolumeGroup::_realVerify, expected size: 48, actual: 47"},
        {4, 0, 0, 5, 0x40000000, 0x40000001,
         "Invalid SizeInMB in CIoctlRaidNewVolumeGroup::_realVerify, expected max: 1073741824 actual: "
         "1073741825"},
        {4, 0, 0, 6, 128, 129,
         "Invalid StripSizeInKB, in CIoctlRaidNewVolumeGroup::_realVerify, expected max: 128 actual: 129"},
        {4, 0, 0, 7, 10, 11,
         "Invalid RaidLevel in CIoctlRaidNewVolumeGroup::_realVerify, expected max: 10 actual: 11"},
        {4, 0, 0, 8, 255, 256,
         "Invalid NumMemberDisks in CIoctlRaidNewVolumeGroup::_realVerify, expected max: 255 actual: 256"},
        {4, 0, 0, 9, 3, 4,
         "Invalid NumDomainsOrMirrors in CIoctlRaidNewVolumeGroup::_realVerify, expected max: 3 actual: 4"},
        {5, 0, 0, 0, 48, 47,
         "Invalid GroupLength in CIoctlRaidArrayGroup::_realVerify, expected size: 48, actual: 47"},
        {5, 0, 0, 2, 1024, 1025,
         "Invalid NumDisks in CIoctlRaidArrayGroup::_realVerify, expected max: 1024 actual: 1025"},
        {5, 0, 0, 3, 1024, 1025,
         "Invalid NumRaidDevs, in CIoctlRaidArrayGroup::_realVerify, expected max: 1024 actual: 1025"},
        {5, 0, 0, 4, 0x40000000, 0x40000001,
         "Invalid FreeMB in CIoctlRaidArrayGroup::_realVerify, expected max: 1073741824 actual: 1073741825"},
        {5, 0, 0, 6, 0x40000000, 0x40000001,
         "Invalid TotalMB in CIoctlRaidArrayGroup::_realVerify, expected max: 1073741824 actual: 1073741825"},
        {6, 0, 1, 0, 20, 19,
         "Invalid GroupLength in CIoctlRaidArrayDiskGroup::_realVerify, expected size: 20, actual: 19"},
        {10, 0, 0, 0, 24, 23, "Invalid GroupLength in CIoctlRaidDeviceInfo, expected size: 24, actual: 23"},
        {10, 0, 0, 1, 0x1FFFFFFF, 0x20000000,
         "Invalid BlockSize in CIoctlRaidDeviceInfo, expected max size: 536870911, actual: 536870912"},
        {13, 0, 0, 0, 208, 207,
         "Invalid GroupLength in CIoctlRaidDeviceCfg, expected size: 208, actual: 207"},
        {13, 0, 0, 26, 10000, 10001,
         "Invalid MigrPercent in CIoctlRaidDeviceCfg, expected max size: 10000, actual: 10001"},
        {13, 0, 0, 28, 0x40000000, 0x40000001,
         "Invalid SizeInMB in CIoctlRaidDeviceCfg, expected max size: 1073741824, actual: 1073741825"},
    };
    return cases;
}

// The group's request and a call of its record accessor.
struct GroupRequest {
    std::unique_ptr<CIoctlRaidGetSetConfig> request;
    std::function<const DWORD*()> record;
};

template <typename T, typename... A>
GroupRequest make(const DWORD* (T::*accessor)(), HANDLE device, A... arguments) {
    auto request = std::make_unique<T>(device, arguments...);
    GroupRequest made;
    made.record = [p = request.get(), accessor] { return (p->*accessor)(); };
    made.request = std::move(request);
    return made;
}

GroupRequest requestOf(std::uint32_t group, std::uint32_t index1, std::uint32_t index2, HANDLE device) {
    switch (group) {
    case 1:
        return make(&CIoctlRaidCfgGroup::GetRaidConfigData, device);
    case 2:
        return make(&CIoctlRaidVolumeGroup::GetRaidVolumeData, device, index1);
    case 3:
        return make(&CIoctlRaidDiskGroup::GetRaidDiskData, device, index1);
    case 4:
        return make(&CIoctlRaidNewVolumeGroup::GetNewVolumeData, device);
    case 5:
        return make(&CIoctlRaidArrayGroup::GetRaidArrayData, device, index1);
    case 6:
        return make(&CIoctlRaidArrayDiskGroup::GetRaidArrayDiskData, device, index1, index2);
    case 10:
        return make(&CIoctlRaidDeviceInfo::GetRaidDeviceInfoData, device, index1);
    default:
        return make(&CIoctlRaidDeviceCfg::GetRaidDeviceConfigData, device, index1);
    }
}

using RaidConfigBoundsTest = RaidConfigMachineTest;

TEST_F(RaidConfigBoundsTest, EveryBoundPassesAtItsEdgeAndFailsOnePast) {
    for (const BoundCase& bound : boundCases()) {
        SCOPED_TRACE(bound.message);
        store_.ClearBrokenWords();
        store_.BreakWord(bound.group, bound.index1, bound.index2, bound.word, bound.edge);
        GroupRequest edge = requestOf(bound.group, bound.index1, bound.index2, entry_);
        ExpectSuccess(edge.request->Invoke());
        ExpectSuccess(edge.request->Verify());
        EXPECT_TRUE(edge.request->IsPerformed());
        EXPECT_EQ(Platform::ReadLe32(reinterpret_cast<const BYTE*>(edge.record()) + 4 * bound.word),
                  bound.edge);

        store_.BreakWord(bound.group, bound.index1, bound.index2, bound.word, bound.past);
        GroupRequest past = requestOf(bound.group, bound.index1, bound.index2, entry_);
        ExpectSuccess(past.request->Invoke());
        ExpectError(past.request->Verify(), 4, BOUND_ERROR, bound.message);
        EXPECT_FALSE(past.request->IsPerformed());
    }
    ExpectNoViolations();
}

TEST_F(RaidConfigBoundsTest, ValidRaidLevelsOfAVolumeRecord) {
    for (std::uint32_t level = 0; level <= 11; ++level) {
        SCOPED_TRACE(level);
        store_.BreakWord(2, 0, 0, 6, level);
        CIoctlRaidVolumeGroup volume(entry_, 0);
        ExpectSuccess(volume.Invoke());
        bool valid = level == 0 || level == 1 || level == 3 || level == 5 || level == 10;
        EXPECT_EQ(CConsolidatedError::IsSuccessful(volume.Verify()), valid);
        EXPECT_EQ(RaidConfig::IsValidRaidLevel(level), valid);
    }
}

TEST_F(RaidConfigBoundsTest, FirstBrokenBoundInTheCheckOrderIsReported) {
    store_.BreakWord(1, 0, 0, 48, 0xFFFFFFFF);
    store_.BreakWord(1, 0, 0, 44, 13);
    store_.BreakWord(1, 0, 0, 1, 25);
    CIoctlRaidCfgGroup config(entry_);
    ExpectSuccess(config.Invoke());
    ExpectError(config.Verify(), 4, BOUND_ERROR,
                "Invalid NumRaidDevs in CIoctlRaidCfgGroup, expected max: 24, reported: 25");
}

// A failed check leaves the reply unverified: every accessor verifies again and
// throws the same error by value.
TEST_F(RaidConfigBoundsTest, AccessorsOfARecordThatFailsItsCheckThrow) {
    store_.BreakWord(3, 1, 0, 46, 300);
    CIoctlRaidDiskGroup disk(entry_, 1);
    ExpectSuccess(disk.Invoke());
    const char message[] = "Invalid NumPartitions in CIoctlRaidDiskGroup expected value max: 255 actual: 300";
    char text[41];
    const std::vector<std::function<void()>> accessors = {
        [&] { disk.GetRaidDiskData(); },
        [&] { disk.GetNumPartitions(); },
        [&] { disk.GetArrayOrd(); },
        [&] { disk.GetTotalBlocks(); },
        [&] { disk.GetSerialNumber(text, 21); },
        [&] { disk.GetModelNumber(text); },
        [&] { disk.IsVekConnected(); },
        [&] { disk.GetRaidDiskData(); },
    };
    for (std::size_t i = 0; i < accessors.size(); ++i) {
        SCOPED_TRACE(i);
        try {
            accessors[i]();
            ADD_FAILURE() << "no exception";
        } catch (const CConsolidatedError& error) {
            ExpectError(error, 4, BOUND_ERROR, message);
        }
        EXPECT_FALSE(disk.IsPerformed());
        EXPECT_EQ(disk.GetOwnerThread(), 0u);
    }
    // Asking for a text's size reads nothing.
    EXPECT_EQ(disk.GetSerialNumber(nullptr, 0), 21u);
}

TEST_F(RaidConfigBoundsTest, AccessorsOfARequestNeverSentThrowCallFailed) {
    CIoctlRaidArrayGroup array(entry_, 0);
    try {
        array.GetNumDisks();
        ADD_FAILURE() << "no exception";
    } catch (const CConsolidatedError& error) {
        ExpectError(error, 4, 0xA0030132);
    }
    EXPECT_EQ(machine_.Log().size(), 0u);
}

// While another thread holds the request, the accessor gives up after its lock
// tries (on the virtual clock) and names itself.
TEST_F(RaidConfigBoundsTest, AccessorOfARequestLockedElsewhereNamesItself) {
    CIoctlRaidDeviceInfo info(entry_, 0);
    ExpectSuccess(info.Invoke());
    std::promise<void> locked;
    std::promise<void> done;
    std::thread holder([&] {
        EXPECT_TRUE(info.Lock());
        locked.set_value();
        done.get_future().wait();
        info.Unlock();
    });
    locked.get_future().wait();
    try {
        info.GetRaidDeviceInfoData();
        ADD_FAILURE() << "no exception";
    } catch (const CConsolidatedError& error) {
        ExpectError(error, 4, 0xA0030134, "CIoctlRaidDeviceInfo::GetRaidDeviceInfoData");
    }
    done.set_value();
    holder.join();
    EXPECT_TRUE(info.IsSystemVolume());
    EXPECT_EQ(info.GetBlockSize(), 512u);
}

} // namespace

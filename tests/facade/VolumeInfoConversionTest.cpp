// The facade's volume record from the C API's volume record.
#include "ConversionCases.h"

#include "facade/ManagedConversions.h"
#include "facade/ManagedVolumeInfo.h"

#include "api/KraRaidInfo.h"
#include "api/KraVolumeInfo.h"

namespace {

using N = _KRA_VolumeInfo;
using M = AxoData::managed_VolumeInfo;

// Pins the ToManaged call to the volume record, so that the three table-driven tests and the two
// hand-written ones below all go through the same conversion.
std::shared_ptr<M> convert(const N& native) {
    return AxoData::ToManaged(native);
}

// States, RAID levels and handles are checked here as numbers like the sizes, although the managed
// side declares some of them, such as kraRaidLevel, as enumerations. Each row compares one native
// member with its managed counterpart, so two members swapped in the conversion show up here.
TEST(VolumeInfoConversion, Numbers) {
    ConversionCases::CheckNumbers<N, M>(convert, {
                                                     AXO_NUMBER(volumeHandle, volumeHandle),
                                                     AXO_NUMBER(controllerHandle, controllerHandle),
                                                     AXO_NUMBER(arrayHandle, arrayHandle),
                                                     AXO_NUMBER(arrayOrdinal, arrayOrdinal),
                                                     AXO_NUMBER(kraVolumeState, kraVolumeState),
                                                     AXO_NUMBER(kraRaidLevel, kraRaidLevel),
                                                     AXO_NUMBER(zulState, zulState),
                                                     AXO_NUMBER(zulRaidLevel, zulRaidLevel),
                                                     AXO_NUMBER(totalSize, totalSize),
                                                     AXO_NUMBER(stripSize, stripSize),
                                                     AXO_NUMBER(zulRwhMode, zulRwhMode),
                                                     AXO_NUMBER(numDisks, numDisks),
                                                     AXO_NUMBER(migrProgress, migrProgress),
                                                     AXO_NUMBER(cachePolicy, cachePolicy),
                                                     AXO_NUMBER(verifyErrors, verifyErrors),
                                                     AXO_NUMBER(verifyBadBlocks, verifyBadBlocks),
                                                     AXO_NUMBER(logicalSectorSize, logicalSectorSize),
                                                     AXO_NUMBER(physicalSectorSize, physicalSectorSize),
                                                     AXO_NUMBER(meboSyncSetting, meboSyncSetting),
                                                     AXO_NUMBER(journalingDriveHandle, journalingDriveHandle),
                                                 });
}

// The managed flags are checked apart from the numbers because what matters is whether they are
// set. A new flag needs a row of its own to be covered.
TEST(VolumeInfoConversion, Flags) {
    ConversionCases::CheckFlags<N, M>(convert, {
                                                   AXO_FLAG(systemVolume, systemVolume),
                                                   AXO_FLAG(bootableVolume, bootableVolume),
                                                   AXO_FLAG(migrating, migrating),
                                                   AXO_FLAG(initialized, initialized),
                                                   AXO_FLAG(isNvCache, isNvCache),
                                                   AXO_FLAG(isAccelerated, isAccelerated),
                                                   AXO_FLAG(isExtraSpaceVol, isExtraSpaceVol),
                                               });
}

// volumeName is the one text listed; the native record's other text, the device serial number, has
// its own test below.
TEST(VolumeInfoConversion, Texts) {
    ConversionCases::CheckTexts<N, M>(convert, {AXO_TEXT(volumeName, volumeName)});
}

TEST(VolumeInfoConversion, TheDeviceSerialNumberIsNotCarried) {
    N native{};
    // The ten characters are copied without the literal's closing zero. Value-initialising the
    // record has already zeroed whatever follows them in the field.
    std::copy_n("DeviceName", 10, native.deviceSerialNumber);
    // The native volume name is still empty, so a conversion that filled the name from the serial
    // number would give "DeviceName" here.
    EXPECT_TRUE(convert(native)->volumeName.empty());
}

TEST(VolumeInfoConversion, LevelsAndStatesKeepValuesThatNameNoMember) {
    N native{};
    native.kraRaidLevel = RaidUnknown;
    // 99 stands for a state without an enumerator. It has to pass through as it is, so a switch
    // that mapped unfamiliar states to a default would break this test.
    native.zulState = 99;
    std::shared_ptr<M> managed = convert(native);
    EXPECT_EQ(managed->kraRaidLevel, AxoData::managed_RaidLevel::RaidUnknown);
    // The cast back to an integer compares the stored value itself, since there is no enumerator
    // to compare it with.
    EXPECT_EQ(static_cast<std::int32_t>(managed->zulState), 99);
}

} // namespace

// The facade's controller record from the C API's controller record.
#include "ConversionCases.h"

#include "facade/ManagedControllerInfo.h"
#include "facade/ManagedConversions.h"

#include "api/KraControllerInfo.h"

namespace {

using N = _KRA_ControllerInfo;
using M = AxoData::managed_ControllerInfo;

// The checks call the conversion through this one function pointer, so each field list below is
// tested against the same ToManaged.
std::shared_ptr<M> convert(const N& native) {
    return AxoData::ToManaged(native);
}

// The native groups are nested by value, while the managed ones hang on pointers. The conversion
// has to create controllerAddress, its scsiAddress, hardwareVer and both version records, because
// the getters follow those pointers without a null check.
TEST(ControllerInfoConversion, Numbers) {
    // Each field's value repeats the byte (index + 1) | 0x80, so controllerType at index 5 gets
    // 0x86 in every byte. Enumerations get such numbers too and must carry them over unchanged,
    // even if no enumerator has that value. The bytes are distinct for up to 128 fields. A signed
    // managed number narrower than 64 bits cannot be listed, as its set high bit would be extended
    // when AsNumber widens it.
    ConversionCases::CheckNumbers<N, M>(
        convert, {
                     AXO_NUMBER(controllerHandle, controllerHandle),
                     AXO_NUMBER(controllerAddress.scsiAddress.host, controllerAddress->scsiAddress->host),
                     AXO_NUMBER(controllerAddress.scsiAddress.bus, controllerAddress->scsiAddress->bus),
                     AXO_NUMBER(controllerAddress.scsiAddress.target, controllerAddress->scsiAddress->target),
                     AXO_NUMBER(controllerAddress.scsiAddress.lun, controllerAddress->scsiAddress->lun),
                     AXO_NUMBER(controllerType, controllerType),
                     AXO_NUMBER(raidInfoHandle, raidInfoHandle),
                     AXO_NUMBER(hardwareVer.vendorId, hardwareVer->vendorId),
                     AXO_NUMBER(hardwareVer.deviceId, hardwareVer->deviceId),
                     AXO_NUMBER(hardwareVer.subSystemId, hardwareVer->subSystemId),
                     AXO_NUMBER(hardwareVer.hardwareRevisionId, hardwareVer->hardwareRevisionId),
                     AXO_NUMBER(hardwareVer.subClassCode, hardwareVer->subClassCode),
                     AXO_NUMBER(hardwareVer.subVendorId, hardwareVer->subVendorId),
                     AXO_NUMBER(driverVersionInfo.majorVersion, driverVersionInfo->majorVersion),
                     AXO_NUMBER(driverVersionInfo.minorVersion, driverVersionInfo->minorVersion),
                     AXO_NUMBER(driverVersionInfo.hotFixNum, driverVersionInfo->hotFixNum),
                     AXO_NUMBER(driverVersionInfo.buildNum, driverVersionInfo->buildNum),
                     AXO_NUMBER(preBootMgrVersionInfo.majorVersion, preBootMgrVersionInfo->majorVersion),
                     AXO_NUMBER(preBootMgrVersionInfo.minorVersion, preBootMgrVersionInfo->minorVersion),
                     AXO_NUMBER(preBootMgrVersionInfo.hotFixNum, preBootMgrVersionInfo->hotFixNum),
                     AXO_NUMBER(preBootMgrVersionInfo.buildNum, preBootMgrVersionInfo->buildNum),
                     AXO_NUMBER(totalNumberOfPorts, totalNumberOfPorts),
                     AXO_NUMBER(totalSupportedDisks, totalSupportedDisks),
                     AXO_NUMBER(prebootType, prebootType),
                 });
}

TEST(ControllerInfoConversion, Flags) {
    ConversionCases::CheckFlags<N, M>(convert,
                                      {
                                          AXO_FLAG(prebootManagerLoaded, prebootManagerLoaded),
                                          AXO_FLAG(twoTbVolumePrebootSupport, twoTbVolumePrebootSupport),
                                          AXO_FLAG(twoTbDiskPrebootSupport, twoTbDiskPrebootSupport),
                                          AXO_FLAG(disableESataSpanning, disableESataSpanning),
                                          AXO_FLAG(xorSupported, xorSupported),
                                          AXO_FLAG(nvsramSupported, nvsramSupported),
                                          AXO_FLAG(phyLocateSupport, phyLocateSupport),
                                          AXO_FLAG(phyRemoveDiskSupport, phyRemoveDiskSupport),
                                          AXO_FLAG(diskUnlockSupport, diskUnlockSupport),
                                          AXO_FLAG(assignStoragePoolSupport, assignStoragePoolSupport),
                                          AXO_FLAG(markAsNormalSupport, markAsNormalSupport),
                                          AXO_FLAG(volumeDeleteSupport, volumeDeleteSupport),
                                          AXO_FLAG(arrayCreateSupport, arrayCreateSupport),
                                          AXO_FLAG(raidLevelModifySupport, raidLevelModifySupport),
                                          AXO_FLAG(volumeRenameSupport, volumeRenameSupport),
                                          AXO_FLAG(addDisksToArraySupport, addDisksToArraySupport),
                                          AXO_FLAG(volumeSetCachePolicySupport, volumeSetCachePolicySupport),
                                          AXO_FLAG(volumeCancelVerifySupport, volumeCancelVerifySupport),
                                          AXO_FLAG(markAsSpareSupport, markAsSpareSupport),
                                          AXO_FLAG(readPatrolSupport, readPatrolSupport),
                                          AXO_FLAG(readPatrolEnabled, readPatrolEnabled),
                                          AXO_FLAG(rohiSupport, rohiSupport),
                                          AXO_FLAG(rohiEnabled, rohiEnabled),
                                          AXO_FLAG(supportsUnlock, supportsUnlock),
                                          AXO_FLAG(supportsLocateLed, supportsLocateLed),
                                          AXO_FLAG(supportsRemoveDisk, supportsRemoveDisk),
                                          AXO_FLAG(enableCoercion, enableCoercion),
                                          AXO_FLAG(supportsZpodd, supportsZpodd),
                                          AXO_FLAG(supportsTwoTbDisks, supportsTwoTbDisks),
                                          AXO_FLAG(supportsRaid, supportsRaid),
                                      });
}

// The three texts are first set together as "t0x", "t1x" and "t2x", which shows a mix-up between
// them. Each is then tested alone with a full array and with an early zero byte. The arrays need
// at least three bytes, since the early case writes at index 2.
TEST(ControllerInfoConversion, Texts) {
    ConversionCases::CheckTexts<N, M>(convert, {
                                                   AXO_TEXT(controllerName, controllerName),
                                                   AXO_TEXT(driverVer, driverVer),
                                                   AXO_TEXT(prebootManagerVer, prebootManagerVer),
                                               });
}

TEST(ControllerInfoConversion, TheReservedPartOfTheAddressIsNotCarried) {
    N native{};
    // All bits are set in the first reserved word, so any overlap with the host or lun that are
    // read below would show up as a nonzero number.
    native.controllerAddress.reserved[0] = 0xFFFFFFFF;
    std::shared_ptr<M> managed = convert(native);
    // This must stop the test on failure, because the next lines follow the pointer.
    ASSERT_NE(managed->controllerAddress->scsiAddress, nullptr);
    EXPECT_EQ(managed->controllerAddress->scsiAddress->host, 0);
    EXPECT_EQ(managed->controllerAddress->scsiAddress->lun, 0);
}

// A subsystem number cut to one byte would read 0x34 instead of 0x1234. The small subclass code is
// set at the same time, so each field must keep its own value beside the other.
TEST(ControllerInfoConversion, APciIdentityKeepsItsSixteenBitSubsystem) {
    N native{};
    native.hardwareVer.subSystemId = 0x1234;
    native.hardwareVer.subClassCode = 4;
    std::shared_ptr<M> managed = convert(native);
    EXPECT_EQ(managed->hardwareVer->subSystemId, 0x1234);
    EXPECT_EQ(managed->hardwareVer->subClassCode, 4);
}

// A record made without a conversion has no nested records. Code that builds one itself must
// create controllerAddress and hardwareVer before following them.
TEST(ControllerInfoConversion, ANewRecordIsZero) {
    M record;
    EXPECT_EQ(record.controllerHandle, 0u);
    EXPECT_EQ(record.controllerAddress, nullptr);
    EXPECT_EQ(record.hardwareVer, nullptr);
    EXPECT_TRUE(record.controllerName.empty());
    // The default enumerations must be the unknown ones, so an unfilled record does not claim a
    // particular controller or preboot type.
    EXPECT_EQ(record.controllerType, AxoData::managed_ControllerType::ControllerTypeUnknown);
    EXPECT_FALSE(record.supportsRaid);
    EXPECT_EQ(record.prebootType, AxoData::managed_PrebootType::PrebootTypeUnknown);
}

} // namespace

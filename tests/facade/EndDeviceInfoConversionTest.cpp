// The facade's end-device record from the C API's end-device record.
#include "ConversionCases.h"

#include "facade/ManagedConversions.h"
#include "facade/ManagedEndDeviceInfo.h"

#include "api/KraEndDeviceInfo.h"

namespace {

using N = _KRA_EndDeviceInfo;
using M = AxoData::managed_EndDeviceInfo;

// Gives the overloaded ToManaged one fixed signature, so that it can be handed to the shared
// checks as a plain function.
std::shared_ptr<M> convert(const N& native) {
    return AxoData::ToManaged(native);
}

TEST(EndDeviceInfoConversion, Numbers) {
    // Each row pairs a native field with the facade's field. The native addresses are nested by
    // value and the facade's by pointer, so a row such as the SCSI host also needs the conversion
    // to have created both inner objects. The list is written by hand: a number added to the
    // records is checked only once it has a row here.
    ConversionCases::CheckNumbers<N, M>(
        convert, {
                     AXO_NUMBER(endDeviceHandle, endDeviceHandle),
                     AXO_NUMBER(controllerHandle, controllerHandle),
                     AXO_NUMBER(endDeviceAddress.scsiAddress.host, endDeviceAddress->scsiAddress->host),
                     AXO_NUMBER(endDeviceAddress.scsiAddress.bus, endDeviceAddress->scsiAddress->bus),
                     AXO_NUMBER(endDeviceAddress.scsiAddress.target, endDeviceAddress->scsiAddress->target),
                     AXO_NUMBER(endDeviceAddress.scsiAddress.lun, endDeviceAddress->scsiAddress->lun),
                     AXO_NUMBER(deviceType, deviceType),
                     AXO_NUMBER(raidInfoHandle, raidInfoHandle),
                     AXO_NUMBER(arrayHandle, arrayHandle),
                     AXO_NUMBER(slotAddress.scsiAddress.host, slotAddress->scsiAddress->host),
                     AXO_NUMBER(slotAddress.scsiAddress.bus, slotAddress->scsiAddress->bus),
                     AXO_NUMBER(slotAddress.scsiAddress.target, slotAddress->scsiAddress->target),
                     AXO_NUMBER(slotAddress.scsiAddress.lun, slotAddress->scsiAddress->lun),
                     AXO_NUMBER(storagePool, storagePool),
                     AXO_NUMBER(diskType, diskType),
                     AXO_NUMBER(state, state),
                     AXO_NUMBER(usage, usage),
                     AXO_NUMBER(totalSize, totalSize),
                     AXO_NUMBER(blockSize, blockSize),
                     AXO_NUMBER(blockTotal, blockTotal),
                     AXO_NUMBER(blockFree, blockFree),
                     AXO_NUMBER(writeCachePolicy, writeCachePolicy),
                     AXO_NUMBER(currentSpeed, currentSpeed),
                     AXO_NUMBER(ncqDepth, ncqDepth),
                     AXO_NUMBER(partitionTableType, partitionTableType),
                     AXO_NUMBER(logSectorSize, logSectorSize),
                     AXO_NUMBER(physSectorSize, physSectorSize),
                     AXO_NUMBER(diskSecuritySetting, diskSecuritySetting),
                     AXO_NUMBER(ledState, ledState),
                     AXO_NUMBER(PCISlotNumber, PCISlotNumber),
                     AXO_NUMBER(SystemIoBusNumber, SystemIoBusNumber),
                 });
}

TEST(EndDeviceInfoConversion, Flags) {
    // The yes/no fields have the same name on both sides. They are kept apart from the numbers
    // because they go through a check of their own, and a new flag needs its row here.
    ConversionCases::CheckFlags<N, M>(convert, {
                                                   AXO_FLAG(systemDisk, systemDisk),
                                                   AXO_FLAG(hasNCQSupport, hasNCQSupport),
                                                   AXO_FLAG(hasPartition, hasPartition),
                                                   AXO_FLAG(hasSpaceForMetadata, hasSpaceForMetadata),
                                                   AXO_FLAG(isSSD, isSSD),
                                                   AXO_FLAG(isx8A, isx8A),
                                                   AXO_FLAG(isx8B, isx8B),
                                                   AXO_FLAG(isR10A, isR10A),
                                                   AXO_FLAG(isR10B, isR10B),
                                                   AXO_FLAG(isVekConnected, isVekConnected),
                                                   AXO_FLAG(locateLEDSupport, locateLEDSupport),
                                                   AXO_FLAG(removeDiskSupport, removeDiskSupport),
                                                   AXO_FLAG(isPrebootVisible, isPrebootVisible),
                                                   AXO_FLAG(isMasterDisk, isMasterDisk),
                                               });
}

TEST(EndDeviceInfoConversion, Texts) {
    // The facade holds these as UTF-16 text. DataSourceTest strips the blanks from serialNo itself
    // before it compares, so trimming is not expected of the conversion.
    ConversionCases::CheckTexts<N, M>(convert, {
                                                   AXO_TEXT(serialNo, serialNo),
                                                   AXO_TEXT(model, model),
                                                   AXO_TEXT(firmware, firmware),
                                               });
}

TEST(EndDeviceInfoConversion, TheShownStateFeedsBothStateFieldsAndTheActionsWordsStayBehind) {
    N native{};
    // The native record has two words for the state and two for the usage. Each pair gets
    // different values, so the result tells which of the two was read; with equal values a mix-up
    // would pass.
    native.state = KraDiskStateIncompatible;
    native.kraDiskState = KraDiskStateUnsupported;
    native.usage = KraDiskUsageSpare;
    native.kraDiskUsage = KraDiskUsagePassThru;
    std::shared_ptr<M> managed = convert(native);
    EXPECT_EQ(managed->state, AxoData::managed_DiskState::DiskStateIncompatible);
    // One native state fills two facade fields of different enumerations, so both conversions must
    // know a newly added state.
    EXPECT_EQ(managed->endDeviceState, AxoData::managed_EndDeviceStateInfo::DiskStateIncompatible);
    // Spare comes from usage; PassThru, set in kraDiskUsage, must not show up.
    EXPECT_EQ(managed->usage, AxoData::managed_DiskUsage::DiskUsageSpare);
}

TEST(EndDeviceInfoConversion, TheSlotNumberIsNeverFilled) {
    N native{};
    // Every part of the slot address and the storage pool is other than 0, so a slot number
    // derived from one of them would be seen. The facade's field exists but stays 0, and callers
    // have to use the slot address instead.
    native.slotAddress.scsiAddress = {1, 2, 3, 4};
    native.storagePool = 9;
    EXPECT_EQ(convert(native)->slotNumber, 0u);
}

TEST(EndDeviceInfoConversion, SlotAndBusNumbersKeepTheirLow32Bits) {
    N native{};
    // The native fields have 64 bits, the facade's 32, and the upper half is dropped without an
    // error: 0x123456789 loses its leading 1 and gives 0x23456789.
    native.PCISlotNumber = 0x123456789ull;
    // Tells cutting from clamping: a conversion that stopped at the largest 32-bit value would
    // give 0xFFFFFFFF, not 5.
    native.SystemIoBusNumber = 0xFFFFFFFF00000005ull;
    std::shared_ptr<M> managed = convert(native);
    EXPECT_EQ(managed->PCISlotNumber, 0x23456789u);
    EXPECT_EQ(managed->SystemIoBusNumber, 5u);
}

} // namespace

// The facade's phy record from the C API's phy record.
#include "ConversionCases.h"

#include "facade/ManagedConversions.h"
#include "facade/ManagedPhyInfo.h"

#include "api/KraPhyInfo.h"

namespace {

using N = _KRA_PhyInfo;
using M = AxoData::managed_PhyInfo;

// Fixes the record type and the return type in one place, so the tests can hand ConversionCases a
// plain function. The ToManaged call is picked by the type of the argument, here the native phy
// record.
std::shared_ptr<M> convert(const N& native) {
    return AxoData::ToManaged(native);
}

// A pair names the native field first and the managed field second. The native addresses are
// nested structs, while the managed ones are reached through pointers, so the conversion has to
// create both phyAddress and the scsiAddress inside it. If either stayed null, the four address
// rows would dereference a null pointer instead of reporting a wrong number.
TEST(PhyInfoConversion, Numbers) {
    ConversionCases::CheckNumbers<N, M>(
        convert, {
                     AXO_NUMBER(controllerHandle, controllerHandle),
                     AXO_NUMBER(phyHandle, phyHandle),
                     AXO_NUMBER(phyAddress.scsiAddress.host, phyAddress->scsiAddress->host),
                     AXO_NUMBER(phyAddress.scsiAddress.bus, phyAddress->scsiAddress->bus),
                     AXO_NUMBER(phyAddress.scsiAddress.target, phyAddress->scsiAddress->target),
                     AXO_NUMBER(phyAddress.scsiAddress.lun, phyAddress->scsiAddress->lun),
                     AXO_NUMBER(phyNumber, phyNumber),
                     AXO_NUMBER(protocol, protocol),
                     AXO_NUMBER(associatedPort, associatedPort),
                     AXO_NUMBER(deviceType, deviceType),
                     AXO_NUMBER(deviceHandle, deviceHandle),
                     AXO_NUMBER(minHWLinkSpeed, minHWLinkSpeed),
                     AXO_NUMBER(maxHWLinkSpeed, maxHWLinkSpeed),
                     AXO_NUMBER(minLinkSpeed, minLinkSpeed),
                     AXO_NUMBER(maxLinkSpeed, maxLinkSpeed),
                     AXO_NUMBER(negotiatedLinkSpeed, negotiatedLinkSpeed),
                     AXO_NUMBER(linkWidth, linkWidth),
                 });
}

// Flags have their own check because the managed side holds them as flags, not as numbers to be
// carried over. A new flag in the record needs a row here, since nothing finds an unlisted field.
TEST(PhyInfoConversion, Flags) {
    ConversionCases::CheckFlags<N, M>(convert,
                                      {
                                          AXO_FLAG(isExternal, isExternal),
                                          AXO_FLAG(hotPlugCap, hotPlugCap),
                                          AXO_FLAG(hasInterLock, hasInterLock),
                                          AXO_FLAG(hasColdPresenceDetection, hasColdPresenceDetection),
                                          AXO_FLAG(isPopulated, isPopulated),
                                          AXO_FLAG(hasPortMultiplierAttached, hasPortMultiplierAttached),
                                      });
}

// The inner M hides the file's M, so the managed side is now the counter object, while N is still
// the whole phy record. The counters lie flat in the native record and are gathered into an object
// of their own on the managed side.
TEST(PhyInfoConversion, CountersComeEachFromItsOwnField) {
    using M = AxoData::managed_PhyPerformanceCounts;
    // Calls the counter conversion directly instead of going through convert, so the rows compare
    // fields of the counter object without first reaching it through phyPerformanceCounts.
    ConversionCases::CheckNumbers<N, M>(
        &AxoData::ToManagedPerformanceCounts,
        {
            AXO_NUMBER(invalildDWORDsCount, invalildDWORDsCount),
            AXO_NUMBER(receivedFramesCount, receivedFramesCount),
            AXO_NUMBER(transmittedFramesCount, transmittedFramesCount),
            AXO_NUMBER(receivedDWORDsCount, receivedDWORDsCount),
            AXO_NUMBER(transmittedDWORDsCount, transmittedDWORDsCount),
            AXO_NUMBER(syncLostCount, syncLostCount),
            AXO_NUMBER(runningDisparityErrorsCount, runningDisparityErrorsCount),
            AXO_NUMBER(crcErrorsCount, crcErrorsCount),
            AXO_NUMBER(shortFramesReceivedCount, shortFramesReceivedCount),
            AXO_NUMBER(doneFrameReceivedCount, doneFrameReceivedCount),
            AXO_NUMBER(phyResetCount, phyResetCount),
        });
}

// The present word is a 32-bit number, not a bool: 0 means no counter object, and both 1 and 2
// must deliver one. The case with 2 would fail if the conversion compared the word with 1.
TEST(PhyInfoConversion, CountersArriveOnlyWhenTheRecordSaysItHoldsThem) {
    struct Case {
        std::uint32_t present;
        bool delivered;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(testing::Message() << "present word " << c.present);
        N native{};
        native.hasPhyPerformanceCounts = c.present;
        // Set in the case with word 0 as well, so a non-zero counter alone must not bring the
        // object into being.
        native.crcErrorsCount = 7;
        std::shared_ptr<M> managed = convert(native);
        // An assertion rather than an expectation, because the next check dereferences the pointer
        // when the counters should be there.
        ASSERT_EQ(managed->phyPerformanceCounts != nullptr, c.delivered);
        if (c.delivered) {
            EXPECT_EQ(managed->phyPerformanceCounts->crcErrorsCount, 7u);
        }
    }
}

} // namespace

// Renaming a volume through the C API: the name rule before the worker, the
// worker's rules in their order, the one write of field 834 without a trigger,
// and the name a new session shows.
#include "VolumeActionTestMachine.h"

namespace {

namespace G = Sim::RaidGroups;

class VolumeRenameTest : public MirrorAndStripeTest {
protected:
    // The value a recorded name write carries: the first four bytes of the name read as a
    // little-endian word. "Fres" is the bytes 46 72 65 73 and gives 0x73657246. A name shorter
    // than four bytes is filled up with zeros.
    static std::uint32_t firstWord(const std::string& name) {
        std::uint8_t bytes[4] = {};
        std::memcpy(bytes, name.data(), std::min<std::size_t>(4, name.size()));
        return Platform::ReadLe32(bytes);
    }
};

TEST_F(VolumeRenameTest, TheNewNameIsWrittenWithoutATrigger) {
    startRecording();
    // Exactly 16 characters, the longest name that is accepted; the 17 characters used in the last
    // test throw.
    KraResult result = Take(KraVolumeRename(mirrorHandle_, "Fresh16CharsName"));
    EXPECT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message << result.debug;
    // Compares every recorded write, so a trigger or a second write would fail the test.
    EXPECT_EQ(writes(), (std::vector<Write>{{NAME_WRITE, mirror_, firstWord("Fres")}}));
    EXPECT_EQ(discoveries(), 1u);
    EXPECT_EQ(volumeNames(), (std::vector<std::string>{"Fresh16CharsName", STRIPE}));
    expectNoViolations();
}

struct RenameCase {
    const char* name;
    const char* newName;
    std::uint32_t errorCode;
    const char* message;
};

TEST_F(VolumeRenameTest, ANameIsRefusedByTheFirstRuleThatFails) {
    // The last row shows that the search for an equal name does not leave out the volume being
    // renamed: giving a volume the name it already has is an error, not a change without effect.
    const RenameCase cases[] = {
        {"empty", "", StatusCode(5), "Volume Name is empty"},
        {"leading blank", " Mirror2", StatusCode(5), "Volume Name cannot start with space"},
        {"backslash", "Back\\slash", StatusCode(5), "Volume Name contains invalid characters"},
        {"control character", "Tab\tName", StatusCode(5), "Volume Name contains invalid characters"},
        {"another volume's name", STRIPE, StatusCode(5), "Volume with the same name already exists"},
        {"its own name", MIRROR, StatusCode(5), "Volume with the same name already exists"},
    };
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(c.name);
        startRecording();
        KraResult result = Take(KraVolumeRename(mirrorHandle_, c.newName));
        EXPECT_EQ(result.errorCode, c.errorCode);
        EXPECT_EQ(result.status, 5u);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(writes(), std::vector<Write>{});
    }
    // One look after the loop is enough, since a name changed by any of the cases would still show
    // here.
    EXPECT_EQ(volumeNames(), (std::vector<std::string>{MIRROR, STRIPE}));
}

TEST_F(VolumeRenameTest, AnUnknownHandleAndAVolumeNotNormalAreRefused) {
    KraResult unknown = Take(KraVolumeRename(0x7FFF0000, "Other"));
    EXPECT_EQ(unknown.errorCode, 0xA0000006u);
    EXPECT_EQ(unknown.message, "Failed to get volume for the given volume handle");
    EXPECT_EQ(unknown.debug, "Invalid volume handle in internalKraVolumeRename");

    // The state is changed in the store after the fixture took its handle, so the refusal shows
    // that the rename looks at the volume's present state.
    store().VolumeWords(mirror_)[G::Volume::STATE] = Sim::RaidVolumeState::DEGRADED;
    startRecording();
    KraResult degraded = Take(KraVolumeRename(mirrorHandle_, "Other"));
    EXPECT_EQ(degraded.errorCode, StatusCode(18));
    EXPECT_EQ(writes(), std::vector<Write>{});
}

TEST_F(VolumeRenameTest, AFailedWriteFailsWithTheWorkersDebugLine) {
    machine_.InjectFault(Sim::Faults::RaidStatusWord(NAME_WRITE, Sim::RaidStatus::INVALID_PARAMETER));
    KraResult result = Take(KraVolumeRename(mirrorHandle_, "Other"));
    // Cleared straight after the call, so that the fault cannot reach any later request.
    machine_.ClearFaults();
    EXPECT_NE(result.errorType, 0u);
    EXPECT_NE(result.debug.find("Unable to set volume action for setSerialNo"), std::string::npos)
        << result.debug;
}

TEST_F(VolumeRenameTest, ANameTooLongForTheFieldThrowsAndReleasesTheDevice) {
    // The length is not reported through the returned error record like the other name rules; the
    // exception leaves the API call itself. A return without one is recorded as a failure.
    try {
        Take(KraVolumeRename(mirrorHandle_, "SeventeenCharName"));
        ADD_FAILURE() << "no exception";
    } catch (const CConsolidatedError& error) {
        EXPECT_EQ(error.GetErrorCode(), CConsolidatedError::IOCTL_ERROR_VOLUME_NAME_TOO_LONG);
    }
    // The old name is still in the store, so nothing of the long name was written, not even a
    // shortened form.
    EXPECT_EQ(store().VolumeName(mirror_), MIRROR);
    // The device event was signalled again: the next change proceeds.
    EXPECT_KRA_OK(KraVolumeRename(mirrorHandle_, "Shorter"));
    EXPECT_EQ(store().VolumeName(mirror_), "Shorter");
}

} // namespace

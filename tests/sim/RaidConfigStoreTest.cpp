// The simulated RAID configuration: the driver's side of GET_SET_RAID_PARAMS
// (its checks of what it receives, status words for what it refuses), the
// store's derived words and the trigger scheme.
#include "platform/ByteOrder.h"
#include "platform/DeviceIoEntryPoints.h"
#include "platform/ThreadState.h"
#include "sim/Faults.h"
#include "sim/Presets.h"
#include "sim/RaidConfigDriver.h"
#include "sim/SimMachine.h"
#include "support/RecordlessWorkstation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

using Sim::RecordWords;
namespace G = Sim::RaidGroups;

// As the field number, this selects the whole record of a group instead of one word of it.
constexpr std::uint32_t WHOLE = 0xFFFFFFFF;

// Describes one request, by default a read of the whole 220-byte record of group 1. dataLength is
// what the parameters announce and need not agree with data or bufferSize, which is how malformed
// requests are made.
struct Request {
    std::uint32_t group = 1, index1 = 0, index2 = 0, field = WHOLE, direction = 0, dataLength = 220;
    std::vector<std::uint8_t> data;
    bool legacy = false;
    // Overrides of the parameters' words, by byte offset within them.
    std::vector<std::pair<DWORD, std::uint32_t>> patches;
    DWORD bufferSize = 0; // 0: just large enough
};

// length, status and data are filled only when the call succeeded and the buffer had room for the
// parameters. After a failed call data is empty, so Word must not be used then.
struct Reply {
    BOOL sent = FALSE;
    DWORD lastError = 0;
    DWORD bytesReturned = 0;
    std::uint32_t length = 0, status = 0;
    std::vector<std::uint8_t> data;
    // Reads the n-th 32-bit word of the record, so data needs at least 4 * n + 4 bytes.
    std::uint32_t Word(std::size_t n) const { return Platform::ReadLe32(data.data() + 4 * n); }
};

class RaidConfigStoreTest : public testing::Test {
protected:
    RaidConfigStoreTest() : scoped_(machine_), preset_(TestSupport::BuildRecordlessWorkstation(machine_)) {
        device_ = createFileAPtr(preset_.controller.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        Sim::RaidDiskSpec disk;
        for (const char* serial : {"DISK-A", "DISK-B", "DISK-C"}) {
            disk.serialNumber = serial;
            store().AddDisk(disk);
            ++disk.port;
        }
        Sim::RaidArraySpec array;
        array.members = {0, 1};
        store().AddArray(array);
        Sim::RaidVolumeSpec volume;
        volume.name = "Data";
        volume.sizeMB = 100000;
        store().AddVolume(volume);
    }
    ~RaidConfigStoreTest() override { closeHandlePtr(device_); }

    Sim::RaidConfigStore& store() { return *preset_.controller.raidConfig; }

    // Lays out the request, sends it and takes the reply apart. The framed form has a 28-byte
    // header before the 52 bytes of parameters, the legacy form begins with the parameters and
    // passes its control code in the call. A default framed request is 28 + 52 + 220 = 300 bytes.
    Reply send(const Request& request) {
        DWORD params = request.legacy ? 0 : 28;
        DWORD size = request.bufferSize != 0 ? request.bufferSize : params + 52 + request.dataLength;
        std::vector<std::uint8_t> buffer(size, 0);
        if (!request.legacy) {
            Platform::WriteLe32(&buffer[0], 28);
            std::memcpy(&buffer[4], "VyreRdpt", 8);
            Platform::WriteLe32(&buffer[12], 500);
            Platform::WriteLe32(&buffer[16], 0xC3512010);
            // The frame length follows the real buffer size, so a buffer that is too small is
            // still framed consistently and the driver's check of the parameters is reached.
            Platform::WriteLe32(&buffer[24], size - 28);
        }
        // The thirteen parameter words. The tests patch them by byte offset: Length 0, Index1 8,
        // Index2 12, the field 32, Direction 36, DataOffset 40 and Status 48.
        const std::uint32_t words[] = {52,
                                       request.group,
                                       request.index1,
                                       request.index2,
                                       0,
                                       0,
                                       0,
                                       0,
                                       request.field,
                                       request.direction,
                                       52,
                                       request.dataLength,
                                       0};
        // The second condition stops at the end of a short buffer. With 40 bytes in the legacy
        // form, words 0 to 9 fit and the other three are left out.
        for (std::size_t i = 0; i < 13 && params + 4 * i + 4 <= size; ++i) {
            Platform::WriteLe32(&buffer[params + 4 * i], words[i]);
        }
        // Patches come after the regular words, since they replace them.
        for (const auto& [offset, value] : request.patches) {
            Platform::WriteLe32(&buffer[params + offset], value);
        }
        if (!request.data.empty()) {
            std::memcpy(&buffer[params + 52], request.data.data(), request.data.size());
        }
        // A filler other than zero keeps bytes the driver did not write from looking like a status
        // of 0.
        std::vector<std::uint8_t> output(size, 0xEE);
        Reply reply;
        // Clears an error left by an earlier call, so that a failure cannot be blamed on it.
        Platform::SetLastError(0);
        reply.sent = deviceIoControlPtr(device_, request.legacy ? 0xC3512010 : 0x4D008, buffer.data(), size,
                                        output.data(), size, &reply.bytesReturned, nullptr);
        reply.lastError = reply.sent ? 0 : Platform::GetLastError();
        if (reply.sent && size >= params + 52) {
            reply.length = Platform::ReadLe32(&output[params]);
            reply.status = Platform::ReadLe32(&output[params + 48]);
            reply.data.assign(output.begin() + params + 52, output.end());
        }
        return reply;
    }

    // Reads a whole record with the length the store states for the group, which makes it a
    // well-formed read unless the test has changed the driver's generation.
    Reply read(std::uint32_t group, std::uint32_t index1 = 0, std::uint32_t index2 = 0) {
        Request request;
        request.group = group;
        request.index1 = index1;
        request.index2 = index2;
        request.dataLength = store().RecordBytes(group);
        return send(request);
    }

    // Sets one 32-bit field. The field number is absolute, not relative to its group: group 1
    // starts at 65, group 2 at 119 and group 3 at 187. Field 209 is therefore word 209 - 187 = 22
    // of a disk record.
    Reply write(std::uint32_t group, std::uint32_t index1, std::uint32_t field, std::uint32_t value) {
        Request request;
        request.group = group;
        request.index1 = index1;
        request.field = field;
        request.direction = 1;
        request.dataLength = 4;
        request.data.resize(4);
        Platform::WriteLe32(request.data.data(), value);
        return send(request);
    }

    // A whole new-volume record of zeros but its GroupLength.
    static Request newVolumeRecord() {
        Request record;
        record.group = 4;
        record.direction = 1;
        record.dataLength = 48;
        record.data.assign(48, 0);
        record.data[0] = 48;
        return record;
    }

    // The message is guarded because front() must not be called on an empty list.
    void expectNoViolations() {
        auto violations = machine_.Violations();
        EXPECT_TRUE(violations.empty()) << (violations.empty() ? "" : violations.front());
    }

    Sim::SimMachine machine_;
    Sim::ScopedMachine scoped_;
    Sim::Presets::SataWorkstation preset_;
    HANDLE device_ = INVALID_HANDLE_VALUE;
};

// Checks words of different records that describe the same fact, in both request forms. The byte
// count shows the difference between them: 80 + 220 for the framed form and 52 + 220 for the
// legacy one.
TEST_F(RaidConfigStoreTest, RecordsAgreeWithEachOther) {
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy);
        Request request;
        request.legacy = legacy;
        Reply config = send(request);
        ASSERT_TRUE(config.sent);
        EXPECT_EQ(config.bytesReturned, (legacy ? 52u : 80u) + 220u);
        EXPECT_EQ(config.length, 52u);
        EXPECT_EQ(config.status, 0u);
        EXPECT_EQ(config.Word(0), 220u);
        EXPECT_EQ(config.Word(1), 1u);  // volumes
        EXPECT_EQ(config.Word(2), 3u);  // disks
        EXPECT_EQ(config.Word(44), 1u); // arrays
    }
    // Word 47 of a disk record is the ordinal of its array. Disk 0 belongs to array 0, while disk
    // 2 has no array and shows 0xFFFFFFFF.
    EXPECT_EQ(read(3, 0).Word(47), 0u);
    EXPECT_EQ(read(3, 2).Word(47), 0xFFFFFFFFu);
    EXPECT_EQ(read(3, 2).Word(48), Sim::RaidDiskUsage::PASS_THROUGH);
    EXPECT_EQ(read(3, 1).Word(48), Sim::RaidDiskUsage::ARRAY_MEMBER);
    Reply array = read(5, 0);
    EXPECT_EQ(array.Word(2), 2u);
    EXPECT_EQ(array.Word(3), 1u);
    // Adding the volume must lower word 4 of the array by the volume's 100000 MB, with word 6
    // unchanged as the total.
    EXPECT_EQ(array.Word(4), array.Word(6) - 100000u);
    Reply volume = read(2, 0);
    EXPECT_EQ(volume.Word(10), 2u);
    EXPECT_EQ(volume.Word(24), 0u);
    Reply device = read(13, 0);
    EXPECT_EQ(device.Word(28), 100000u);
    // The volume's name is stored at word 35 of the device record and at word 1 of the volume
    // record, and the 16 bytes have to be equal.
    EXPECT_EQ(std::memcmp(&device.data[35 * 4], &volume.data[4], 16), 0);
    // For group 6 the first index selects the array and the second its member, so this is the
    // second member, disk 1.
    Reply member = read(6, 0, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&member.data[4])), "DISK-B");
    expectNoViolations();
}

// Whatever it cannot serve gets a status word, never Win32 error 87 (which
// would switch the library to the legacy form).
TEST_F(RaidConfigStoreTest, RefusedRequestsGetAStatusWord) {
    struct Case {
        const char* name;
        std::uint32_t group, index1, index2, field, direction, dataLength, status;
    };
    // The last column is the expected status: 5 for an unknown group, 6 for a field outside the
    // record, 7 for an index that does not exist, 10 for a word that cannot be set and 11 for a
    // wrong length. Field 120 is the first one past group 1, because 65 + 220 / 4 = 120.
    const Case cases[] = {
        {"unknown group", 7, 0, 0, WHOLE, 0, 48, 5},
        {"unknown volume", 2, 1, 0, WHOLE, 0, 132, 7},
        {"unknown member", 6, 0, 2, WHOLE, 0, 20, 7},
        {"unknown disk field", 3, 5, 0, 209, 1, 4, 7},
        {"field past the record", 1, 0, 0, 120, 0, 4, 6},
        {"field below the base", 2, 0, 0, 100, 1, 4, 6},
        {"derived word", 1, 0, 0, 65, 1, 4, 10},
        {"derived array ordinal", 3, 0, 0, 234, 1, 4, 10},
        {"unknown device field", 13, 0, 0, 840, 1, 4, 6},
        {"whole array write", 5, 0, 0, WHOLE, 1, 48, 10},
        {"record of the wrong length", 3, 0, 0, WHOLE, 0, 268, 11},
        {"rename of the wrong length", 13, 0, 0, 834, 1, 4, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Request request;
        request.group = c.group;
        request.index1 = c.index1;
        request.index2 = c.index2;
        request.field = c.field;
        request.direction = c.direction;
        request.dataLength = c.dataLength;
        Reply reply = send(request);
        // The call as a whole succeeds; the refusal is told by the status word alone.
        ASSERT_TRUE(reply.sent) << reply.lastError;
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.length, 52u);
    }
    expectNoViolations();
}

// The shorter disk record lacks one word, 268 bytes instead of 272. The driver does not cut the
// longer read down but refuses it with status 11, so a caller has to ask again with the other
// length.
TEST_F(RaidConfigStoreTest, OlderDriverServesTheShorterDiskRecordOnly) {
    store().SetShortDiskRecord(true);
    Request request;
    request.group = 3;
    request.dataLength = 272;
    EXPECT_EQ(send(request).status, 11u);
    request.dataLength = 268;
    Reply reply = send(request);
    EXPECT_EQ(reply.status, 0u);
    EXPECT_EQ(reply.Word(0), 268u);
    EXPECT_EQ(reply.bytesReturned, 80u + 268u);
}

// The old generation refuses the framed form with the one error that makes the library change
// over, and it answers the same read in the direct form.
TEST_F(RaidConfigStoreTest, LegacyDriverRefusesTheFramedFormWithError87) {
    preset_.controller.model->generation = Sim::DriverGeneration::Legacy;
    Reply framed = read(1);
    EXPECT_FALSE(framed.sent);
    EXPECT_EQ(framed.lastError, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    Request direct;
    direct.legacy = true;
    EXPECT_EQ(send(direct).status, 0u);
    expectNoViolations();
}

TEST_F(RaidConfigStoreTest, MalformedRequestsAreViolations) {
    struct Case {
        const char* name;
        Request request;
        const char* violation;
        const char* kind;
    };
    auto patched = [](DWORD offset, std::uint32_t value) {
        Request request;
        request.patches = {{offset, value}};
        return request;
    };
    // The parameters announce 220 data bytes behind the first 80, but the whole buffer has 200.
    Request tooSmall;
    tooSmall.bufferSize = 200;
    // 40 bytes are fewer than the 52 of the parameters, so the request gets the kind for malformed
    // ones and none for its group.
    Request shortInput;
    shortInput.legacy = true;
    shortInput.bufferSize = 40;
    // The buffer has 4 bytes more than the 80 it needs, so its size is not the reason for the
    // violation: a set request must announce data.
    Request setWithoutData;
    setWithoutData.field = 74;
    setWithoutData.direction = 1;
    setWithoutData.dataLength = 0;
    setWithoutData.bufferSize = 84;
    Request volumeWithIndex2;
    volumeWithIndex2.group = 2;
    volumeWithIndex2.index2 = 1;
    volumeWithIndex2.dataLength = 132;
    Request newVolumeWithIndex1 = newVolumeRecord();
    newVolumeWithIndex1.index1 = 1;
    Case cases[] = {
        {"Length", patched(0, 48), "GET_SET_RAID_PARAMS.Length is 48", "raid.get.group1"},
        {"reserved", patched(20, 1), "GET_SET_RAID_PARAMS reserved word is 1", "raid.get.group1"},
        {"Direction", patched(36, 2), "GET_SET_RAID_PARAMS.Direction is 2", "raid.get.group1"},
        {"DataOffset", patched(40, 56), "GET_SET_RAID_PARAMS.DataOffset is 56", "raid.get.group1"},
        {"Status", patched(48, 3), "GET_SET_RAID_PARAMS.Status is 3", "raid.get.group1"},
        {"Index1 of the controller", patched(8, 3), "GET_SET_RAID_PARAMS.Index1 is 3", "raid.get.group1"},
        {"Index2 of the controller", patched(12, 1), "GET_SET_RAID_PARAMS.Index2 is 1", "raid.get.group1"},
        {"Index2 of a volume", volumeWithIndex2, "GET_SET_RAID_PARAMS.Index2 is 1", "raid.get.group2"},
        {"Index1 of the new volume", newVolumeWithIndex1, "GET_SET_RAID_PARAMS.Index1 is 1",
         "raid.set.group4"},
        {"data beyond the buffer", tooSmall, "input size is 200", "raid.get.group1"},
        {"input without parameters", shortInput, "input size is 40", Sim::RaidConfigKinds::MALFORMED},
        {"set without data", setWithoutData, "a set request without data", "raid.set.field74"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine_.ClearLog();
        // ClearLog empties the log but the violations are counted on from here, one for each case.
        std::size_t before = machine_.Violations().size();
        Reply reply = send(c.request);
        EXPECT_FALSE(reply.sent);
        auto violations = machine_.Violations();
        ASSERT_EQ(violations.size(), before + 1);
        EXPECT_NE(violations.back().find(c.violation), std::string::npos) << violations.back();
        // Error 87 is reserved for the old generation's refusal. A malformed request that returned
        // it would make the library switch forms instead of showing the mistake.
        EXPECT_NE(reply.lastError, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        ASSERT_EQ(machine_.Log().size(), 1u);
        EXPECT_EQ(machine_.Log()[0].kind, c.kind);
    }
}

// The kind is what a fault or a log search refers to. A whole record is named by its group and a
// single field by its number, each with the direction in front.
TEST_F(RaidConfigStoreTest, KindsCarryTheGroupOrTheField) {
    read(5, 0);
    write(3, 0, 199, 1);
    Request field;
    field.field = 85;
    field.dataLength = 4;
    send(field);
    send(newVolumeRecord());
    std::vector<std::string> kinds;
    for (const auto& logged : machine_.Log()) {
        kinds.push_back(logged.kind);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"raid.get.group5", "raid.set.field199", "raid.get.field85",
                                               "raid.set.group4"}));
}

TEST_F(RaidConfigStoreTest, FaultsSelectTheirRequestByKindAndCall) {
    // Gives status 9 to the second read of group 2. The reads before and after it succeed, and the
    // read of group 3 is of another kind and is not affected.
    machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.get.group2", 9, 2));
    EXPECT_EQ(read(2).status, 0u);
    EXPECT_EQ(read(2).status, 9u);
    EXPECT_EQ(read(2).status, 0u);
    EXPECT_EQ(read(3).status, 0u);
}

// Staged values stay as written until a trigger; the trigger keeps the pending
// counters up for the reads the test chose, applies the staged change and
// writes ErrorNum.
TEST_F(RaidConfigStoreTest, DiskTriggerAppliesStagedActions) {
    store().DiskWords(2)[G::Disk::USAGE] = Sim::RaidDiskUsage::AVAILABLE; // claimed
    EXPECT_EQ(write(3, 2, 209, 5).status, 0u);                            // spare
    EXPECT_EQ(write(3, 0, 199, 1).status, 0u);                            // checkbox
    EXPECT_EQ(write(1, 0, 72, 2).status, 0u);                             // disk index
    EXPECT_EQ(read(3, 2).Word(22), 5u);
    EXPECT_EQ(read(3, 2).Word(48), Sim::RaidDiskUsage::AVAILABLE);
    EXPECT_TRUE(store().Triggers().empty());

    store().ControllerWords()[4] = 29;
    store().SetPendingReads(2);
    EXPECT_EQ(write(1, 0, 74, 2).status, 0u);
    EXPECT_EQ(store().Triggers(), std::vector<std::uint32_t>{2});
    for (unsigned n = 0; n < 2; ++n) {
        // Nothing is applied while the change is pending.
        Reply staged = read(3, 2);
        EXPECT_EQ(staged.Word(22), 5u);
        EXPECT_EQ(staged.Word(48), Sim::RaidDiskUsage::AVAILABLE);
        Reply pending = read(1);
        EXPECT_EQ(pending.Word(48), 1u);
        EXPECT_EQ(pending.Word(47), 0u);
        EXPECT_EQ(pending.Word(4), 29u);
    }
    Reply done = read(1);
    EXPECT_EQ(done.Word(48), 0u);
    EXPECT_EQ(done.Word(4), 0u);
    EXPECT_EQ(done.Word(9), 2u);
    EXPECT_EQ(done.Word(7), 2u);
    Reply disk = read(3, 2);
    EXPECT_EQ(disk.Word(48), Sim::RaidDiskUsage::SPARE);
    EXPECT_EQ(disk.Word(22), 0u);
    EXPECT_EQ(read(3, 0).Word(12), 1u);
    expectNoViolations();
}

TEST_F(RaidConfigStoreTest, DiskActionsChangeTheDiskState) {
    struct Case {
        std::uint32_t action;
        unsigned word;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {3, 17, 0x10 | 0x4}, {4, 17, 0x10},         {17, 17, 0x10 | 0x200},
        {18, 17, 0x10},      {12, 17, 0x10 | 0x80}, {13, 17, 0x10},
        {8, 60, 1},          {16, 44, 0},           {1, 48, 1},
        {6, 48, 5},          {14, 48, 1},           {2, 48, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        write(3, 2, 209, c.action);
        write(1, 0, 74, 2);
        EXPECT_EQ(read(1).Word(4), 0u);
        EXPECT_EQ(read(3, 2).Word(c.word), c.expected);
    }
    write(3, 2, 209, 11);
    write(1, 0, 74, 2);
    EXPECT_EQ(read(1).Word(4), Sim::RaidCfgStatus::ILLEGAL_DISK_ACTION);
}

TEST_F(RaidConfigStoreTest, ErasingTheMembersOfAnArrayWithoutVolumeSucceeds) {
    // The driver keeps the metadata of a volume's members.
    write(3, 0, 209, 14);
    write(3, 1, 209, 14);
    write(1, 0, 74, 2);
    EXPECT_EQ(read(1).Word(4), Sim::RaidCfgStatus::ILLEGAL_DISK_ACTION);
    EXPECT_EQ(read(3, 0).Word(47), 0u);
    EXPECT_EQ(read(3, 0).Word(22), 0u);
    write(2, 0, 141, 1); // delete the volume: its array goes with its last volume
    write(1, 0, 74, 1);
    ASSERT_EQ(read(1).Word(1), 0u);
    EXPECT_EQ(read(1).Word(44), 0u);
    // The former members keep their metadata until it is erased.
    EXPECT_EQ(read(3, 0).Word(48), Sim::RaidDiskUsage::ARRAY_MEMBER);

    write(3, 0, 209, 14);
    write(3, 1, 209, 14);
    write(1, 0, 74, 2);
    Reply config = read(1);
    EXPECT_EQ(config.Word(4), 0u);
    EXPECT_EQ(config.Word(1), 0u);
    EXPECT_EQ(config.Word(44), 0u);
    EXPECT_EQ(read(3, 0).Word(47), 0xFFFFFFFFu);
    EXPECT_EQ(read(2, 0).status, 7u);
}

TEST_F(RaidConfigStoreTest, VolumeTriggerAppliesStagedActionsWithTheirParameter) {
    // Write-back: the cache mode's low byte becomes 1.
    EXPECT_EQ(write(13, 0, 853, 0x101).status, 0u);
    EXPECT_EQ(store().ActionParameter(0), 0x101u);
    EXPECT_EQ(write(2, 0, 141, 9).status, 0u);
    EXPECT_EQ(read(13, 0).Word(32), 0u);
    write(1, 0, 74, 1);
    EXPECT_EQ(read(13, 0).Word(32), 1u);
    EXPECT_EQ(store().ActionParameter(0), 0u);

    write(2, 0, 141, 1); // delete
    write(1, 0, 74, 1);
    Reply config = read(1);
    EXPECT_EQ(config.Word(4), 0u);
    EXPECT_EQ(config.Word(1), 0u);
    // The array's only volume is gone and the array with it.
    EXPECT_EQ(config.Word(44), 0u);
}

// A rename takes effect at once and needs no trigger. The data has to be the full 16 bytes, filled
// up with zeros, and the new name is then seen both in the store and in the device record.
TEST_F(RaidConfigStoreTest, RenameWritesTheOneNameOfTheVolume) {
    Request rename;
    rename.group = 13;
    rename.field = 834;
    rename.direction = 1;
    rename.dataLength = 16;
    rename.data = {'R', 'e', 'n', 'a', 'm', 'e', 'd'};
    rename.data.resize(16, 0);
    EXPECT_EQ(send(rename).status, 0u);
    EXPECT_EQ(store().VolumeName(0), "Renamed");
    // The reply is a temporary that lives until the end of the full expression, long enough for
    // the string to copy the name out of it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&read(13, 0).data[35 * 4])), "Renamed");
}

TEST_F(RaidConfigStoreTest, ScriptedOutcomesAndTriggersNotPlayedYet) {
    write(3, 2, 209, 5);
    store().ScriptErrorNum(13);
    write(1, 0, 74, 2);
    EXPECT_EQ(read(1).Word(4), 13u);
    // A refused change leaves the staging as it was.
    EXPECT_EQ(read(3, 2).Word(22), 5u);
    EXPECT_EQ(read(3, 2).Word(48), Sim::RaidDiskUsage::PASS_THROUGH);

    write(1, 0, 74, Sim::RaidTrigger::RESET_CONFIGURATION);
    EXPECT_EQ(read(1).Word(4), Sim::RaidCfgStatus::NOT_IMPLEMENTED);

    store().SetPendingReads(1);
    write(1, 0, 74, 2);
    write(1, 0, 74, 2); // while the first is pending
    EXPECT_EQ(read(1).Word(4), Sim::RaidCfgStatus::DISK_ACTIONS_IN_PROGRESS);

    // A scripted outcome of a pending volume change shows once the change ends.
    store().ControllerWords()[4] = 0;
    store().SetPendingReads(1);
    store().ScriptErrorNum(27);
    write(2, 0, 141, 2);
    write(1, 0, 74, 1);
    Reply pending = read(1);
    EXPECT_EQ(pending.Word(47), 1u);
    EXPECT_EQ(pending.Word(48), 0u);
    EXPECT_EQ(pending.Word(4), 0u);
    Reply done = read(1);
    EXPECT_EQ(done.Word(47), 0u);
    EXPECT_EQ(done.Word(4), 27u);
    EXPECT_EQ(read(2, 0).Word(22), 2u);
}

// Another program's change holds the counters up without a trigger of ours.
TEST_F(RaidConfigStoreTest, ForeignChangeRaisesTheCountersByThemselves) {
    namespace C = G::Controller;
    // A planted error number and a staged action make visible what the foreign change must leave
    // alone.
    store().ControllerWords()[C::ERROR_NUM] = 29;
    write(3, 2, 209, Sim::RaidDiskAction::SPARE);
    // Two disk actions and one volume action stay pending for two reads of the controller. A
    // second change cannot be started meanwhile.
    store().StartForeignChange(2, 1, 2);
    EXPECT_THROW(store().StartForeignChange(1, 0, 1), std::invalid_argument);
    for (unsigned n = 0; n < 2; ++n) {
        Reply pending = read(1);
        EXPECT_EQ(pending.Word(C::DISK_ACTIONS_PENDING), 2u);
        EXPECT_EQ(pending.Word(C::VOLUME_ACTIONS_PENDING), 1u);
    }
    Reply done = read(1);
    EXPECT_EQ(done.Word(C::DISK_ACTIONS_PENDING), 0u);
    EXPECT_EQ(done.Word(C::VOLUME_ACTIONS_PENDING), 0u);
    EXPECT_EQ(done.Word(C::ERROR_NUM), 29u);
    // Our staging is not the other program's change.
    EXPECT_EQ(read(3, 2).Word(G::Disk::STAGED_ACTION), Sim::RaidDiskAction::SPARE);
    EXPECT_TRUE(store().Triggers().empty());
    EXPECT_TRUE(store().Outcomes().empty());
    // Tried after the first change has ended, so these two are refused for their own arguments: a
    // change without any action, and one that lasts for no reads.
    EXPECT_THROW(store().StartForeignChange(0, 0, 1), std::invalid_argument);
    EXPECT_THROW(store().StartForeignChange(1, 0, 0), std::invalid_argument);
}

// A trigger sent while a change is pending is refused, and the refusal is not
// overwritten when the earlier change lands; each outcome is kept.
TEST_F(RaidConfigStoreTest, TriggerWhilePendingKeepsBothOutcomesApart) {
    namespace C = G::Controller;
    using Outcome = Sim::RaidConfigStore::TriggerOutcome;
    write(3, 2, 209, Sim::RaidDiskAction::CLAIM);
    // The disk change now stays pending for two controller reads, so the volume trigger that
    // follows meets it and is refused.
    store().SetPendingReads(2);
    write(1, 0, 74, Sim::RaidTrigger::DISK_ACTIONS);
    write(2, 0, 141, Sim::RaidVolumeAction::NORMAL);
    write(1, 0, 74, Sim::RaidTrigger::VOLUME_ACTIONS);
    EXPECT_EQ(read(1).Word(C::ERROR_NUM), Sim::RaidCfgStatus::DISK_ACTIONS_IN_PROGRESS);
    Reply landed = read(1);
    EXPECT_EQ(landed.Word(C::DISK_ACTIONS_PENDING), 1u); // the read that ends the change
    // The second read still shows the counter at 1, but serving it has ended the change.
    EXPECT_FALSE(store().ChangePending());
    EXPECT_EQ(read(1).Word(C::ERROR_NUM), Sim::RaidCfgStatus::DISK_ACTIONS_IN_PROGRESS);
    EXPECT_EQ(read(3, 2).Word(G::Disk::USAGE), Sim::RaidDiskUsage::AVAILABLE);
    // The refused change was not made: its staging waits for a trigger of its own.
    EXPECT_EQ(read(2, 0).Word(G::Volume::STAGED_ACTION), Sim::RaidVolumeAction::NORMAL);
    // The outcomes are in the order in which they became known. The refusal comes first although
    // its trigger was sent second, because the disk change ends two reads later. The last member
    // of an outcome is true for a refusal.
    EXPECT_EQ(store().Outcomes(),
              (std::vector<Outcome>{
                  {Sim::RaidTrigger::VOLUME_ACTIONS, Sim::RaidCfgStatus::DISK_ACTIONS_IN_PROGRESS, true},
                  {Sim::RaidTrigger::DISK_ACTIONS, Sim::RaidCfgStatus::NONE, false},
              }));

    // Once ErrorNum is cleared, a landing change writes its outcome again.
    store().SetPendingReads(1);
    // The scripted number belongs to the change that is accepted. The refused disk trigger after
    // it reports its own reason and does not use the script up.
    store().ScriptErrorNum(31);
    write(1, 0, 74, Sim::RaidTrigger::VOLUME_ACTIONS);
    write(1, 0, 74, Sim::RaidTrigger::DISK_ACTIONS);
    EXPECT_EQ(store().Outcomes().back(), (Outcome{Sim::RaidTrigger::DISK_ACTIONS,
                                                  Sim::RaidCfgStatus::VOLUME_ACTIONS_IN_PROGRESS, true}));
    // Field 69 is ErrorNum, word 4 of the controller. Clearing it removes the refusal: the next
    // read shows 0 and ends the change, and the one after it shows the scripted 31.
    EXPECT_EQ(write(1, 0, 69, 0).status, 0u);
    EXPECT_EQ(read(1).Word(C::ERROR_NUM), 0u);
    EXPECT_EQ(read(1).Word(C::ERROR_NUM), 31u);

    // A change of another program refuses a trigger as well.
    store().StartForeignChange(0, 1, 1);
    write(1, 0, 74, Sim::RaidTrigger::DISK_ACTIONS);
    EXPECT_EQ(read(1).Word(C::ERROR_NUM), Sim::RaidCfgStatus::VOLUME_ACTIONS_IN_PROGRESS);
    // The volume action has survived a refused trigger and a change that ended with an error, so
    // it is still staged.
    EXPECT_EQ(read(2, 0).Word(G::Volume::STAGED_ACTION), Sim::RaidVolumeAction::NORMAL);
}

// Resetting, expanding and migrating are not carried out yet; the None trigger
// starts no change.
TEST_F(RaidConfigStoreTest, TriggerCodesOtherThanTheActions) {
    namespace C = G::Controller;
    store().SetPendingReads(3);
    write(1, 0, 74, Sim::RaidTrigger::NONE);
    EXPECT_FALSE(store().ChangePending());
    EXPECT_EQ(read(1).Word(C::VOLUME_ACTIONS_PENDING), 0u);
    store().SetPendingReads(0);
    for (std::uint32_t code : {Sim::RaidTrigger::RESET_CONFIGURATION, 11u}) {
        SCOPED_TRACE(code);
        write(1, 0, 74, code);
        EXPECT_EQ(read(1).Word(C::ERROR_NUM), Sim::RaidCfgStatus::NOT_IMPLEMENTED);
    }
    EXPECT_EQ(store().VolumeCount(), 1u);
}

// The same limits hold on three ways into the store: building it from specifications, setting a
// single field and sending a whole record. The last part reads records back and checks them with
// the store's own rule.
TEST_F(RaidConfigStoreTest, BoundsAreKeptByBuildingAndWriting) {
    Sim::RaidVolumeSpec badLevel;
    badLevel.raidLevel = 6;
    EXPECT_THROW(store().AddVolume(badLevel), std::invalid_argument);
    Sim::RaidVolumeSpec badStrip;
    badStrip.stripKB = 2048;
    EXPECT_THROW(store().AddVolume(badStrip), std::invalid_argument);
    // A rejected specification must not leave a half-built volume behind.
    EXPECT_EQ(store().VolumeCount(), 1u);
    Sim::RaidVolumeSpec more;
    // Together with the fixture's volume, the 23 added here make 24, which is the limit; another
    // one throws.
    for (unsigned n = 1; n < 24; ++n) {
        more.name = std::to_string(n);
        more.name.insert(0, 1, 'V');
        more.sizeMB = 1;
        store().AddVolume(more);
    }
    EXPECT_THROW(store().AddVolume(more), std::invalid_argument);
    EXPECT_EQ(read(1).Word(1), 24u);

    // Word 46 of the disk record: 300 is refused and 255 accepted. The refusal uses status 11, the
    // same as for a wrong length.
    EXPECT_EQ(write(3, 0, 187 + 46, 300).status, 11u); // NumPartitions
    EXPECT_EQ(write(3, 0, 187 + 46, 255).status, 0u);
    EXPECT_EQ(write(2, 0, 119 + 6, 6).status, 11u); // RaidLevel
    Request record = newVolumeRecord();
    // Sets the low byte of word 9; its other bytes are zero, so the word is 4.
    record.data[9 * 4] = 4; // NumDomainsOrMirrors
    EXPECT_EQ(send(record).status, 11u);
    // 33 zero words have the right size for group 2, 33 * 4 = 132, but word 0 must state that
    // length itself and is reported first.
    EXPECT_EQ(Sim::RaidConfigStore::BoundViolation(2, RecordWords(33, 0)),
              "group 2 word 0 is 0, out of its bound 132");
    // Every record served stays within its bounds.
    const std::uint32_t groups[][3] = {{1, 0, 0}, {2, 0, 0}, {2, 23, 0}, {3, 0, 0},  {4, 0, 0},
                                       {5, 0, 0}, {6, 0, 1}, {10, 0, 0}, {13, 23, 0}};
    for (const auto& g : groups) {
        SCOPED_TRACE(g[0]);
        Reply reply = read(g[0], g[1], g[2]);
        ASSERT_EQ(reply.status, 0u);
        // The number of words comes from the store, so the check covers the whole record of each
        // group.
        RecordWords words(store().RecordBytes(g[0]) / 4);
        for (std::size_t n = 0; n < words.size(); ++n) {
            words[n] = reply.Word(n);
        }
        EXPECT_EQ(Sim::RaidConfigStore::BoundViolation(g[0], words), "");
    }
}

TEST_F(RaidConfigStoreTest, PartitionRefreshIsCounted) {
    Reply reply = read(17);
    EXPECT_EQ(reply.status, 0u);
    // The record of this group is a single byte, so the reply has 81 bytes in all and Word cannot
    // be used on it. Reading it is what raises the count.
    EXPECT_EQ(reply.bytesReturned, 80u + 1u);
    EXPECT_EQ(store().PartitionRefreshes(), 1u);
}

TEST(RaidConfigPresets, EveryControllerOfTheServerServesAConfiguration) {
    Sim::SimMachine machine;
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine);
    // Disks, arrays and volumes of each controller's configuration.
    const struct {
        const Sim::BuiltController* built;
        std::size_t disks, arrays, volumes;
    } expected[] = {{&server.sata, 8, 1, 1}, {&server.nvme, 4, 1, 1}, {&server.spanning, 2, 0, 0}};
    for (const auto& controller : expected) {
        ASSERT_NE(controller.built->raidConfig, nullptr);
        EXPECT_EQ(controller.built->raidConfig->DiskCount(), controller.disks);
        EXPECT_EQ(controller.built->raidConfig->ArrayCount(), controller.arrays);
        EXPECT_EQ(controller.built->raidConfig->VolumeCount(), controller.volumes);
        EXPECT_NE(controller.built->device->Handler<Sim::RaidConfigDriver>(), nullptr);
    }
}

} // namespace

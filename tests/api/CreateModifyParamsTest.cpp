// The pieces that volume create, modify and rename share: the volume-name rule,
// the two disk checkboxes and the set-up of the new-volume record, sent to the
// simulated server's SATA controller under its device lock.
#include "ApiTestMachine.h"
#include "support/RecordlessWorkstation.h"

#include "api/RaidLevelTable.h"
#include "api/actions/CreateModifyParams.h"
#include "api/actions/VolumePolicies.h"
#include "locator/ScopedDeviceLock.h"
#include "model/Session.h"
#include "platform/ByteOrder.h"
#include "support/RequestLog.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Error = CConsolidatedError;
namespace Words = Sim::RaidGroups;

// Offset in a logged request's input at which its payload starts, so the payload's word n is read
// at DATA + n * 4.
constexpr std::size_t DATA = TestSupport::RequestLog::DATA;

std::string messageOf(const Error& error) {
    return error.ErrorMessageText();
}
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each row goes straight to validateVolumeName, with no session or device. The rows also fix which
// rule wins: two spaces are reported as a leading space, and null is answered like the empty
// string. Control characters, backslash, 0x7F and the bytes of a UTF-8 accented letter share one
// message.
TEST(VolumeNameRuleTest, EveryRuleInOrder) {
    struct Case {
        const char* name;
        const char* message; // null: accepted
    } cases[] = {
        {"Data_01-x", nullptr},
        {"ABCDEFGHIJKLMNOP", nullptr}, // 16 characters: the length is the setter's rule
        {"a b", nullptr},
        {"", "Volume Name is empty"},
        {nullptr, "Volume Name is empty"},
        {" Data", "Volume Name cannot start with space"},
        {"  ", "Volume Name cannot start with space"},
        {"Da\\ta", "Volume Name contains invalid characters"},
        {"\\Data", "Volume Name contains invalid characters"},
        {"Da\tta", "Volume Name contains invalid characters"},
        {"Data\x7F", "Volume Name contains invalid characters"},
        {"Dat\xC3\xA9", "Volume Name contains invalid characters"},
        {"\x1F", "Volume Name contains invalid characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        Error error = validateVolumeName(c.name);
        // An accepted name is checked for success only. The type, code and text below apply to
        // refusals, which differ from each other in the text alone.
        if (c.message == nullptr) {
            EXPECT_TRUE(Error::IsSuccessful(error)) << messageOf(error);
            continue;
        }
        EXPECT_EQ(error.GetErrorType(), Error::ERROR_TYPE_CODE);
        EXPECT_EQ(error.GetErrorCode(), Error::ZUL_ERROR_INVALID_STRING);
        EXPECT_EQ(messageOf(error), c.message);
    }
}

// Policy values without a code of their own fall back to the code of RwhPolicyOff:
// RwhPolicyInvalid and the unlisted 99 both give 5.
TEST(VolumeNameRuleTest, WriteHolePolicyCodes) {
    EXPECT_EQ(RwhPolicyCodeOf(RwhPolicyOff), 5u);
    EXPECT_EQ(RwhPolicyCodeOf(RwhPolicyDistributed), 3u);
    EXPECT_EQ(RwhPolicyCodeOf(RwhPolicyJournalingDrive), 4u);
    EXPECT_EQ(RwhPolicyCodeOf(RwhPolicyInvalid), 5u);
    EXPECT_EQ(RwhPolicyCodeOf(99), 5u);
}

// The server's SATA controller in a session of its own, its device locked as
// an action locks it. Among its RAID disks: ports 0 and 1 (a mirror), port 2
// (a spare), port 4 (pass-through, locked).
class CreateModifyParamsTest : public ApiTest {
protected:
    // The server has to be built into machine_ before populate() runs, because the session
    // discovers what the machine holds at that moment.
    void SetUp() override {
        ApiTest::SetUp();
        server_ = Sim::Presets::BuildMixedServer(machine_);
        populate();
    }

    // The order matters. The lock is taken through the entry of a controller that the session
    // owns, so it is dropped before the session is replaced, and a new one is taken once sata_
    // points into the new session.
    void populate() {
        lock_.reset();
        session_ = std::make_unique<Session>();
        Error error = session_->Populate();
        ASSERT_TRUE(Error::IsSuccessful(error)) << error.DebugInformationText();
        // Picks the controller by kind, not by position, so the discovery order doesn't matter. If
        // several matched, the last one would stay.
        for (const auto& controller : session_->GetControllers()) {
            if (controller->GetKind() == ControllerKind::Ahci) {
                sata_ = controller.get();
            }
        }
        ASSERT_NE(sata_, nullptr);
        lock_ = std::make_unique<DeviceLocator::ScopedDeviceLock>(sata_->GetEntry());
        ASSERT_NE(lock_->Device(), nullptr);
        // Restarted last, so that sent(), kindsSent() and writesOf() start after the discovery and
        // the locking, and a test sees just the requests of its own calls.
        log_.Restart();
    }
    // Releases the device while the session and the simulated machine still exist.
    void TearDown() override { lock_.reset(); }

    Sim::RaidConfigStore& store() { return *server_.sata.raidConfig; }
    // Ports and RAID ordinals are separate numberings. The store's disk words and the checkbox
    // writes go by ordinal, so tests name a port and convert it here.
    unsigned ordinalOfPort(std::size_t port) const {
        return Sim::MachineBuilder::RaidOrdinalOfPort(server_.sata, port);
    }
    // Goes from port to ordinal to the session's disk. The result of the lookup is dereferenced
    // unchecked, so the port must hold a disk that the session knows by that ordinal.
    DWORD diskOfPort(std::size_t port) const {
        return sata_->GetDiskByOrdinal(ordinalOfPort(port))->GetHandle();
    }
    HANDLE device() const { return lock_->Device(); }
    // Counts the disks with a RAID record, which is also the number of clearing writes that the
    // set-up sends before it checks a member.
    std::size_t raidDiskCount() const {
        std::size_t count = 0;
        for (const auto& disk : sata_->GetDisks()) {
            count += disk->HasRaidRecord() ? 1 : 0;
        }
        return count;
    }

    std::vector<Sim::LoggedRequest> sent() const { return log_.Sent(); }
    std::vector<std::string> kindsSent() const { return log_.Kinds(); }
    // The writes of one kind in the order sent, as pairs: for the checkboxes the disk's ordinal
    // and then the value. The index requests carry their value in the second place too.
    TestSupport::RequestLog::Writes writesOf(const std::string& kind) const { return log_.WritesOf(kind); }
    // Fills in the session, controller and locked device. The disks, source and array are handles,
    // not ordinals, and 0 for source or array means none. The size is in bytes.
    Error setUp(std::vector<DWORD> disks, DWORD source, DWORD array, const char* name, std::uint32_t level,
                std::uint64_t size, std::uint32_t strip, std::uint32_t policy) {
        return setUpCreateModifyParams(session_.get(), disks.data(), static_cast<DWORD>(disks.size()), source,
                                       array, name, level, size, strip, *sata_, device(), policy);
    }

    Sim::Presets::MixedServer server_;
    std::unique_ptr<Session> session_;
    // Points into session_, which owns the controller, so it is valid only as long as that
    // session.
    Controller* sata_ = nullptr;
    // Declared after session_, so that even without TearDown it would be destroyed first.
    std::unique_ptr<DeviceLocator::ScopedDeviceLock> lock_;
    TestSupport::RequestLog log_{machine_};
};

TEST_F(CreateModifyParamsTest, CheckboxesAreWrittenAtTheDisksOrdinal) {
    unsigned spare = ordinalOfPort(2);
    Error error = setDiskCheckbox(session_.get(), diskOfPort(2), device(), 1);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.DebugInformationText();
    EXPECT_EQ(store().DiskWords(spare)[Words::Disk::MEMBER_CHECKBOX], 1u);
    // Any non-zero flag is written as 1.
    error = setDiskJdCheckbox(session_.get(), diskOfPort(2), device(), 7);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.DebugInformationText();
    EXPECT_EQ(store().DiskWords(spare)[Words::Disk::JD_CHECKBOX], 1u);
    error = setDiskCheckbox(session_.get(), diskOfPort(2), device(), 0);
    ASSERT_TRUE(Error::IsSuccessful(error));
    EXPECT_EQ(store().DiskWords(spare)[Words::Disk::MEMBER_CHECKBOX], 0u);

    using Writes = TestSupport::RequestLog::Writes;
    // The member checkbox was written twice, on and then off, and the other one once, with the 7
    // already turned into 1. Both address the disk by its ordinal, although the calls were given
    // its handle.
    EXPECT_EQ(writesOf("raid.set.field199"), (Writes{{spare, 1}, {spare, 0}}));
    EXPECT_EQ(writesOf("raid.set.field200"), (Writes{{spare, 1}}));
    expectNoViolations();
}

// An unknown disk handle and a null session give the same error code, and both are refused before
// a request goes out. A status from the driver, in contrast, comes back translated, with the
// failed step in the debug text.
TEST_F(CreateModifyParamsTest, CheckboxRefusals) {
    Error error = setDiskCheckbox(session_.get(), 0x7777, device(), 1);
    EXPECT_EQ(error.GetErrorCode(), Error::ZUL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(messageOf(error), "Invalid disk handle");
    error = setDiskJdCheckbox(nullptr, diskOfPort(2), device(), 1);
    EXPECT_EQ(error.GetErrorCode(), Error::ZUL_ERROR_INVALID_HANDLE);
    EXPECT_TRUE(sent().empty());

    // Injected only after the check for an empty log, because this call does reach the driver.
    // Status 11 must come back as RAID_LOZ_STATUS_INVALID_PARAMETER.
    machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.set.field200", 11));
    error = setDiskJdCheckbox(session_.get(), diskOfPort(2), device(), 1);
    EXPECT_EQ(error.GetErrorCode(), Error::RAID_LOZ_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(contains(error.DebugInformationText(), "unable to set checkbox"));
}

// Built on ApiTest directly, so that the mixed server of the other fixture is not set up and the
// test can put its own machine in place.
class CheckboxWithoutOrdinalTest : public ApiTest {};

TEST_F(CheckboxWithoutOrdinalTest, ADiskWithoutRaidOrdinalIsRefused) {
    TestSupport::BuildRecordlessWorkstation(machine_); // its disks have no RAID record
    Session session;
    ASSERT_TRUE(Error::IsSuccessful(session.Populate()));
    Controller& controller = *session.GetControllers().at(0);
    ASSERT_FALSE(controller.GetDisks().empty());
    DeviceLocator::ScopedDeviceLock lock(controller.GetEntry());
    // Taken after the discovery and the lock, whose requests are thereby left out. An unchanged
    // size at the end shows that neither refusal sent anything.
    std::size_t before = machine_.Log().size();
    Error error = setDiskCheckbox(&session, controller.GetDisks()[0]->GetHandle(), lock.Device(), 1);
    EXPECT_EQ(error.GetErrorCode(), Error::ZUL_ERROR_INVALID_DISK);
    EXPECT_EQ(messageOf(error), "Disk isn't LOZ disk");
    error = setDiskJdCheckbox(&session, controller.GetDisks()[0]->GetHandle(), lock.Device(), 1);
    EXPECT_EQ(error.GetErrorCode(), Error::ZUL_ERROR_INVALID_DISK);
    EXPECT_EQ(machine_.Log().size(), before);
}

TEST_F(CreateModifyParamsTest, SetUpWritesCheckboxesIndexesAndTheRecord) {
    // Port 4 comes before port 2 on purpose: the checkbox writes must follow the caller's order,
    // not that of the ports.
    std::vector<DWORD> members = {diskOfPort(4), diskOfPort(2)};
    Error error =
        setUp(members, 0, 0, "NewMirror", Raid1, (100ull << 30) + 12345, StripSize64kB, RwhPolicyDistributed);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.DebugInformationText();

    // One clearing write for each RAID disk, then one for each of the two members, the source
    // index, the array index and last the record. With five RAID disks that would be seven
    // checkbox writes and ten requests.
    std::vector<std::string> expected(raidDiskCount(), "raid.set.field199");
    expected.insert(expected.end(), {"raid.set.field199", "raid.set.field199", "raid.set.field72",
                                     "raid.set.field76", "raid.set.group4"});
    EXPECT_EQ(kindsSent(), expected);
    // Every RAID disk cleared in the controller's order, then the members checked in the given order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> checkboxes;
    for (const auto& disk : sata_->GetDisks()) {
        if (disk->HasRaidRecord()) {
            checkboxes.emplace_back(disk->GetOrdinal(), 0);
        }
    }
    checkboxes.emplace_back(ordinalOfPort(4), 1);
    checkboxes.emplace_back(ordinalOfPort(2), 1);
    EXPECT_EQ(writesOf("raid.set.field199"), checkboxes);
    // No source disk and no array were given, and both indexes are still written, with all bits
    // set in place of an ordinal.
    EXPECT_EQ(writesOf("raid.set.field72").at(0).second, 0xFFFFFFFFu);
    EXPECT_EQ(writesOf("raid.set.field76").at(0).second, 0xFFFFFFFFu);

    // The record as sent: length, name, 100 GiB in MiB, strip in KiB, the
    // level's driver code and domains, two members, no recovery, policy code 3.
    const Sim::LoggedRequest record = sent().back();
    // The last word read below is number 11, which ends at byte 48.
    ASSERT_GE(record.input.size(), DATA + 48u);
    // The name takes 16 bytes from byte 4, which are words 1 to 4. The explicit length keeps the
    // seven zero bytes after the nine letters in the comparison, so leftover bytes behind the name
    // would be noticed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record.input[DATA + 4]), 16),
              std::string("NewMirror\0\0\0\0\0\0\0", 16));
    const RaidLevelTableRow* row = FindRaidLevelRow(Raid1);
    ASSERT_NE(row, nullptr);
    // Paired by index with the word positions in the next line, which skip the name's words 1 to
    // 4. For example, 102400 is expected in word 5, at byte 20 of the payload.
    const std::uint32_t words[] = {48, 102400, 64, row->driverLevel, 2, row->defaultDomain, 0, 3};
    const unsigned at[] = {0, 5, 6, 7, 8, 9, 10, 11};
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(Platform::ReadLe32(&record.input[DATA + at[i] * 4]), words[i]) << "word " << at[i];
    }
    // Looks at what the simulated controller stored, whereas the checks above look at the request
    // as it was sent.
    EXPECT_EQ(store().NewVolumeWords()[5], 102400u);
    EXPECT_EQ(store().NewVolumeWords()[11], 3u);
    EXPECT_EQ(store().DiskWords(ordinalOfPort(4))[Words::Disk::MEMBER_CHECKBOX], 1u);
    EXPECT_EQ(store().DiskWords(ordinalOfPort(0))[Words::Disk::MEMBER_CHECKBOX], 0u);
    expectNoViolations();
}

// With a source and an array given, the index requests carry their ordinals, not the handles
// passed in. A size of 0 is not refused here but goes into the record as 0.
TEST_F(CreateModifyParamsTest, SourceAndArrayOrdinals) {
    DWORD array = sata_->GetArrays().at(0)->GetHandle();
    DWORD arrayOrdinal = sata_->GetArrays().at(0)->GetOrdinal();
    Error error = setUp({diskOfPort(0), diskOfPort(1)}, diskOfPort(1), array, "OnArray", Raid0, 0,
                        StripSize16kB, RwhPolicyJournalingDrive);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.DebugInformationText();
    EXPECT_EQ(writesOf("raid.set.field72").at(0).second, ordinalOfPort(1));
    EXPECT_EQ(writesOf("raid.set.field76").at(0).second, arrayOrdinal);
    EXPECT_EQ(store().NewVolumeWords()[11], 4u);
    EXPECT_EQ(store().NewVolumeWords()[5], 0u);
    EXPECT_EQ(store().NewVolumeWords()[6], 16u); // 16 kB
}

// Each row makes one step fail, and the kind of the last request shows how far the set-up got. A
// bad source handle ends it after the checkboxes, a bad array handle after the source index, and a
// bad level or name after both indexes but before the record is sent.
TEST_F(CreateModifyParamsTest, SetUpFailuresEndItWithTheirTexts) {
    struct Case {
        const char* what;
        DWORD source;
        DWORD array;
        const char* name;
        std::uint32_t level;
        std::string fault; // kind refused with status 11, or empty
        DWORD code;
        // Null leaves the text unchecked, while an empty string demands an empty message, as in
        // the level row.
        const char* message;
        const char* debug;
        const char* lastKind; // the last request sent
    } cases[] = {
        {"source", 0x7777, 0, "Vol", Raid1, "", Error::ZUL_ERROR_INVALID_HANDLE, "Invalid source disk handle",
         nullptr, "raid.set.field199"},
        {"array", 0, 0x7777, "Vol", Raid1, "", Error::ZUL_ERROR_INVALID_HANDLE, "Invalid array handle",
         nullptr, "raid.set.field72"},
        {"level", 0, 0, "Vol", Raid6, "", Error::ZUL_ERROR_INTERNAL_ERROR, "",
         "Unable to get RAID table entry", "raid.set.field76"},
        {"name", 0, 0, "", Raid1, "", Error::IOCTL_ERROR_VOLUME_NAME_EMPTY, nullptr,
         "Unable to set new vol group", "raid.set.field76"},
        {"long name", 0, 0, "ABCDEFGHIJKLMNOPQ", Raid1, "", Error::IOCTL_ERROR_VOLUME_NAME_TOO_LONG, nullptr,
         "Unable to set new vol group", "raid.set.field76"},
        {"clear", 0, 0, "Vol", Raid1, "raid.set.field199", Error::RAID_LOZ_STATUS_INVALID_PARAMETER, nullptr,
         "Unable to clear checkbox", "raid.set.field199"},
        {"source index", 0, 0, "Vol", Raid1, "raid.set.field72", Error::RAID_LOZ_STATUS_INVALID_PARAMETER,
         nullptr, "Unable to set source disk index", "raid.set.field72"},
        {"array index", 0, 0, "Vol", Raid1, "raid.set.field76", Error::RAID_LOZ_STATUS_INVALID_PARAMETER,
         nullptr, "Unable to set array index", "raid.set.field76"},
        {"record", 0, 0, "Vol", Raid1, "raid.set.group4", Error::RAID_LOZ_STATUS_INVALID_PARAMETER, nullptr,
         "Unable to set new vol group", "raid.set.group4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Faults stay in place until cleared, so one row's refusal would otherwise hit the next
        // row.
        machine_.ClearFaults();
        if (!c.fault.empty()) {
            machine_.InjectFault(Sim::Faults::RaidStatusWord(c.fault, 11));
        }
        log_.Restart();
        Error error =
            setUp({diskOfPort(4)}, c.source, c.array, c.name, c.level, 1ull << 30, StripSize64kB, 0);
        EXPECT_EQ(error.GetErrorCode(), c.code);
        if (c.message != nullptr) {
            EXPECT_EQ(messageOf(error), c.message);
        }
        if (c.debug != nullptr) {
            EXPECT_TRUE(contains(error.DebugInformationText(), c.debug)) << error.DebugInformationText();
        }
        // Stops here if nothing was sent, since back() on an empty vector is undefined.
        ASSERT_FALSE(sent().empty());
        EXPECT_EQ(sent().back().kind, c.lastKind);
    }
    // A checkbox write that fails on a member (the first write after the clears).
    machine_.ClearFaults();
    unsigned raidDisks = 0;
    for (const auto& disk : sata_->GetDisks()) {
        raidDisks += disk->HasRaidRecord() ? 1 : 0;
    }
    // Counts over the machine's whole log, not the restarted one, because the fault below is
    // placed by call number. With 40 earlier writes and five RAID disks, the clears are calls 41
    // to 45 and the member's write is call 46.
    unsigned before = static_cast<unsigned>(machine_.LogOf("raid.set.field199").size());
    machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.set.field199", 11,
                                                     before + static_cast<unsigned>(raidDiskCount()) + 1));
    Error error = setUp({diskOfPort(4)}, 0, 0, "Vol", Raid1, 0, StripSize64kB, 0);
    // The search is case-sensitive, so this text and the capitalised one below are two different
    // entries, and both must be present. The absence of the clearing text then proves that the
    // failure hit the member and not a clear.
    EXPECT_TRUE(contains(error.DebugInformationText(), "unable to set checkbox"))
        << error.DebugInformationText();
    EXPECT_TRUE(contains(error.DebugInformationText(), "Unable to set checkbox"))
        << error.DebugInformationText();
    EXPECT_FALSE(contains(error.DebugInformationText(), "Unable to clear checkbox"));
}

} // namespace

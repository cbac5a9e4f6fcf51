// The initialised flag, the session table and the guard: ids, slots, retries of
// a population, deferred closes and finalisation while a call holds a session.
#include "ApiTestMachine.h"

#include <thread>

namespace {

using Error = CConsolidatedError;

// The tests open, close and finalise through the C API on a simulated machine, then compare the
// table's slots with a snapshot taken before or with an empty table. A failed open has to leave
// three things behind: the slots as they were, no session id used up, and a zero in the caller's
// id once the library is initialised and the pointer is valid. HeldQueryTest adds a second thread
// parked inside a driver request, so that a close or a finalisation meets a session in use.
class SessionTableTest : public ApiTest {};

// Value-initialised states, so a slot compares equal only if its release has reset every compared
// field.
const std::array<SessionTable::SlotState, SessionTable::SLOT_COUNT> freeSlots{};

TEST_F(SessionTableTest, IdsCountUpAcrossTheProcess) {
    Sim::Presets::BuildSataWorkstation(machine_);
    DWORD first = open();
    EXPECT_TRUE(Take(KraSessionClose(first)).Succeeded());
    DWORD second = open();
    EXPECT_TRUE(Take(KraSessionClose(second)).Succeeded());
    EXPECT_TRUE(Take(KraFinalize()).Succeeded());
    EXPECT_TRUE(Take(KraInitialize()).Succeeded());
    DWORD third = open();
    // The id counter outlives finalisation, so an id from before it cannot name a later session.
    EXPECT_EQ((std::vector<DWORD>{first, second, third}), (std::vector<DWORD>{1, 2, 3}));
    // The registry started again: the controller is the first object it names.
    EXPECT_EQ(handles(KraGetControllerHandles, third), std::vector<DWORD>{1});
}

TEST_F(SessionTableTest, TheEleventhOpenFindsNoSlot) {
    for (DWORD expected = 1; expected <= SessionTable::SLOT_COUNT; ++expected) {
        EXPECT_EQ(open(), expected);
    }
    // A value no open here returns, so that a written zero can be told from an untouched variable.
    DWORD id = 99;
    KraResult result = Take(KraSessionOpen(&id));
    EXPECT_EQ(result.errorCode, Error::ZUL_ERROR_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(result.errorType, 4u);
    EXPECT_EQ(id, 0u);
    // The refused open used up no id: with 10 slots filled by ids 1 to 10, the next is still 11.
    EXPECT_EQ(SessionTable::Instance().NextSessionId(), SessionTable::SLOT_COUNT + 1);
}

TEST_F(SessionTableTest, ANullOutPointerTakesNoSlot) {
    KraResult result = Take(KraSessionOpen(nullptr));
    EXPECT_EQ(result.errorCode, Error::ZUL_ERROR_INVALID_SESSION);
    EXPECT_EQ(slots(), freeSlots);
}

TEST_F(SessionTableTest, ClosingAnUnknownIdOrTwiceFails) {
    EXPECT_EQ(Take(KraSessionClose(5)).errorCode, Error::GENERAL_ERROR_INVALID_VALUE);
    DWORD id = open();
    EXPECT_TRUE(Take(KraSessionClose(id)).Succeeded());
    // A closed id gives the same error as one that was never handed out.
    EXPECT_EQ(Take(KraSessionClose(id)).errorCode, Error::GENERAL_ERROR_INVALID_VALUE);
    EXPECT_EQ(slots(), freeSlots);
}

TEST_F(SessionTableTest, AfterFinalizeEveryCallIsRefused) {
    DWORD id = open();
    EXPECT_TRUE(Take(KraFinalize()).Succeeded());
    // Finalisation empties the table by itself; the open session needed no close first.
    EXPECT_EQ(slots(), freeSlots);
    DWORD list[4];
    DWORD count = 4;
    EXPECT_EQ(Take(KraGetControllerHandles(0, list, &count)).errorCode, Error::ZUL_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(Take(KraGetControllerHandles(id, list, &count)).errorCode, Error::ZUL_ERROR_NOT_INITIALIZED);
    DWORD newId = 7;
    EXPECT_EQ(Take(KraSessionOpen(&newId)).errorCode, Error::ZUL_ERROR_NOT_INITIALIZED);
    // Before initialisation is checked nothing is written, so the 7 stays; an open that fails for
    // lack of a slot writes 0 instead.
    EXPECT_EQ(newId, 7u);
    EXPECT_EQ(Take(KraSessionClose(id)).errorCode, Error::ZUL_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(Take(KraFinalize()).errorCode, Error::ZUL_ERROR_NOT_INITIALIZED);
}

TEST_F(SessionTableTest, InitializingAgainKeepsOpenSessions) {
    DWORD id = open();
    EXPECT_TRUE(Take(KraInitialize()).Succeeded());
    // The close succeeds only because the second initialisation left the table alone.
    EXPECT_TRUE(Take(KraSessionClose(id)).Succeeded());
}

TEST_F(SessionTableTest, TwoBusyResultsGiveExactlyOnePause) {
    Sim::Presets::BuildSataWorkstation(machine_);
    DWORD before = open();
    auto slotsBefore = slots();
    // The fault stays in place, so every attempt of the open finds the driver busy.
    machine_.InjectFault(Sim::Faults::Win32Error(Sim::MiniportKinds::AHCI_INFO, ERROR_NOT_READY));
    std::size_t sleepsBefore = TestSupport::Clock().SleepCount();
    DWORD id = 99;
    KraResult result = Take(KraSessionOpen(&id));
    EXPECT_EQ(result.errorCode, Error::GENERAL_ERROR_DRIVER_BUSY);
    EXPECT_EQ(id, 0u);
    std::vector<DWORD> sleeps = TestSupport::Clock().Sleeps();
    // The clock keeps earlier sleeps too, so only those after the mark are compared. The first
    // busy result is followed by a pause of 100 and a second attempt; the second busy result ends
    // the open without another pause.
    EXPECT_EQ(std::vector<DWORD>(sleeps.begin() + static_cast<std::ptrdiff_t>(sleepsBefore), sleeps.end()),
              std::vector<DWORD>{100});
    EXPECT_EQ(slots(), slotsBefore);
    EXPECT_EQ(SessionTable::Instance().NextSessionId(), before + 1);
}

TEST_F(SessionTableTest, OtherFailuresAreTriedTwentyTimesWithoutPause) {
    Sim::Presets::BuildSataWorkstation(machine_);
    open();
    auto slotsBefore = slots();
    // The successful open above sent the same kind of request, which would otherwise be counted
    // below.
    machine_.ClearLog();
    machine_.InjectFault(Sim::Faults::RaidStatusWord("raid.get.group1", 5));
    std::size_t sleepsBefore = TestSupport::Clock().SleepCount();
    DWORD id = 99;
    KraResult result = Take(KraSessionOpen(&id));
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(id, 0u);
    // Each attempt sends this request once, so its count is the number of attempts.
    EXPECT_EQ(machine_.CountOf(Sim::MiniportKinds::AHCI_INFO), 20u);
    EXPECT_EQ(TestSupport::Clock().SleepCount(), sleepsBefore);
    EXPECT_EQ(slots(), slotsBefore);
}

TEST_F(SessionTableTest, AFailedConsistencyCheckFailsTheAttempt) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    // An array without a volume: the SATA controller's check refuses it.
    Sim::RaidArraySpec lonely;
    lonely.members = {Sim::MachineBuilder::RaidOrdinalOfPort(server.sata, 4)};
    server.sata.raidConfig->AddArray(lonely);
    DWORD id = 99;
    KraResult result = Take(KraSessionOpen(&id));
    // The refusal comes from the check and not from discovery: the call on session 0 below still
    // finds both controllers.
    EXPECT_EQ(result.errorCode, Error::ZUL_ERROR_INVALID_STATE);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(slots(), freeSlots);
    // A call on a private session runs no check.
    EXPECT_EQ(handles(KraGetControllerHandles, 0).size(), 2u);
}

TEST_F(SessionTableTest, SessionZeroIsPrivateToItsCall) {
    Sim::Presets::BuildSataWorkstation(machine_);
    EXPECT_EQ(handles(KraGetControllerHandles, 0).size(), 1u);
    // The session made for the call never appears in a slot, so such calls work without an open
    // and leave nothing to close.
    EXPECT_EQ(slots(), freeSlots);
}

// A query holds the session inside the driver while the main thread acts.
class HeldQueryTest : public SessionTableTest {
protected:
    void startHeldQuery() {
        Sim::Presets::BuildSataWorkstation(machine_);
        id_ = open();
        std::vector<DWORD> controllers = handles(KraGetControllerHandles, id_);
        ASSERT_EQ(controllers.size(), 1u);
        // Set only after the open and the handle list, so that the query is the request it
        // catches.
        latch_ = machine_.HoldRequests("raid.get.field85");
        // The handle is captured by value because the vector ends with this function while the
        // thread runs on. The thread writes result_ and info_, which the test may read only after
        // the join.
        query_ = std::thread(
            [this, handle = controllers[0]] { result_ = Take(KraGetControllerInfo(id_, handle, &info_)); });
        // From here on the query is inside the driver and has its session borrowed; without the
        // wait the test's close or finalisation could come first.
        ASSERT_TRUE(latch_->WaitUntilHeld());
    }

    void finishQuery() {
        // Released before the join, or the join would wait for a query that cannot return. The
        // checks that follow show that the borrowed session stayed usable to the end.
        latch_->Release();
        query_.join();
        EXPECT_TRUE(result_.Succeeded()) << result_.message;
        EXPECT_EQ(info_.controllerType, KraControllerTypeAhci);
    }

    // Serves a test that an assertion ended before finishQuery: destroying a thread that is still
    // joinable terminates the process. After finishQuery the thread is no longer joinable and
    // nothing happens here.
    ~HeldQueryTest() override {
        if (query_.joinable()) {
            latch_->Release();
            query_.join();
        }
    }

    DWORD id_ = 0;
    std::shared_ptr<Sim::Latch> latch_;
    std::thread query_;
    KraResult result_;
    _KRA_ControllerInfo info_{};
};

TEST_F(HeldQueryTest, ACloseTakesEffectWhenTheQueryReturns) {
    startHeldQuery();
    EXPECT_TRUE(Take(KraSessionClose(id_)).Succeeded());
    // The close succeeds at once but only marks the slot: the query's one use keeps it occupied.
    EXPECT_EQ(slots()[0].useCount, 1u);
    EXPECT_EQ(slots()[0].closing, 1u);
    DWORD list[4];
    DWORD count = 4;
    // A closing session cannot be borrowed again; its id already reads as unknown, though the slot
    // is still taken.
    EXPECT_EQ(Take(KraGetControllerHandles(id_, list, &count)).errorCode, Error::GENERAL_ERROR_INVALID_VALUE);
    finishQuery();
    // The query's release took the use count from 1 to 0, which completed the close.
    EXPECT_EQ(slots(), freeSlots);
}

TEST_F(HeldQueryTest, FinalizeDestroysABorrowedSessionAtItsRelease) {
    startHeldQuery();
    EXPECT_TRUE(Take(KraFinalize()).Succeeded());
    // Unlike a close, finalisation frees the slot at once and moves the borrowed session out of
    // the table, where it counts as detached.
    EXPECT_EQ(slots(), freeSlots);
    EXPECT_EQ(SessionTable::Instance().DetachedSessions(), 1u);
    finishQuery();
    // The release by the query, not the finalisation, ends the detached session, so the count
    // falls from 1 to 0 only now.
    EXPECT_EQ(SessionTable::Instance().DetachedSessions(), 0u);
}

} // namespace

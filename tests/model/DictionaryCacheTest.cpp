/*
 * Checks which driver requests a dictionary filling sends, in which order and to which controller,
 * and what is left after a failure or a finalisation. Fill on a CDictionaryBuffer first has the
 * shared CDictionarySingleton read the supported dictionaries and their fields, unless it is
 * already filled, and then requests the values from the buffer's own controller. The tests read
 * this sequence from the simulated machine's log and steer it with injected faults or held
 * requests. The cache outlives the buffers, so a loop that needs a fresh filling on each pass
 * calls Finalize first.
 */
#include "DictionaryTestMachine.h"

#include "model/CDictionaryBuffer.h"
#include "model/CDictionarySingleton.h"
#include "sim/Faults.h"

#include <functional>
#include <thread>

namespace {

using Error = CConsolidatedError;
namespace Kind = Sim::DictionaryKind;

// The requests with which one RAID-only filling builds the cache: the supported dictionaries, then
// the fields of controller, end devices and phys. Ports add none, because the simulated RAID port
// publishes no port dictionary. Values requests belong to the buffers, so the tests append one per
// buffer that gets that far.
const std::vector<std::string> RAID_ONLY_FILLING = {Kind::RaidSupported, Kind::RaidFields, Kind::RaidFields,
                                                    Kind::RaidFields};

// Six requests are expected: four from the first Fill, which builds the cache, and one values
// request per buffer. A second filling of the cache would add four more to the log.
TEST_F(DictionaryModelTest, TheCacheIsFilledOnceForTwoControllers) {
    CDictionaryBuffer first(firstHandle_);
    CDictionaryBuffer second(secondHandle_);
    Error error;
    first.Fill(error);
    second.Fill(error);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
    EXPECT_TRUE(CDictionarySingleton::IsFilled());
    std::vector<std::string> expected = RAID_ONLY_FILLING;
    expected.push_back(Kind::RaidValues);
    expected.push_back(Kind::RaidValues);
    EXPECT_EQ(kinds(), expected);
    // The cache's requests went to the first controller; each buffer asked its own.
    EXPECT_EQ(pathsOf(Kind::RaidFields), std::vector<std::string>(3, first_.path));
    EXPECT_EQ(pathsOf(Kind::RaidValues), (std::vector<std::string>{first_.path, second_.path}));
    EXPECT_EQ(machine_.CountOf(Kind::MiniportSupported), 0u);
    EXPECT_EQ(machine_.Violations(), std::vector<std::string>{});
}

// Expects eleven requests: two for the supported dictionaries, two each for controller, end
// devices and phys, one for ports and two for values. SetRaidOnly(false) has to precede Fill,
// because a buffer asks only the RAID port by default.
TEST_F(DictionaryModelTest, WithTheMiniportEachDictionaryIsAskedOfBothInterfaces) {
    CDictionaryBuffer buffer(firstHandle_);
    buffer.SetRaidOnly(false);
    Error error;
    buffer.Fill(error);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
    // Controller, end device, port (the RAID port has none), phy; then the values.
    EXPECT_EQ(kinds(), (std::vector<std::string>{
                           Kind::RaidSupported, Kind::MiniportSupported, Kind::RaidFields,
                           Kind::MiniportFields, Kind::RaidFields, Kind::MiniportFields, Kind::MiniportFields,
                           Kind::RaidFields, Kind::MiniportFields, Kind::RaidValues, Kind::MiniportValues}));
    EXPECT_EQ(buffer.GetInstanceCount(), 1u);
    EXPECT_EQ(machine_.Violations(), std::vector<std::string>{});
}

// Each case fails one request of the filling: the texts name it, the remaining
// requests are not sent, and the cache stays unfilled.
struct FillingFailure {
    const char* name;
    std::string kind;
    // Counted from 1 among the requests of this kind within the case.
    unsigned call;
    const char* message;
    const char* debug;
    // Includes the failing request: the second RAID fields request is the fifth overall, after two
    // supported and two controller requests.
    std::size_t requestsSent;
    std::function<void(Sim::ControllerDictionaries&)> prepare;
};

TEST_F(DictionaryModelTest, AFailedFillingRequestNamesItself) {
    const FillingFailure cases[] = {
        {"raid supported", Kind::RaidSupported, 1, "Could not get Raidport supported dictionaries",
         "Could not get Raidport supported dictionaries in CDictionarySingleton::Invoke", 1, nullptr},
        {"miniport supported", Kind::MiniportSupported, 1, "Could not get Miniport supported dictionaries",
         "Could not get Miniport supported dictionaries in CDictionarySingleton::Invoke", 2, nullptr},
        {"raid controller", Kind::RaidFields, 1, "Could not get raidport dictionary fields for controller",
         "Could not get raidport dictionary fields for controller in CDictionarySingleton::Invoke", 3,
         nullptr},
        {"miniport controller", Kind::MiniportFields, 1, "Could not get miniport dictionary fields",
         "Could not get miniport dictionary fields for controller in CDictionarySingleton::Invoke", 4,
         nullptr},
        {"raid end devices", Kind::RaidFields, 2, "Could not get raidport dictionary fields for enddevices",
         "Could not get raidport dictionary fields for enddevices in CDictionarySingleton::Invoke", 5,
         nullptr},
        {"miniport end devices", Kind::MiniportFields, 2,
         "Could not get miniport dictionary fields for enddevices",
         "Could not get miniport dictionary fields for enddevices in CDictionarySingleton::Invoke", 6,
         nullptr},
        {"raid ports", Kind::RaidFields, 3, "Could not get raidport dictionary fields for ports",
         "Could not get raidport dictionary fields for ports in CDictionarySingleton::Invoke", 7,
         [](Sim::ControllerDictionaries& published) {
             // Without a port dictionary the third RAID fields request is the one for phys, which
             // the raid phys case relies on. Publishing one puts the ports request in third place,
             // seventh overall.
             Sim::SimDictionary ports;
             ports.id = Sim::DictionaryWire::PORT;
             ports.AddField(Sim::DictionaryWire::Port(0), Sim::DictionaryWire::U32);
             published.raidPort.dictionaries.push_back(ports);
         }},
        {"miniport ports", Kind::MiniportFields, 3, "Could not get miniport dictionary fields for ports",
         "Could not get miniport dictionary fields for ports in CDictionarySingleton::Invoke", 7, nullptr},
        {"raid phys", Kind::RaidFields, 3, "Could not get raidport dictionary fields for phys",
         "Could not get raidport dictionary fields for phys in CDictionarySingleton::Invoke", 8, nullptr},
        {"miniport phys", Kind::MiniportFields, 4, "Could not get miniport dictionary fields for phys",
         "Could not get miniport dictionary fields for phys in CDictionarySingleton::Invoke", 9, nullptr},
    };
    for (const FillingFailure& c : cases) {
        SCOPED_TRACE(c.name);
        CDictionarySingleton::Finalize();
        // A prepared change is made to the simulated controller itself and would carry over: an
        // extra port dictionary would shift the call numbers and counts of later cases. The copy
        // is put back at the end of the pass.
        Sim::ControllerDictionaries saved = dictionaries(first_);
        if (c.prepare) {
            c.prepare(dictionaries(first_));
        }
        machine_.ClearFaults();
        // Call numbers count from the machine's start.
        std::size_t before = machine_.Log().size();
        // With four RaidFields requests already counted and a call of 2, the fault is set for
        // number 6, the second one of this case.
        machine_.InjectFault(Sim::Faults::Win32Error(
            c.kind, ERROR_GEN_FAILURE, static_cast<unsigned>(machine_.CountOf(c.kind)) + c.call));
        CDictionaryBuffer buffer(firstHandle_);
        buffer.SetRaidOnly(false);
        Error error;
        Error returned = buffer.Fill(error);
        EXPECT_EQ(error.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
        EXPECT_EQ(returned.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
        // The request's own failure stays in front of the filling's texts.
        EXPECT_EQ(error.GetWin32Error(), static_cast<DWORD>(ERROR_GEN_FAILURE));
        std::string message = error.ErrorMessageText();
        EXPECT_EQ(message.substr(message.size() - std::string(c.message).size()), c.message) << message;
        EXPECT_NE(error.DebugInformationText().find(c.debug), std::string::npos)
            << error.DebugInformationText();
        EXPECT_EQ(machine_.Log().size() - before, c.requestsSent);
        EXPECT_FALSE(CDictionarySingleton::IsFilled());
        dictionaries(first_) = saved;
    }
}

TEST_F(DictionaryModelTest, AFailedSupportedRequestIsNotKept) {
    machine_.InjectFault(Sim::Faults::Win32Error(Kind::RaidSupported, ERROR_GEN_FAILURE, 1));
    Error error;
    // The test uses the singleton directly, with no buffer to take the lock for it. Holding the
    // lock across Invoke and the lookup keeps a Finalize on another thread from coming between
    // them.
    std::lock_guard<std::recursive_mutex> guard(CDictionarySingleton::CacheLock());
    CDictionarySingleton::GetInstance()->Invoke(error, firstHandle_, true);
    EXPECT_EQ(error.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
    EXPECT_EQ(CDictionarySingleton::GetInstance()->GetSupportedDictionaries(true), nullptr);
}

TEST_F(DictionaryModelTest, AFailedFieldsRequestLeavesTheCacheToBeFilledAgain) {
    // The end-device fields request of the first controller fails.
    machine_.InjectFault(Sim::Faults::Win32Error(Kind::RaidFields, ERROR_GEN_FAILURE, 2));
    CDictionaryBuffer first(firstHandle_);
    Error error;
    first.Fill(error);
    EXPECT_EQ(error.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
    EXPECT_FALSE(CDictionarySingleton::IsFilled());
    // Fill stops at the cache's failure, before its own values request, so the buffer stays empty.
    EXPECT_EQ(machine_.CountOf(Kind::RaidValues), 0u);
    EXPECT_TRUE(first.RaidPort().values.Empty());

    // The next population fills the cache from its own device, supported dictionaries first.
    machine_.ClearLog();
    // The first attempt had read the supported dictionaries and the controller's fields before it
    // failed. Neither is reused: the whole sequence runs again, this time against the second
    // controller.
    CDictionaryBuffer second(secondHandle_);
    Error again;
    second.Fill(again);
    ASSERT_TRUE(Error::IsSuccessful(again)) << again.ErrorMessageText();
    std::vector<std::string> expected = RAID_ONLY_FILLING;
    expected.push_back(Kind::RaidValues);
    EXPECT_EQ(kinds(), expected);
    EXPECT_EQ(pathsOf(Kind::RaidSupported), std::vector<std::string>{second_.path});
    EXPECT_TRUE(CDictionarySingleton::IsFilled());
}

TEST_F(DictionaryModelTest, AfterFinalisationTheCacheIsFilledAgain) {
    Error error;
    // The temporary buffer is gone at the end of this statement; the cache it filled is not.
    CDictionaryBuffer(firstHandle_).Fill(error);
    ASSERT_TRUE(CDictionarySingleton::IsFilled());
    CDictionarySingleton::Finalize();
    EXPECT_FALSE(CDictionarySingleton::IsFilled());
    {
        std::lock_guard<std::recursive_mutex> guard(CDictionarySingleton::CacheLock());
        EXPECT_EQ(CDictionarySingleton::GetInstance()->GetSupportedDictionaries(true), nullptr);
    }
    machine_.ClearLog();
    CDictionaryBuffer(secondHandle_).Fill(error);
    ASSERT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
    std::vector<std::string> expected = RAID_ONLY_FILLING;
    expected.push_back(Kind::RaidValues);
    EXPECT_EQ(kinds(), expected);
}

// A finalisation cannot free the cache's requests while a population fills or
// reads them: both hold the cache's lock across their driver requests.
TEST_F(DictionaryModelTest, FinalisationWaitsForAFillingInProgress) {
    // Two points at which a population must hold the lock: while it builds the cache, stopped at
    // the second fields request, and afterwards, when the cache is complete and the buffer
    // requests its values.
    const std::string held[] = {Kind::RaidFields, Kind::RaidValues};
    for (const std::string& kind : held) {
        SCOPED_TRACE(kind);
        CDictionarySingleton::Finalize();
        std::shared_ptr<Sim::Latch> latch = machine_.HoldRequests(kind, kind == Kind::RaidFields ? 2 : 0);
        Error error;
        std::thread population([&] {
            CDictionaryBuffer buffer(firstHandle_);
            buffer.Fill(error);
        });
        ASSERT_TRUE(latch->WaitUntilHeld());
        // Tried from the test's own thread, because a recursive mutex would let its owner lock it
        // again. A lock gained here has to be given back, or the finalisation thread would wait
        // for ever and its join with it.
        bool free = CDictionarySingleton::CacheLock().try_lock();
        if (free) {
            CDictionarySingleton::CacheLock().unlock();
        }
        EXPECT_FALSE(free);
        std::thread finalisation([] { CDictionarySingleton::Finalize(); });
        // The latch has to open before the joins: the population cannot end while its request is
        // held, and the finalisation cannot get the lock until the population gives it up.
        latch->Release();
        population.join();
        finalisation.join();
        EXPECT_TRUE(Error::IsSuccessful(error)) << error.ErrorMessageText();
        // Finalize ran last, so the cache is empty although the filling succeeded.
        EXPECT_FALSE(CDictionarySingleton::IsFilled());
        machine_.ClearFaults();
    }
}

} // namespace

// The library's life cycle under load: threads opening, querying and closing
// sessions while another finalises and initialises the library in turn, and
// data sources built, loaded, updated, closed and refreshed on two threads at
// once. A fixed number of rounds; AXO_STRESS_ROUNDS sets more for a long run.
#include "facade/AxoDataSource.h"

#include "api/KraControllerInfo.h"
#include "api/KraControllerQueries.h"
#include "api/KraLibrary.h"
#include "api/SessionTable.h"
#include "errors/KraError.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

int roundsToRun() {
    const char* text = std::getenv("AXO_STRESS_ROUNDS");
    int rounds = text == nullptr ? 0 : std::atoi(text);
    return rounds > 0 ? rounds : 12;
}

std::uint32_t statusOf(_KRA_Error record) {
    CleanupKraError(&record);
    return record.errorType == 0 ? 0u : record.status;
}

class LifeCycleStressTest : public testing::Test {
protected:
    LifeCycleStressTest() : scoped(machine) {
        Sim::Presets::BuildMixedServer(machine);
        // Nothing here reads the request log.
        machine.KeepLog(false);
    }

    Sim::SimMachine machine;
    Sim::ScopedMachine scoped;
};

// Opens a session, lists and reads the controllers, closes it. Any step may
// fail while another thread finalises; none may crash or leave a slot taken.
void sessionRounds(int rounds, std::atomic<int>& opened) {
    for (int round = 0; round < rounds; ++round) {
        DWORD session = 0;
        if (statusOf(KraSessionOpen(&session)) != 0) {
            continue;
        }
        ++opened;
        DWORD handles[16] = {};
        DWORD count = 16;
        if (statusOf(KraGetControllerHandles(session, handles, &count)) == 0) {
            for (DWORD index = 0; index < count && index < 16; ++index) {
                _KRA_ControllerInfo info{};
                statusOf(KraGetControllerInfo(session, handles[index], &info));
            }
        }
        statusOf(KraSessionClose(session));
    }
}

void dataSourceRounds(int rounds, AxoData::AxoDataSource& shared, std::atomic<int>& loaded) {
    for (int round = 0; round < rounds; ++round) {
        AxoData::AxoDataSource own;
        std::map<std::int32_t, AxoData::Object> result;
        if (own.Load(result)) {
            ++loaded;
        }
        shared.Update(result);
        if (round % 3 == 2) {
            own.Close();
            own.Refresh();
        }
    }
}

TEST_F(LifeCycleStressTest, SessionsDataSourcesAndInitialisationCyclesRunTogether) {
    const int rounds = roundsToRun();
    ASSERT_EQ(statusOf(KraInitialize()), 0u);
    AxoData::AxoDataSource shared;
    std::atomic<int> opened{0};
    std::atomic<int> loaded{0};

    std::vector<std::thread> threads;
    for (int thread = 0; thread < 3; ++thread) {
        threads.emplace_back(sessionRounds, rounds, std::ref(opened));
    }
    threads.emplace_back([rounds] {
        for (int round = 0; round < rounds; ++round) {
            statusOf(KraFinalize());
            statusOf(KraInitialize());
        }
    });
    threads.emplace_back([rounds] {
        for (int round = 0; round < rounds * 4; ++round) {
            statusOf(KraInitialize());
        }
    });
    for (int thread = 0; thread < 2; ++thread) {
        threads.emplace_back(dataSourceRounds, rounds, std::ref(shared), std::ref(loaded));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    EXPECT_GT(opened.load() + loaded.load(), 0);
    EXPECT_EQ(SessionTable::Instance().DetachedSessions(), 0u);
    for (const SessionTable::SlotState& slot : SessionTable::Instance().Slots()) {
        EXPECT_EQ(slot, (SessionTable::SlotState{false, 0, 0, 0, 0}));
    }
    // The library still works after the storm.
    ASSERT_EQ(statusOf(KraInitialize()), 0u);
    DWORD session = 0;
    ASSERT_EQ(statusOf(KraSessionOpen(&session)), 0u);
    EXPECT_EQ(statusOf(KraSessionClose(session)), 0u);
}

// Two callers that both see "not initialised" clear the table once: a session
// opened after the first initialisation survives the second.
TEST_F(LifeCycleStressTest, ConcurrentInitialisationsKeepTheSessionsOpenedBetweenThem) {
    for (int round = 0; round < roundsToRun(); ++round) {
        statusOf(KraFinalize());
        std::atomic<bool> go{false};
        std::vector<std::thread> initialisers;
        for (int thread = 0; thread < 4; ++thread) {
            initialisers.emplace_back([&go] {
                while (!go.load()) {
                    std::this_thread::yield();
                }
                statusOf(KraInitialize());
            });
        }
        DWORD session = 0;
        go.store(true);
        // Whenever this open succeeds, the session stays until it is closed.
        while (statusOf(KraSessionOpen(&session)) != 0) {
            std::this_thread::yield();
        }
        for (std::thread& thread : initialisers) {
            thread.join();
        }
        DWORD handles[16] = {};
        DWORD count = 16;
        EXPECT_EQ(statusOf(KraGetControllerHandles(session, handles, &count)), 0u) << "round " << round;
        EXPECT_EQ(statusOf(KraSessionClose(session)), 0u);
    }
}

} // namespace

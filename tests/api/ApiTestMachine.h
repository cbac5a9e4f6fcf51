// A simulated machine for the C API's tests: the library is initialised on it,
// and results are read as plain values (the record's texts are released).
#pragma once

#include "api/KraControllerQueries.h"
#include "api/KraLibrary.h"
#include "api/KraPhyQueries.h"
#include "api/KraPortQueries.h"
#include "api/KraRaidQueries.h"
#include "api/SessionTable.h"
#include "platform/Clock.h"
#include "platform/ProcessState.h"
#include "platform/TextConversion.h"
#include "sim/Faults.h"
#include "sim/MiniportDriver.h"
#include "sim/Presets.h"
#include "sim/RaidConfigDriver.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// What a C API call returned.
struct KraResult {
    std::uint32_t status = 0;
    std::uint32_t errorType = 0;
    std::uint32_t errorCode = 0;
    std::string message;
    std::string debug;

    bool Succeeded() const { return errorType == 0 && status == 0; }
};

inline std::string narrowText(const WCHAR* text) {
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) {
        narrow.push_back(static_cast<char>(*text));
    }
    return narrow;
}

// Takes the record's values and releases its texts.
inline KraResult Take(_KRA_Error record) {
    KraResult result{record.status, record.errorType, record.errorCode, narrowText(record.errorMessage),
                     narrowText(record.debugInformation)};
    CleanupKraError(&record);
    return result;
}

namespace ApiTestSupport {

// The record's status, type, code and message, its texts released.
struct Outcome {
    std::uint32_t status = 0;
    std::uint32_t errorType = 0;
    std::uint32_t errorCode = 0;
    std::string message;
};

inline std::string narrow(const WCHAR* text) {
    return narrowText(text);
}

inline Outcome Take(_KRA_Error error) {
    KraResult result = ::Take(error);
    return Outcome{result.status, result.errorType, result.errorCode, result.message};
}

} // namespace ApiTestSupport

#define EXPECT_KRA_OK(call)                                                                                  \
    do {                                                                                                     \
        ApiTestSupport::Outcome outcome_ = ApiTestSupport::Take(call);                                       \
        EXPECT_EQ(outcome_.errorType, 0u) << std::hex << outcome_.errorCode << " " << outcome_.message;      \
    } while (0)

class ApiTest : public testing::Test {
protected:
    ApiTest() : scoped_(machine_) {}

    void SetUp() override { ASSERT_TRUE(Take(KraInitialize()).Succeeded()); }

    // Starts again from the process state at load (an empty device table, no
    // handles), on the test's virtual clock, initialised.
    static void restart() {
        Platform::ResetProcessState();
        Platform::InstallClock(&TestSupport::Clock());
        EXPECT_KRA_OK(KraInitialize());
    }

    DWORD openSession() {
        DWORD id = open();
        EXPECT_NE(id, 0u);
        return id;
    }

    // A complete handle list of the query.
    template <typename Query> std::vector<DWORD> handlesOf(Query query, DWORD session) {
        std::vector<DWORD> list(512);
        DWORD count = static_cast<DWORD>(list.size());
        EXPECT_KRA_OK(query(session, list.data(), &count));
        list.resize(count);
        return list;
    }

    // Opens a session and expects success.
    DWORD open() {
        DWORD id = 0;
        KraResult result = Take(KraSessionOpen(&id));
        EXPECT_TRUE(result.Succeeded())
            << std::hex << result.errorCode << " " << result.message << " / " << result.debug;
        return id;
    }

    using ListFunction = _KRA_Error (*)(DWORD, DWORD*, DWORD*);
    // The complete list of a handle query, which must succeed.
    static std::vector<DWORD> handles(ListFunction list, DWORD sessionId) {
        std::vector<DWORD> buffer(270);
        DWORD count = static_cast<DWORD>(buffer.size());
        KraResult result = Take(list(sessionId, buffer.data(), &count));
        EXPECT_TRUE(result.Succeeded()) << std::hex << result.errorCode << " " << result.message;
        buffer.resize(result.Succeeded() ? count : 0);
        return buffer;
    }

    static std::array<SessionTable::SlotState, SessionTable::SLOT_COUNT> slots() {
        return SessionTable::Instance().Slots();
    }

    void expectNoViolations() const { EXPECT_EQ(machine_.Violations(), std::vector<std::string>{}); }

    Sim::SimMachine machine_;
    Sim::ScopedMachine scoped_;
};

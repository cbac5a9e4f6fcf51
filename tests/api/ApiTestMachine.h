// A simulated machine for the C API's tests: the library initialised, sessions
// opened through the C API, and helpers that read handle lists and records.
#pragma once

#include "api/KraLibrary.h"
#include "errors/KraError.h"
#include "platform/Clock.h"
#include "platform/ProcessState.h"
#include "support/TestEnvironment.h"
#include "sim/Presets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ApiTestSupport {

// The record's status and code, its texts released.
struct Outcome {
    std::uint32_t status = 0;
    std::uint32_t errorType = 0;
    std::uint32_t errorCode = 0;
    std::string message;
};

inline std::string narrow(const WCHAR* text) {
    std::string result;
    for (; text != nullptr && *text != 0; ++text) {
        result.push_back(static_cast<char>(*text));
    }
    return result;
}

inline Outcome Take(_KRA_Error error) {
    Outcome outcome{error.status, error.errorType, error.errorCode, narrow(error.errorMessage)};
    CleanupKraError(&error);
    return outcome;
}

} // namespace ApiTestSupport

#define EXPECT_KRA_OK(call)                                                                                            \
    do {                                                                                                               \
        ApiTestSupport::Outcome outcome_ = ApiTestSupport::Take(call);                                                 \
        EXPECT_EQ(outcome_.errorType, 0u) << std::hex << outcome_.errorCode << " " << outcome_.message;               \
    } while (0)

class ApiTest : public testing::Test {
protected:
    ApiTest() : scoped_(machine_) {}

    void SetUp() override { EXPECT_KRA_OK(KraInitialize()); }

    // Starts again from the process state at load (an empty device table, no
    // handles), on the test's virtual clock, initialised.
    static void restart() {
        Platform::ResetProcessState();
        Platform::InstallClock(&TestSupport::Clock());
        EXPECT_KRA_OK(KraInitialize());
    }

    DWORD openSession() {
        DWORD id = 0;
        EXPECT_KRA_OK(KraSessionOpen(&id));
        EXPECT_NE(id, 0u);
        return id;
    }

    // A complete handle list of the query.
    template <typename Query> std::vector<DWORD> handlesOf(Query query, DWORD session) {
        std::vector<DWORD> handles(512);
        DWORD count = static_cast<DWORD>(handles.size());
        EXPECT_KRA_OK(query(session, handles.data(), &count));
        handles.resize(count);
        return handles;
    }

    void expectNoViolations() const { EXPECT_EQ(machine_.Violations(), std::vector<std::string>{}); }

    Sim::SimMachine machine_;
    Sim::ScopedMachine scoped_;
};

// The four actions without effect answer "not supported" with error type 0,
// whatever their arguments, also before the library is initialised.
#include "ApiTestMachine.h"

#include "api/actions/ActionStubs.h"

#include <functional>

namespace {

// Status 14 is the only field set. Since both texts and the code string are null, the record holds
// nothing to release and is read without Take.
void expectNotSupported(const _KRA_Error& record) {
    EXPECT_EQ(record.status, 14u);
    EXPECT_EQ(record.errorType, 0u);
    EXPECT_EQ(record.errorCode, 0u);
    EXPECT_EQ(record.reserved, 0u);
    EXPECT_EQ(record.errorCodeString, nullptr);
    EXPECT_EQ(record.errorCodeStringSize, 0u);
    EXPECT_EQ(record.errorMessage, nullptr);
    EXPECT_EQ(record.errorMessageSize, 0u);
    EXPECT_EQ(record.debugInformation, nullptr);
    EXPECT_EQ(record.debugInformationSize, 0u);
}

const std::vector<std::pair<const char*, std::function<_KRA_Error()>>>& stubs() {
    // The buffer is static because the lambdas capture nothing and run after this function has
    // returned.
    static std::uint8_t buffer[16];
    // The arguments mix ordinary values with a null buffer of size 0xFFFFFFFF and the controller
    // number 0xBAD0, so a stub that looked at them would be likely to answer differently.
    static const std::vector<std::pair<const char*, std::function<_KRA_Error()>>> calls = {
        {"KraSetVolCacheSize",
         [] {
             return KraSetVolCacheSize(_ZUL_VolCacheSize{7, 512});
         }},
        {"KraPassthroughCommand",
         [] { return KraPassthroughCommand(7, buffer, nullptr, sizeof buffer, ZulDataDirectionIn); }},
        {"KraReadStorageArea", [] { return KraReadStorageArea(0, ZulStorageAreaNone, nullptr, 0xFFFFFFFF); }},
        {"KraWriteStorageArea", [] { return KraWriteStorageArea(0xBAD0, ZulStorageAreaNone, buffer, 1); }},
    };
    return calls;
}

TEST(ActionStubs, AnswerNotSupportedBeforeAndAfterInitialisationAndSendNothing) {
    Sim::SimMachine machine;
    Sim::ScopedMachine scoped(machine);
    Sim::Presets::BuildMixedServer(machine);
    for (const auto& [name, call] : stubs()) {
        SCOPED_TRACE(name);
        expectNotSupported(call());
    }
    ASSERT_TRUE(Take(KraInitialize()).Succeeded());
    for (const auto& [name, call] : stubs()) {
        SCOPED_TRACE(name);
        expectNotSupported(call());
    }
    // The log is not cleared in between, so it being empty covers KraInitialize as well as both
    // rounds of calls.
    EXPECT_TRUE(machine.Log().empty());
}

} // namespace

// The libFuzzer entry of one target; AXO_FUZZ_SCENARIO names its scenario.
#include "FuzzRun.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::Scenario* scenario = Fuzz::FindScenario(AXO_FUZZ_SCENARIO);
    if (scenario == nullptr) {
        std::fprintf(stderr, "no fuzz scenario named %s\n", AXO_FUZZ_SCENARIO);
        std::abort();
    }
    Fuzz::RunInput(*scenario, data, size);
    return 0;
}

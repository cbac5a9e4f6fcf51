#include "TestEnvironment.h"

#include "platform/Clock.h"
#include "platform/ProcessState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {
namespace {

std::unique_ptr<Sim::VirtualClock> currentClock;

class ProcessStateListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override {
        Platform::ResetProcessState();
        currentClock = std::make_unique<Sim::VirtualClock>();
        // Passes a raw pointer; currentClock keeps ownership.
        Platform::InstallClock(currentClock.get());
    }

    void OnTestEnd(const testing::TestInfo&) override {
        // Reset comes before the clock is destroyed, so the platform never works with a dangling
        // clock pointer.
        Platform::ResetProcessState();
        currentClock.reset();
    }
};

} // namespace

Sim::VirtualClock& Clock() {
    return *currentClock;
}

} // namespace TestSupport

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    // The listener list takes ownership.
    testing::UnitTest::GetInstance()->listeners().Append(new TestSupport::ProcessStateListener);
    return RUN_ALL_TESTS();
}

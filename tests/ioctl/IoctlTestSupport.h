// Shared set-up of the request tests: the SATA workstation machine with its
// controller entered in the device table, and helpers to read what was sent.
#pragma once

#include "errors/CConsolidatedError.h"
#include "locator/DeviceLocatorTable.h"
#include "platform/ByteOrder.h"
#include "platform/DeviceIoEntryPoints.h"
#include "platform/Sync.h"
#include "platform/ThreadState.h"
#include "sim/Faults.h"
#include "sim/MiniportDriver.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"
#include "support/RecordlessWorkstation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace IoctlTest {

// Reads four little-endian bytes without a range check; the caller must make sure that offset + 4
// lies within the vector.
inline std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return Platform::ReadLe32(bytes.data() + offset);
}

// As U32, but for two bytes, so offset + 2 must lie within the vector.
inline std::uint16_t U16(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return Platform::ReadLe16(bytes.data() + offset);
}

// Keeps exactly the given number of characters, zero bytes included, so an expected value must
// include any padding.
inline std::string Text(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(bytes.data() + offset), size);
}

// Type, code and message of an error, in one assertion.
inline void ExpectError(const CConsolidatedError& error, DWORD type, DWORD code,
                        const std::string& message = "") {
    EXPECT_EQ(static_cast<DWORD>(error.GetErrorType()), type);
    EXPECT_EQ(static_cast<DWORD>(error.GetErrorCode()), code) << std::hex << error.GetErrorCode();
    EXPECT_EQ(error.ErrorMessageText(), message);
}

inline void ExpectSuccess(const CConsolidatedError& error) {
    EXPECT_TRUE(CConsolidatedError::IsSuccessful(error))
        << std::hex << error.GetErrorCode() << " " << error.ErrorMessageText() << " / "
        << error.DebugInformationText();
}

// The workstation's controller without RAID disk records: the tests add the records they read.
class SataMachineTest : public testing::Test {
protected:
    SataMachineTest() : scoped_(machine_), preset_(TestSupport::BuildRecordlessWorkstation(machine_)) {
        path_ = preset_.controller.path;
        device_ =
            createFileAPtr(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        event_ = Platform::CreateEventA(nullptr, FALSE, TRUE, "RaidPort0_RO");
        entry_ = DeviceLocator::AppendEntry(DEVICE_KIND_SATA_RAID, device_, event_, path_.c_str());
    }

    ~SataMachineTest() override {
        // The destructor's body runs before the members are destroyed, so the simulated machine is
        // still there when the handle is closed.
        if (device_ != INVALID_HANDLE_VALUE) {
            closeHandlePtr(device_);
        }
    }

    // Returns the live model, so a test can read what a request changed in it.
    Sim::SimController& Model() { return *preset_.controller.model; }

    // The input of the only request of the kind.
    std::vector<std::uint8_t> SentInput(const std::string& kind) {
        auto sent = machine_.LogOf(kind);
        // A wrong count is recorded without stopping the test, hence the empty vector when nothing
        // was sent.
        EXPECT_EQ(sent.size(), 1u) << kind;
        return sent.empty() ? std::vector<std::uint8_t>() : sent.back().input;
    }

    void ExpectNoViolations() {
        auto violations = machine_.Violations();
        EXPECT_TRUE(violations.empty()) << (violations.empty() ? "" : violations.front());
    }

    Sim::SimMachine machine_;
    Sim::ScopedMachine scoped_;
    Sim::Presets::SataWorkstation preset_;
    std::string path_;
    HANDLE device_ = INVALID_HANDLE_VALUE;
    HANDLE event_ = nullptr;
    DeviceLocatorEntry* entry_ = nullptr;
};

} // namespace IoctlTest

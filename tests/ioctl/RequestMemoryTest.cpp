// Request buffers: every one is cleared before it is given back, and a failed
// allocation is reported with texts that name the worker and the size.
#include "IoctlTestSupport.h"

#include "ioctl/CIoctlMpCapabilities.h"
#include "ioctl/CIoctlMpIdentify.h"
#include "ioctl/CIoctlMpPci.h"
#include "ioctl/CIoctlMpPortDeviceMap.h"
#include "ioctl/CIoctlMpUnlock.h"
#include "ioctl/CIoctlNvmeLinkCapabilities.h"
#include "ioctl/CIoctlRaidGetVersion.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace {

using namespace IoctlTest;
namespace Presets = Sim::Presets;

// Buffers handed out, with their sizes; what was given back and whether it was clear.
struct Ledger {
    // Taken by both memory hooks for their whole run, so that a count and its map entry change
    // together.
    std::mutex lock;
    std::map<void*, std::size_t> live;
    // Counts attempts, including those made to fail, so the numbering that failFrom relies on has
    // no gaps.
    std::size_t allocations = 0;
    std::size_t releases = 0;
    std::size_t releasedUncleared = 0;
    // Releases of an address that is not in the map, which includes a second release of the same
    // buffer.
    std::size_t releasedUnknown = 0;
    // Allocations from this number on (1-based) fail; 0: none fails.
    std::size_t failFrom = 0;
};

// The hooks are plain functions without a context argument, so they reach their bookkeeping
// through this one shared instance. It outlives a single test and has to be reset for each.
Ledger& ledger() {
    static Ledger instance;
    return instance;
}

// Once failing starts it goes on until failFrom changes: with failFrom 2 the first attempt is
// served, the second and all later ones return null. A failed attempt is counted but gets no map
// entry.
void* ledgerAllocate(std::size_t size) {
    Ledger& book = ledger();
    std::lock_guard<std::mutex> guard(book.lock);
    ++book.allocations;
    if (book.failFrom != 0 && book.allocations >= book.failFrom) {
        return nullptr;
    }
    void* buffer = std::malloc(size);
    book.live[buffer] = size;
    return buffer;
}

// Checks the contents while the buffer still exists, and counts a buffer once however many bytes
// are left in it. An unknown address has no recorded size, so its bytes are not read.
void ledgerRelease(void* buffer) {
    Ledger& book = ledger();
    std::lock_guard<std::mutex> guard(book.lock);
    ++book.releases;
    auto found = book.live.find(buffer);
    if (found == book.live.end()) {
        ++book.releasedUnknown;
    } else {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        for (std::size_t index = 0; index < found->second; ++index) {
            if (bytes[index] != 0) {
                ++book.releasedUncleared;
                break;
            }
        }
        book.live.erase(found);
    }
    std::free(buffer);
}

class RequestMemoryTest : public SataMachineTest {
protected:
    // Resets the shared ledger before the hooks are installed, so a test starts at allocation 1
    // with failures switched off.
    RequestMemoryTest() {
        Ledger& book = ledger();
        book.live.clear();
        book.allocations = book.releases = book.releasedUncleared = book.releasedUnknown = book.failFrom = 0;
        SetRequestBufferMemory({&ledgerAllocate, &ledgerRelease});
    }
    // The process-state reset after the test restores the standard pair.
};

struct RequestCase {
    const char* name;
    // Takes the device handle as an argument because the table is built once, while the handle
    // belongs to the fixture of the running test.
    std::function<std::unique_ptr<CIoctl>(HANDLE)> make;
};

const std::vector<RequestCase>& requestCases() {
    static const std::vector<RequestCase> cases = {
        {"CIoctlMpGetAhciInfo", [](HANDLE d) { return std::make_unique<CIoctlMpGetAhciInfo>(d); }},
        {"CIoctlMpSpeed", [](HANDLE d) { return std::make_unique<CIoctlMpSpeed>(d, 1); }},
        {"CIoctlMpGetPortCapabilities",
         [](HANDLE d) { return std::make_unique<CIoctlMpGetPortCapabilities>(d, 1); }},
        {"CIoctlMpIdentify", [](HANDLE d) { return std::make_unique<CIoctlMpIdentify>(d, 1u << 16); }},
        {"CIoctlMpDiskUnlock",
         [](HANDLE d) {
             auto unlock = std::make_unique<CIoctlMpDiskUnlock>(d, 0, 4u << 16);
             unlock->ValueToSet(Presets::LOCKED_DISK_USER_PASSWORD,
                                std::char_traits<char>::length(Presets::LOCKED_DISK_USER_PASSWORD));
             return unlock;
         }},
        {"CIoctlMpReadPci", [](HANDLE d) { return std::make_unique<CIoctlMpReadPci>(d, 2); }},
        {"CIoctlMpGetPortDeviceMap",
         [](HANDLE d) { return std::make_unique<CIoctlMpGetPortDeviceMap>(d, 1); }},
        {"CIoctlRaidGetVersion", [](HANDLE d) { return std::make_unique<CIoctlRaidGetVersion>(d, 2); }},
        {"GetNVMeLinkCapabilities", [](HANDLE d) { return std::make_unique<GetNVMeLinkCapabilities>(d, 0); }},
    };
    return cases;
}

// Gives buffers back in three ways: through Reset, through the two separate free calls, and
// through the destructor. The unlock request succeeds again after Reset without a new ValueToSet,
// so Reset keeps its password.
TEST_F(RequestMemoryTest, EveryBufferIsClearedBeforeItIsGivenBack) {
    for (const RequestCase& sent : requestCases()) {
        SCOPED_TRACE(sent.name);
        auto request = sent.make(entry_);
        ExpectSuccess(request->Invoke());
        ExpectSuccess(request->Verify());
        // Reset gives both buffers back; the second send builds them anew.
        ExpectSuccess(request->Reset());
        ExpectSuccess(request->Invoke());
        ExpectSuccess(request->FreeInputBuffer());
        ExpectSuccess(request->FreeOutputBuffer());
        ExpectSuccess(request->Invoke());
        // This is the smart pointer's reset, not the request's Reset: it destroys the object and
        // with it the third pair of buffers.
        request.reset();
    }
    Ledger& book = ledger();
    // Per request: input and output three times; the unlock request's password once more.
    EXPECT_EQ(book.allocations, requestCases().size() * 6 + 1);
    EXPECT_EQ(book.releases, book.allocations);
    EXPECT_TRUE(book.live.empty());
    EXPECT_EQ(book.releasedUncleared, 0u);
    EXPECT_EQ(book.releasedUnknown, 0u);
    ExpectNoViolations();
}

// Four buffers in total: two passwords, one input and one output. The first password comes back
// when the second replaces it, the rest when the scope ends.
TEST_F(RequestMemoryTest, ReplacedPasswordIsClearedBeforeItIsGivenBack) {
    {
        CIoctlMpDiskUnlock unlock(entry_, 0, 4u << 16);
        unlock.ValueToSet("first password", 14);
        unlock.ValueToSet(Presets::LOCKED_DISK_USER_PASSWORD,
                          std::char_traits<char>::length(Presets::LOCKED_DISK_USER_PASSWORD));
        ExpectSuccess(unlock.Invoke());
        // The unlock succeeds with the preset password, so the request sent the replacement and
        // not the first text.
        EXPECT_EQ(unlock.GetUnlockStatus(), static_cast<DWORD>(Sim::UNLOCK_DONE));
    }
    Ledger& book = ledger();
    EXPECT_EQ(book.allocations, 4u);
    EXPECT_EQ(book.releases, 4u);
    EXPECT_EQ(book.releasedUncleared, 0u);
}

TEST_F(RequestMemoryTest, FailedAllocationNamesTheWorkerAndTheSize) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<CIoctl>(HANDLE)> make;
        std::size_t failFrom; // counted from the request's first buffer
        const char* debug;
    } cases[] = {
        {"capabilities input", [](HANDLE d) { return std::make_unique<CIoctlMpGetAhciInfo>(d); }, 1,
         "malloc returned null in CIoctlMpGetSetCapabilities::_realFormatInputBuffer\nInBufferSize = 72"},
        {"identify input", [](HANDLE d) { return std::make_unique<CIoctlMpIdentify>(d, 0); }, 1,
         "malloc returned null in CIoctlMpIdentify::_realFormatInputBuffer\nInBufferSize = 540"},
        {"unlock input",
         [](HANDLE d) {
             auto unlock = std::make_unique<CIoctlMpDiskUnlock>(d, 0, 0);
             unlock->ValueToSet("x", 1);
             return unlock;
         },
         2, "malloc returned null in CIoctlMpDiskUnlock::_realFormatInputBuffer\nInBufferSize = 68"},
        {"PCI input", [](HANDLE d) { return std::make_unique<CIoctlMpReadPci>(d, 0); }, 1,
         "malloc returned null in CIoctlMpReadPci::_realFormatInputBuffer\nInBufferSize = 36"},
        {"port map input", [](HANDLE d) { return std::make_unique<CIoctlMpGetPortDeviceMap>(d, 0); }, 1,
         "malloc returned null in CIoctlMpGetPortDeviceMap::_realFormatInputBuffer\nInBufferSize = 32"},
        {"version input", [](HANDLE d) { return std::make_unique<CIoctlRaidGetVersion>(d, 2); }, 1,
         "malloc returned null in CIoctlRaidGetVersion::_realFormatInputBuffer\nInBufferSize = 74"},
        {"link capabilities input", [](HANDLE d) { return std::make_unique<GetNVMeLinkCapabilities>(d, 0); },
         1, "malloc returned null in CIoctl::_realFormatInputBuffer\nInBufferSize = 32"},
    };
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.name);
        Ledger& book = ledger();
        {
            std::lock_guard<std::mutex> guard(book.lock);
            book.failFrom = 0;
        }
        std::size_t before = book.allocations;
        auto request = failing.make(entry_);
        {
            std::lock_guard<std::mutex> guard(book.lock);
            book.failFrom = before + failing.failFrom;
        }
        CConsolidatedError error = request->Invoke();
        ExpectError(error, 1, 0x20000001);
        EXPECT_EQ(error.GetWin32Error(), 14u);
        EXPECT_EQ(error.DebugInformationText(),
                  std::string(failing.debug) +
                      "\nreal_FormatInputBuffer() returned an error in CIoctl::_realInvoke");
        EXPECT_EQ(request->GetInBuffer(), nullptr);
    }
    EXPECT_EQ(machine_.Log().size(), 0u);
}

// Fails the output buffer twice, first inside Invoke and then through the public wrapper. The
// wrapper's text lacks the closing line, since _realInvoke is not involved there.
TEST_F(RequestMemoryTest, FailedOutputAllocationIsReportedByInvokeAndByItsWrapper) {
    CIoctlMpGetAhciInfo request(entry_);
    ledger().failFrom = 2; // the input is built, the output is not
    CConsolidatedError error = request.Invoke();
    ExpectError(error, 1, 0x20000001);
    EXPECT_EQ(error.GetWin32Error(), 14u);
    EXPECT_EQ(error.DebugInformationText(),
              "malloc returned null in CIoctl::_realAllocateOutputBuffer\nOutBufferSize = 72\n"
              "real_FormatAllocateOutputBuffer() returned an error in CIoctl::_realInvoke");
    EXPECT_EQ(request.GetOutBuffer(), nullptr);
    EXPECT_EQ(machine_.Log().size(), 0u);

    // Needs no new setting: failFrom is still 2, and every later attempt has a higher number.
    CConsolidatedError wrapped = request.AllocateOutputBuffer();
    ExpectError(wrapped, 1, 0x20000001);
    EXPECT_EQ(wrapped.DebugInformationText(),
              "malloc returned null in CIoctl::_realAllocateOutputBuffer\nOutBufferSize = 72");
}

TEST_F(RequestMemoryTest, PasswordThatCannotBeKeptIsThrownByValue) {
    CIoctlMpDiskUnlock unlock(entry_, 0, 0);
    // Set after the request is constructed, so the failure hits the buffer for the password copy.
    ledger().failFrom = 1;
    try {
        unlock.ValueToSet("x", 1);
        FAIL() << "no exception";
    } catch (const CConsolidatedError& error) {
        ExpectError(error, 1, 0x20000001);
        EXPECT_EQ(error.GetWin32Error(), 14u);
        EXPECT_EQ(error.DebugInformationText(), "Malloc returned null in CIoctlMpDiskUnlock::ValueToSet");
    }
    // Without a password nothing is sent.
    ledger().failFrom = 0;
    // Memory is available again, so this error comes from the missing password and not from an
    // allocation. The failed ValueToSet left nothing behind that could be sent.
    ExpectError(unlock.Invoke(), 4, 0xA0000006);
    EXPECT_EQ(machine_.Log().size(), 0u);
}

} // namespace

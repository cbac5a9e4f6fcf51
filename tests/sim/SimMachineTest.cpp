#include "sim/SimMachine.h"
#include "platform/DeviceProperties.h"
#include "platform/SetupDevices.h"
#include "platform/ThreadState.h"
#include "sim/ControllerDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Answers every request with its control code in the first four bytes.
class EchoHandler : public Sim::DriverHandler {
public:
    // The kind returned here is the name the tests pass to CountOf, InjectFault and HoldRequests,
    // and the prefix of the violation text. A code claimed by no handler, such as 0x9999, is
    // counted as "unknown".
    std::string Classify(const Sim::IoRequest& request) const override {
        return request.ioControlCode == 0x1234 ? "echo" : "";
    }
    Sim::IoReply Handle(const Sim::IoRequest& request) override {
        Sim::IoReply reply;
        // Checked before the copy, which writes four bytes regardless of the output size. A 2-byte
        // output ends here as a violation.
        if (request.outputSize < 4) {
            return Sim::Violation("output smaller than 4 bytes");
        }
        std::memcpy(request.output, &request.ioControlCode, 4);
        reply.bytesReturned = 4;
        return reply;
    }
};

// Serves the control codes 0x2000 (buffered) to 0x2003 (neither): fills the whole
// output with 0xEE after recording what it saw, and returns `returned` bytes.
class FillingHandler : public Sim::DriverHandler {
public:
    std::string Classify(const Sim::IoRequest& request) const override {
        // Clearing the two low bits, which hold the transfer method in a control code, maps 0x2000
        // to 0x2003 onto 0x2000, while 0x2004 stays outside.
        return (request.ioControlCode & ~3u) == 0x2000 ? "fill" : "";
    }
    Sim::IoReply Handle(const Sim::IoRequest& request) override {
        // Both input observations must come before the memset: with a shared buffer the fill
        // overwrites the input, and firstInputByte would read 0xEE.
        sawOneBuffer = request.input != nullptr && request.input == request.output;
        firstInputByte = request.input != nullptr ? request.input[0] : 0;
        // Fills outputSize bytes whatever `returned` says, so the caller's buffer shows how much
        // was copied back.
        std::memset(request.output, 0xEE, request.outputSize);
        Sim::IoReply reply;
        reply.bytesReturned = returned;
        return reply;
    }
    // Set by the test before each request; it may exceed the output size.
    DWORD returned = 0;
    bool sawOneBuffer = false;
    std::uint8_t firstInputByte = 0;
};

class SimMachineTest : public testing::Test {
protected:
    SimMachineTest() : scoped_(machine_) {
        auto device = std::make_shared<Sim::ControllerDevice>();
        device->AddHandler(std::make_shared<EchoHandler>());
        machine_.AddDevice(path_, device);
    }

    HANDLE open() {
        return Platform::CreateFile2(AXO_W("\\\\?\\Global\\GlobalRoot\\Device\\Sim0"), 0, 0, OPEN_EXISTING,
                                     nullptr);
    }

    // Sends a request without input and reports only success; the output bytes and the returned
    // count are dropped. outSize must not exceed 8, the size of the local buffer.
    BOOL send(HANDLE device, DWORD code, DWORD outSize = 8) {
        std::uint8_t output[8] = {};
        DWORD returned = 0;
        return Platform::DeviceIoControl(device, code, nullptr, 0, output, outSize, &returned, nullptr);
    }

    // Declared before scoped_, which is built from it, so the machine also outlives scoped_ on
    // destruction.
    Sim::SimMachine machine_;
    Sim::ScopedMachine scoped_;
    std::string path_ = "\\\\?\\Global\\GlobalRoot\\Device\\Sim0";
};

TEST_F(SimMachineTest, OpensByPathAndCountsHandles) {
    HANDLE device = open();
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(machine_.OpenHandles(path_), 1u);
    EXPECT_EQ(machine_.PathOfHandle(device), path_);
    EXPECT_TRUE(Platform::CloseDevice(device));
    EXPECT_EQ(machine_.OpenHandles(path_), 0u);
    EXPECT_EQ(machine_.PathOfHandle(device), "");
    EXPECT_EQ(machine_.OpenCount(path_), 1u);
    EXPECT_FALSE(Platform::CloseDevice(device));
    EXPECT_EQ(Platform::GetLastError(), ERROR_INVALID_HANDLE);
}

// A buffered request reaches the driver as one system buffer that starts with
// the input; only the bytes it returns reach the caller, capped to the output.
// The direct types hand the driver the caller's output, as the system does.
TEST_F(SimMachineTest, BufferedRequestsReturnOnlyTheBytesTheDriverReturns) {
    auto device = std::make_shared<Sim::ControllerDevice>();
    auto handler = std::make_shared<FillingHandler>();
    device->AddHandler(handler);
    machine_.AddDevice("\\\\.\\Fill", device);
    HANDLE handle = Platform::CreateFile2(AXO_W("\\\\.\\Fill"), 0, 0, OPEN_EXISTING, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    struct Case {
        DWORD code;
        DWORD returned;
        std::size_t filled; // caller's bytes that show the driver's 0xEE
        bool oneBuffer;
    };
    const Case cases[] = {
        {0x2000, 0, 0, true},  {0x2000, 3, 3, true},  {0x2000, 8, 8, true},  {0x2000, 20, 8, true},
        {0x2001, 0, 8, false}, {0x2002, 3, 8, false}, {0x2003, 0, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << c.returned);
        handler->returned = c.returned;
        std::uint8_t input[4] = {0x5A, 1, 2, 3};
        std::uint8_t output[8];
        std::memset(output, 0x11, sizeof output);
        DWORD returned = 0;
        ASSERT_TRUE(Platform::DeviceIoControl(handle, c.code, input, sizeof input, output, sizeof output,
                                              &returned, nullptr));
        EXPECT_EQ(returned, c.returned);
        EXPECT_EQ(handler->sawOneBuffer, c.oneBuffer);
        EXPECT_EQ(handler->firstInputByte, 0x5A);
        for (std::size_t i = 0; i < sizeof output; ++i) {
            EXPECT_EQ(output[i], i < c.filled ? 0xEE : 0x11) << i;
        }
        EXPECT_EQ(input[0], 0x5A); // the input is never written back
    }
    Platform::CloseDevice(handle);
}

TEST_F(SimMachineTest, UnknownPathAndFailingOpen) {
    EXPECT_EQ(Platform::CreateFile2(AXO_W("\\\\.\\Nothing"), 0, 0, OPEN_EXISTING, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(Platform::GetLastError(), ERROR_FILE_NOT_FOUND);
    machine_.FailOpen(path_, ERROR_ACCESS_DENIED);
    EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Platform::GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(SimMachineTest, LogsClassifiesAndReportsViolations) {
    HANDLE device = open();
    EXPECT_TRUE(send(device, 0x1234));
    EXPECT_FALSE(send(device, 0x1234, 2));
    EXPECT_FALSE(send(device, 0x9999));
    EXPECT_EQ(Platform::GetLastError(), ERROR_INVALID_FUNCTION);
    // Failed requests count too: one of these two echo calls was refused for its 2-byte output.
    EXPECT_EQ(machine_.CountOf("echo"), 2u);
    EXPECT_EQ(machine_.CountOf("unknown"), 1u);
    // One violation comes from the short output and the other from the unclaimed code, in call
    // order.
    ASSERT_EQ(machine_.Violations().size(), 2u);
    EXPECT_EQ(machine_.Violations()[0], "echo: output smaller than 4 bytes");
    Platform::CloseDevice(device);
}

TEST_F(SimMachineTest, FaultsApplyByKindAndCallNumber) {
    // Call numbers start at 1 and count within the kind. A fault carrying an error fails the call;
    // one with std::nullopt lets it succeed and edits the reply instead.
    machine_.InjectFault({"echo", 2, DWORD{ERROR_BUSY}, nullptr});
    machine_.InjectFault({"echo", 3, std::nullopt, [](std::uint8_t*, DWORD outSize, Sim::IoReply& reply) {
                              reply.bytesReturned = outSize + 1;
                          }});
    HANDLE device = open();
    EXPECT_TRUE(send(device, 0x1234));
    EXPECT_FALSE(send(device, 0x1234));
    EXPECT_EQ(Platform::GetLastError(), ERROR_BUSY);
    // Calls DeviceIoControl directly because send() hides the returned count. The fault turns the
    // 8-byte output size into a reported 9.
    std::uint8_t output[8];
    DWORD returned = 0;
    EXPECT_TRUE(Platform::DeviceIoControl(device, 0x1234, nullptr, 0, output, 8, &returned, nullptr));
    EXPECT_EQ(returned, 9u);
    // The fourth call matches no fault, so neither fault outlasts its own call number.
    EXPECT_TRUE(send(device, 0x1234));
    Platform::CloseDevice(device);
}

TEST_F(SimMachineTest, CallsOfNumbersRequestsAsFaultsDoWithoutTheLog) {
    machine_.KeepLog(false);
    HANDLE device = open();
    EXPECT_EQ(machine_.CallsOf("echo"), 0u);
    EXPECT_TRUE(send(device, 0x1234));
    EXPECT_FALSE(send(device, 0x9999));
    machine_.ClearLog();
    EXPECT_EQ(machine_.CallsOf("echo"), 1u);
    EXPECT_EQ(machine_.CallsOf("unknown"), 1u);
    // The next call of the kind is the one a fault for CallsOf + 1 meets.
    machine_.InjectFault({"echo", machine_.CallsOf("echo") + 1, DWORD{ERROR_BUSY}, nullptr});
    EXPECT_FALSE(send(device, 0x1234));
    EXPECT_EQ(Platform::GetLastError(), ERROR_BUSY);
    EXPECT_TRUE(send(device, 0x1234));
    EXPECT_EQ(machine_.CallsOf("echo"), 3u);
    EXPECT_TRUE(machine_.Log().empty());
    machine_.KeepLog(true);
    Platform::CloseDevice(device);
}

TEST_F(SimMachineTest, LatchHoldsARequestInsideTheDriver) {
    // Set up before the thread starts, so that its request is the one held.
    auto latch = machine_.HoldRequests("echo", 1);
    HANDLE device = open();
    BOOL firstResult = FALSE;
    std::thread first([&] { firstResult = send(device, 0x1234); });
    // Without this wait the main thread's request could arrive first and be held itself, with
    // nobody left to release it.
    ASSERT_TRUE(latch->WaitUntilHeld());
    EXPECT_TRUE(send(device, 0x1234)) << "the second call is not held";
    EXPECT_EQ(machine_.MaxConcurrentRequests(path_), 2u);
    // Must precede the join, since the thread cannot finish while its request is held. firstResult
    // is read only after the join, which makes the thread's write visible.
    latch->Release();
    first.join();
    EXPECT_TRUE(firstResult);
    Platform::CloseDevice(device);
}

TEST_F(SimMachineTest, TallyCountsRequestsAndDistinctOnesWithOrWithoutTheLog) {
    auto other = std::make_shared<Sim::ControllerDevice>();
    other->AddHandler(std::make_shared<EchoHandler>());
    machine_.AddDevice("\\\\.\\Other", other);
    HANDLE device = open();
    HANDLE second = Platform::CreateFile2(AXO_W("\\\\.\\Other"), 0, 0, OPEN_EXISTING, nullptr);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    auto sendBytes = [](HANDLE handle, DWORD code, std::vector<std::uint8_t> input) {
        std::uint8_t output[8] = {};
        DWORD returned = 0;
        return Platform::DeviceIoControl(handle, code, input.data(), static_cast<DWORD>(input.size()), output,
                                         sizeof output, &returned, nullptr);
    };
    std::vector<std::uint8_t> large(131072, 0);
    large[40] = 7;
    std::vector<std::uint8_t> largeElsewhere = large;
    largeElsewhere[131071] = 1;
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "with the log" : "without the log");
        machine_.ClearLog();
        machine_.KeepLog(keep);
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(sendBytes(device, 0x1234, {1, 2, 3}));
        EXPECT_TRUE(sendBytes(device, 0x1234, {1, 2, 3}));    // the same again
        EXPECT_TRUE(sendBytes(device, 0x1234, {1, 2, 4}));    // other bytes
        EXPECT_TRUE(sendBytes(device, 0x1234, {1, 2, 3, 0})); // one zero more
        EXPECT_TRUE(sendBytes(second, 0x1234, {1, 2, 3}));    // another device
        EXPECT_FALSE(sendBytes(device, 0x1238, {1, 2, 3}));   // another control code
        EXPECT_TRUE(sendBytes(device, 0x1234, large));
        EXPECT_TRUE(sendBytes(device, 0x1234, large));
        EXPECT_TRUE(sendBytes(device, 0x1234, largeElsewhere)); // differs in its last byte
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Sim::RequestTally tally = machine_.Tally();
        EXPECT_EQ(tally.requests, 9u);
        EXPECT_EQ(tally.distinct, 7u);
        EXPECT_GT(tally.secondsInside, 0.0);
        EXPECT_LE(tally.secondsInside, wall);
        EXPECT_EQ(machine_.Log().size(), keep ? 9u : 0u);
    }
    machine_.KeepLog(true);
    machine_.ClearLog();
    Sim::RequestTally cleared = machine_.Tally();
    EXPECT_EQ(cleared.requests, 0u);
    EXPECT_EQ(cleared.distinct, 0u);
    EXPECT_EQ(cleared.secondsInside, 0.0);
    Platform::CloseDevice(second);
    Platform::CloseDevice(device);
}

TEST_F(SimMachineTest, DeviceTreeListsPresentDevicesOfTheClassWithTheirProperties) {
    Sim::DeviceNode adapter;
    adapter.setupClass = Platform::ScsiAdapterSetupClass;
    adapter.hardwareIds = {AXO_W("PCI\\VEN_1F5A&DEV_5A22"), AXO_W("PCI\\VEN_1F5A")};
    adapter.physicalObjectName = AXO_W("\\Device\\Sim0");
    machine_.AddDeviceNode(adapter);
    Sim::DeviceNode absent = adapter;
    absent.present = false;
    machine_.AddDeviceNode(absent);
    Sim::DeviceNode otherClass = adapter;
    otherClass.setupClass = Platform::DevicePropertySet;
    machine_.AddDeviceNode(otherClass);

    HDEVINFO list = Platform::SetupDiCreateDeviceInfoList(nullptr, nullptr);
    ASSERT_EQ(Platform::SetupDiGetClassDevsExW(&Platform::ScsiAdapterSetupClass, nullptr, nullptr,
                                               DIGCF_PRESENT, list, nullptr, nullptr),
              list);
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(Platform::SetupDiEnumDeviceInfo(list, 0, &info));
    EXPECT_FALSE(Platform::SetupDiEnumDeviceInfo(list, 1, &info));
    EXPECT_EQ(Platform::GetLastError(), ERROR_NO_MORE_ITEMS);

    ASSERT_TRUE(Platform::SetupDiEnumDeviceInfo(list, 0, &info));
    WCHAR buffer[64];
    DEVPROPTYPE type = 0;
    DWORD required = 0;
    ASSERT_TRUE(Platform::SetupDiGetDevicePropertyW(list, &info, &Platform::DevicePropertyHardwareIds, &type,
                                                    reinterpret_cast<PBYTE>(buffer), sizeof buffer, &required,
                                                    0));
    EXPECT_EQ(type, DEVPROP_TYPE_STRING_LIST);
    EXPECT_EQ(Platform::WideString(buffer), Platform::WideString(AXO_W("PCI\\VEN_1F5A&DEV_5A22")));
    EXPECT_EQ(required, (21u + 1 + 12 + 1 + 1) * sizeof(WCHAR))
        << "both identifiers terminated, then an empty one";
    EXPECT_FALSE(Platform::SetupDiGetDevicePropertyW(list, &info, &Platform::DevicePropertyPhysicalObjectName,
                                                     &type, reinterpret_cast<PBYTE>(buffer), 4, &required,
                                                     0));
    EXPECT_EQ(Platform::GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(machine_.LiveDeviceInfoLists(), 1u);
    EXPECT_TRUE(Platform::SetupDiDestroyDeviceInfoList(list));
    EXPECT_EQ(machine_.LiveDeviceInfoLists(), 0u);
}

} // namespace

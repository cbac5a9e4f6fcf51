#include "WmiTestMachine.h"

#include "model/WmiConnection.h"

#include "platform/ThreadState.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class WmiConnectionTest : public WmiMachineTest {
protected:
    int comUse() const { return machine_.Wmi().ComUse(Platform::GetCurrentThreadId()); }

    // Log entries carry arguments after the function name, so only the start is compared:
    // "CoInitializeEx" matches "CoInitializeEx reserved=null mode=0". A shorter name such as
    // "CoInitialize" would count CoInitializeSecurity too.
    unsigned countOf(const std::string& name) const {
        unsigned count = 0;
        for (const std::string& call : machine_.Wmi().Calls()) {
            count += call.rfind(name, 0) == 0 ? 1 : 0;
        }
        return count;
    }
};

// Turns a thrown message into a string, so a missing exception shows up as a readable mismatch.
// Exceptions not derived from std::runtime_error pass through to the test framework.
template <typename Call> std::string failureOf(Call call) {
    try {
        call();
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "(no exception)";
}

TEST_F(WmiConnectionTest, ConnectingAgainKeepsTheConnection) {
    WmiConnection connection;
    EXPECT_FALSE(connection.IsConnected());
    ASSERT_TRUE(connection.Connect());
    EXPECT_TRUE(connection.Connect());
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_EQ(connection.Namespace(), Platform::WideString(AXO_W("ROOT\\CIMV2")));
    // Two Connect calls, but one COM start and one server connection: the second call must reuse
    // what is open, or a single Disconnect could not bring the use count back to 0.
    EXPECT_EQ(countOf("CoInitializeEx"), 1u);
    EXPECT_EQ(countOf("ConnectServer"), 1u);
    EXPECT_EQ(comUse(), 1);
    connection.Disconnect();
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_TRUE(connection.Namespace().empty());
    EXPECT_EQ(comUse(), 0);
    EXPECT_EQ(machine_.Wmi().LiveObjects(), 0u);
}

TEST_F(WmiConnectionTest, AnotherNamespaceOnAnOpenConnectionThrows) {
    WmiConnection connection;
    ASSERT_TRUE(connection.Connect());
    EXPECT_EQ(failureOf([&] { connection.Connect(AXO_W("ROOT\\WMI")); }),
              "WMI connection is opened for different namespace.");
    // The refused request must leave the first connection open.
    EXPECT_TRUE(connection.IsConnected());
}

TEST_F(WmiConnectionTest, QueryWithoutConnectionThrows) {
    WmiConnection connection;
    WmiResultList results;
    EXPECT_EQ(failureOf([&] { connection.ExecQuery(results); }),
              "WMI connection not initialized before calling query execution.");
}

TEST_F(WmiConnectionTest, DestroyingAnOpenConnectionEndsComUseAndReleasesIt) {
    {
        WmiConnection connection;
        ASSERT_TRUE(connection.Connect());
        EXPECT_EQ(comUse(), 1);
    }
    EXPECT_EQ(comUse(), 0);
    EXPECT_EQ(machine_.Wmi().LiveObjects(), 0u);
}

TEST_F(WmiConnectionTest, FailedConnectEndsComUseOnceAndDisconnectDoesNotRepeatIt) {
    // COM is already started when this step fails, so Connect itself has to end it before
    // returning false. The count of 0 is read before Disconnect for that reason.
    machine_.Wmi().InjectFault(Sim::FailWmiStep(Sim::WmiStep::ConnectServer, WBEM_E_INVALID_NAMESPACE, 0));
    WmiConnection connection;
    EXPECT_FALSE(connection.Connect());
    EXPECT_EQ(comUse(), 0);
    connection.Disconnect();
    EXPECT_EQ(countOf("CoUninitialize"), 1u);
    EXPECT_EQ(machine_.Wmi().LiveObjects(), 0u);
}

TEST_F(WmiConnectionTest, FailedComStartIsNotEnded) {
    machine_.Wmi().InjectFault(Sim::FailWmiStep(Sim::WmiStep::Initialize, E_OUTOFMEMORY, 0));
    WmiConnection connection;
    // Without COM the locator cannot be made.
    EXPECT_FALSE(connection.Connect());
    connection.Disconnect();
    // COM requires CoUninitialize only for a successful start; an extra one would end a use that
    // belongs to other code on the thread.
    EXPECT_EQ(countOf("CoUninitialize"), 0u);
}

TEST_F(WmiConnectionTest, NullPropertyReadsAsEmptyText) {
    addDrive(0, "", nullptr);
    WmiConnection connection;
    ASSERT_TRUE(connection.Connect());
    WmiResultList results;
    connection.ExecQuery(results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->GetString(AXO_W("Name")), "\\\\.\\PHYSICALDRIVE0");
    EXPECT_EQ(results[0]->GetString(AXO_W("InterfaceType")), "");
    EXPECT_EQ(failureOf([&] { results[0]->GetString(AXO_W("Size")); }),
              "Failed to read WMI object value as string");
    // A result outlives the connection's copy of the list.
    std::shared_ptr<WmiResult> kept = results[0];
    results.clear();
    EXPECT_EQ(kept->GetString(AXO_W("Name")), "\\\\.\\PHYSICALDRIVE0");
    kept.reset();
    connection.Disconnect();
    EXPECT_EQ(machine_.Wmi().LiveObjects(), 0u);
}

TEST(WmiWithoutMachine, TheEmptyMachineHasNoWmi) {
    Platform::EmptyMachine empty;
    Platform::Machine* previous = Platform::InstallMachine(&empty);
    WmiConnection connection;
    EXPECT_FALSE(connection.Connect());
    // The empty machine is a local, so the previous one must be put back before it goes out of
    // scope. The check above is an EXPECT, which does not return early on failure, so this line is
    // still reached.
    Platform::InstallMachine(previous);
}

} // namespace

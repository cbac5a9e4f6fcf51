// Session population on simulated machines: the choice of mode by driver
// version, the middleware wait and its two budgets in virtual time, the walk
// over the device table and its flags, and what is left after a failure.
#include "ModelTestMachine.h"

#include "Middleware/VyreException.h"
#include "model/PopulationMutex.h"
#include "model/Session.h"
#include "platform/Sync.h"
#include "platform/TextConversion.h"
#include "sim/ManagementDriver.h"
#include "sim/MiniportDriver.h"

#include <functional>
#include <mutex>
#include <optional>

namespace {

using Error = CConsolidatedError;

constexpr DWORD PAUSE = Session::MIDDLEWARE_PAUSE_MILLISECONDS;
// The read of a controller's configuration record, its first RAID request.
const std::string CONFIG_GROUP = "raid.get.group1";

// Tries the lock instead of waiting for it. The probe gives the mutex back on return, so asking
// does not disturb the next population.
bool populationMutexIsFree() {
    std::unique_lock<std::mutex> probe(Model::PopulationMutex(), std::try_to_lock);
    return probe.owns_lock();
}

// Keeps the session's order, so comparing the whole vector checks the number of controllers and
// their order along with their kinds.
std::vector<ControllerKind> kindsOf(const Session& session) {
    std::vector<ControllerKind> kinds;
    for (const auto& controller : session.GetControllers()) {
        kinds.push_back(controller->GetKind());
    }
    return kinds;
}

// The index tells the two modes apart: it is a table position in legacy mode and a middleware
// ordinal otherwise.
std::vector<DWORD> indexesOf(const Session& session) {
    std::vector<DWORD> indexes;
    for (const auto& controller : session.GetControllers()) {
        indexes.push_back(controller->GetIndex());
    }
    return indexes;
}

// Lets a throwaway model derive the path from the object name, so it has the same form as the
// paths in a machine's request log.
std::string pathOf(const std::string& objectName) {
    Sim::SimController model;
    model.objectName = objectName;
    return model.DevicePath();
}

class SessionTest : public ModelTest {
protected:
    // Checks the mutex after a population that returns, whether with success or an error. If
    // Populate throws, the check is skipped, so tests that expect an exception make it themselves.
    Error populate(Session& session) {
        Error result = session.Populate();
        EXPECT_TRUE(populationMutexIsFree());
        return result;
    }
    Error populateExpectingSuccess(Session& session) {
        Error result = populate(session);
        EXPECT_TRUE(Error::IsSuccessful(result)) << result.DebugInformationText();
        return result;
    }

    // The number becomes part of the device's object name, so each controller of one machine needs
    // a different one.
    Sim::BuiltController addSata(int number, const Sim::ControllerNodeSpec& node = {}) {
        return builder_.AddSataRaidController(sataModel("\\Device\\RaidPort" + std::to_string(number)), node);
    }

    // The sleeps recorded by the virtual clock, in order; a test can thus expect hundreds of
    // pauses without waiting for them.
    std::vector<DWORD> pauses() const { return TestSupport::Clock().Sleeps(); }

    // The call number, of its kind, of the first request of a kind sent to the
    // path by a clean population of the machine that build makes.
    template <typename Build>
    static std::optional<unsigned> firstCallTo(Build build, const std::string& path,
                                               const std::string& kindPrefix) {
        startCase();
        Sim::SimMachine machine;
        Sim::ScopedMachine scoped(machine);
        build(machine);
        Session session;
        session.Populate();
        std::map<std::string, unsigned> calls;
        for (const Sim::LoggedRequest& request : machine.Log()) {
            unsigned call = ++calls[request.kind];
            if (request.path == path && request.kind.rfind(kindPrefix, 0) == 0) {
                startCase();
                return call;
            }
        }
        startCase();
        return std::nullopt;
    }

    // Builds the machine as the test's own, with the fault on the first request
    // of the kind that a clean population sends to the controller at objectName.
    template <typename Build>
    void buildWithFaultOnFirst(Build build, const std::string& objectName, const std::string& kind,
                               const std::function<Sim::Fault(unsigned)>& fault) {
        // Both runs use the same build function. That keeps the order of requests equal up to the
        // fault, which the call number relies on.
        std::optional<unsigned> call = firstCallTo(build, pathOf(objectName), kind);
        // The number is dereferenced below, so a machine that never sends such a request has to
        // stop here.
        ASSERT_TRUE(call.has_value());
        // The trial run installed its own machine, so the fixture's machine is made the current
        // one again before it is built and populated.
        Platform::InstallMachine(&machine_);
        build(machine_);
        machine_.InjectFault(fault(*call));
    }
};

// A session that was never populated answers its queries, and walking its empty controller list
// counts as success.
TEST_F(SessionTest, NewSessionIsEmpty) {
    Session session;
    EXPECT_TRUE(session.GetControllers().empty());
    EXPECT_FALSE(session.HasTwoSataControllers());
    EXPECT_FALSE(session.HasNvmeOrSpanning());
    EXPECT_TRUE(Error::IsSuccessful(session.forEachController()));
}

TEST_F(SessionTest, NoDeviceGivesAnEmptySession) {
    Session session;
    populateExpectingSuccess(session);
    EXPECT_TRUE(session.GetControllers().empty());
    EXPECT_FALSE(session.HasTwoSataControllers());
    EXPECT_FALSE(session.HasNvmeOrSpanning());
    // With no device there is nothing to wait for, so the middleware budget is not touched.
    EXPECT_TRUE(pauses().empty());
}

// The server's table: SATA at 0, NVMe at 1, spanning at 2 (spanning last). Its
// management controllers are numbered in device-tree order (spanning 0, SATA
// 1, NVMe 2), so the mode shows in the indexes: table positions in legacy mode,
// middleware ordinals otherwise.
struct VersionCase {
    // Becomes the last part of the generated test's name, so it has to be unique among the cases
    // and made of letters and digits.
    const char* name;
    std::uint16_t sataMajor, sataMinor, nvmeMajor, nvmeMinor;
    // The expected mode: true for legacy, false for middleware.
    bool legacy;
};

class SessionModeTest : public SessionTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(SessionModeTest, DriverVersionsChooseTheMode) {
    const VersionCase& wanted = GetParam();
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    // The versions are changed through the built models before the population asks for them. The
    // spanning controller keeps the version of the preset.
    server.sata.model->driverVersion.major = wanted.sataMajor;
    server.sata.model->driverVersion.minor = wanted.sataMinor;
    server.nvme.model->driverVersion.major = wanted.nvmeMajor;
    server.nvme.model->driverVersion.minor = wanted.nvmeMinor;
    Session session;
    populateExpectingSuccess(session);
    // The spanning controller is absent in both modes: the NVMe controller comes earlier in the
    // table and takes the single place the two kinds share.
    EXPECT_EQ(kindsOf(session), (std::vector<ControllerKind>{ControllerKind::Ahci, ControllerKind::Nvme}));
    EXPECT_EQ(indexesOf(session), wanted.legacy ? (std::vector<DWORD>{0, 1}) : (std::vector<DWORD>{1, 2}));
    // The management drivers are asked for controller information exactly when the mode is not
    // legacy, which confirms the mode independently of the indexes.
    EXPECT_EQ(machine_.CountOf(Sim::ManagementKind::ControllerInfo) == 0, wanted.legacy);
    EXPECT_TRUE(session.HasNvmeOrSpanning());
    EXPECT_FALSE(session.HasTwoSataControllers());
    expectNoViolations();
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SessionModeTest,
    testing::Values(VersionCase{"Sata74", 7, 4, 15, 2, true}, VersionCase{"Nvme74", 15, 2, 7, 4, true},
                    VersionCase{"Sata69", 6, 9, 15, 2, true}, VersionCase{"All75", 7, 5, 7, 5, false},
                    VersionCase{"Minor10", 7, 10, 8, 0, false}, VersionCase{"Current", 15, 2, 15, 2, false}),
    [](const testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

TEST_F(SessionTest, VersionRequestsThatFailOnEveryDeviceGiveMiddlewareMode) {
    Sim::Presets::MixedServer server = Sim::Presets::BuildMixedServer(machine_);
    server.sata.model->driverVersion.major = 7;
    server.sata.model->driverVersion.minor = 4;
    // The mode step asks each of the three devices once, before any controller reads its versions.
    for (unsigned call = 1; call <= 3; ++call) {
        machine_.InjectFault(
            Sim::Faults::Win32Error(Sim::MiniportKinds::RAID_VERSION, ERROR_NOT_READY, call));
    }
    Session session;
    populateExpectingSuccess(session);
    EXPECT_EQ(indexesOf(session), (std::vector<DWORD>{1, 2}));
    EXPECT_GT(machine_.CountOf(Sim::ManagementKind::ControllerInfo), 0u);
}

// Middleware wait: each management driver of the machine gets the setup.
struct WaitCase {
    const char* name;
    // The number of calls the driver first answers with the status that asks for a retry. One such
    // answer ends an attempt, so 2 calls cost two attempts and two pauses.
    unsigned retryStatusCalls;
    // The number of controllers the driver reports; without a value it reports its real ones.
    std::optional<std::size_t> listed;
    // The number of calls for which the reported count holds, 0 meaning all of them. Both devices
    // are asked in each attempt, so 10 calls last for five attempts.
    unsigned listedCalls;
    // Pauses fall between attempts and none follows the last, so a budget of 300 attempts used to
    // its end gives 299.
    std::size_t pauses;
    // Whether both controllers are in the session at the end; otherwise it has to be empty.
    bool full;
};

class SessionWaitTest : public SessionTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(SessionWaitTest, BudgetsCountAttemptsInVirtualTime) {
    const WaitCase& wanted = GetParam();
    // Two SATA controllers of one multi-controller driver: with one listed, both
    // devices report the same controller and the container holds one record.
    Sim::ControllerNodeSpec shared;
    // The same service name puts both nodes under one driver, so the settings made through the
    // first controller apply to the second as well.
    shared.service = "rvVYRE";
    Sim::BuiltController first = addSata(0, shared);
    addSata(1, shared);
    Sim::ManagementDriverModel& driver = *first.management->Model().driver;
    driver.retryStatusCalls = wanted.retryStatusCalls;
    driver.listedControllers = wanted.listed;
    driver.listedControllersCalls = wanted.listedCalls;
    Session session;
    // A wait that runs out is not an error: the population still succeeds and leaves the session
    // empty.
    populateExpectingSuccess(session);
    EXPECT_EQ(pauses(), std::vector<DWORD>(wanted.pauses, PAUSE));
    EXPECT_EQ(session.GetControllers().size(), wanted.full ? 2u : 0u);
    EXPECT_EQ(session.HasTwoSataControllers(), wanted.full);
    expectNoViolations();
}

// The retry status and the count mismatch have separate budgets of 300 attempts. Two retry answers
// followed by a lasting mismatch therefore pause 2 + 299 = 301 times, while 299 retry answers
// still leave a 300th attempt that succeeds.
INSTANTIATE_TEST_SUITE_P(
    Budgets, SessionWaitTest,
    testing::Values(WaitCase{"Immediate", 0, std::nullopt, 0, 0, true},
                    // One controller fewer than devices on every attempt.
                    WaitCase{"FewerEveryAttempt", 0, 1, 0, 299, false},
                    // No controller at all: the middleware throws, which counts as a mismatch.
                    WaitCase{"NoneEveryAttempt", 0, 0, 0, 299, false},
                    WaitCase{"FewerForFiveAttempts", 0, 1, 10, 5, true},
                    WaitCase{"StatusSixTwice", 2, std::nullopt, 0, 2, true},
                    // The two status-6 attempts leave the count budget whole.
                    WaitCase{"StatusSixTwiceThenFewer", 2, 1, 0, 301, false},
                    WaitCase{"StatusSixEveryAttempt", 1000, std::nullopt, 0, 299, false},
                    WaitCase{"StatusSixLastChance", 299, std::nullopt, 0, 299, true}),
    [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

class SessionSataCountTest : public SessionTest, public testing::WithParamInterface<int> {};

// Three controllers are the case that matters: they are all taken, yet the flag stays false
// because it means exactly two and not at least two.
TEST_P(SessionSataCountTest, TwoSataFlagOnlyForExactlyTwo) {
    for (int number = 0; number < GetParam(); ++number) {
        addSata(number);
    }
    Session session;
    populateExpectingSuccess(session);
    ASSERT_EQ(session.GetControllers().size(), static_cast<std::size_t>(GetParam()));
    EXPECT_EQ(session.HasTwoSataControllers(), GetParam() == 2);
    EXPECT_FALSE(session.HasNvmeOrSpanning());
    std::vector<DWORD> ordinals;
    for (int number = 0; number < GetParam(); ++number) {
        ordinals.push_back(static_cast<DWORD>(number));
    }
    // These controllers are added in order and there are no others, so the middleware ordinals
    // simply count up from 0.
    EXPECT_EQ(indexesOf(session), ordinals);
}

INSTANTIATE_TEST_SUITE_P(Controllers, SessionSataCountTest, testing::Values(1, 2, 3));

// The second NVMe controller and the spanning one are both passed over without an error once the
// first NVMe controller is in the session.
TEST_F(SessionTest, OneNvmeOrSpanningControllerAtMost) {
    addSata(0);
    addDictionaryController(2, {"QN1000M0301"}, "\\Device\\RaidPort1");
    addDictionaryController(2, {"QN1000M0401"}, "\\Device\\RaidPort2");
    addDictionaryController(3, {"QN2000S0501"}, "\\Device\\RaidPort3");
    Session session;
    populateExpectingSuccess(session);
    EXPECT_EQ(kindsOf(session), (std::vector<ControllerKind>{ControllerKind::Ahci, ControllerKind::Nvme}));
    // The kinds alone would not show which NVMe controller was taken; the entry shows it is the
    // first in the table.
    EXPECT_EQ(session.GetControllers()[1]->GetEntry(), DeviceLocator::GetEntry(1));
    EXPECT_TRUE(session.HasNvmeOrSpanning());
}

TEST_F(SessionTest, SpanningAloneIsTaken) {
    addSata(0);
    addDictionaryController(3, {"QN2000S0501", "QN2000S0502"}, "\\Device\\RaidPort1");
    Session session;
    populateExpectingSuccess(session);
    EXPECT_EQ(kindsOf(session),
              (std::vector<ControllerKind>{ControllerKind::Ahci, ControllerKind::Spanning}));
    EXPECT_TRUE(session.HasNvmeOrSpanning());
}

// A SATA controller of the workstation's kind, without RAID disk records.
void addSataTo(Sim::MachineBuilder& builder, const std::string& objectName) {
    Sim::SimController model = Sim::Presets::SataWorkstationController();
    // The name has to differ between controllers of one machine, since the fault helper finds the
    // target by the path made from it.
    model.objectName = objectName;
    builder.AddSataRaidController(model);
}

// An NVMe (type 2) or spanning (type 3) controller with one drive, or none.
void addDictionaryTo(Sim::MachineBuilder& builder, const std::string& objectName, std::uint8_t type,
                     const char* serial) {
    Sim::SimController model;
    model.objectName = objectName;
    model.SetPciIdentity(0x1F5A, type == 2 ? 0x5B12 : 0x5C24, 0x1F5A, 0x0001, 0x01, 0x010400);
    model.driverVersion.major = 15;
    Sim::ControllerDictionaryFacts facts;
    facts.controllerType = type;
    // A null serial number gives a controller whose dictionary lists no end device.
    if (serial != nullptr) {
        Sim::DictionaryEndDevice drive;
        drive.serialNumber = serial;
        drive.lbaCount = 1953525168;
        facts.endDevices.push_back(drive);
    }
    builder.AddDictionaryController(model, facts, Sim::ControllerNodeSpec{});
}

// SATA 0, NVMe 1, SATA 2 in table order.
void buildSataNvmeSata(Sim::SimMachine& machine) {
    // Works on the machine it is given and not on the fixture's builder, because the same layout
    // is built twice: for the trial run and for the test.
    Sim::MachineBuilder builder(machine);
    addSataTo(builder, "\\Device\\RaidPort0");
    addDictionaryTo(builder, "\\Device\\RaidPort1", 2, "QN1000M0601");
    addSataTo(builder, "\\Device\\RaidPort2");
}

TEST_F(SessionTest, NvmeFailureEndsTheWalk) {
    buildWithFaultOnFirst(buildSataNvmeSata, "\\Device\\RaidPort1", CONFIG_GROUP, [](unsigned call) {
        return Sim::Faults::Win32Error(CONFIG_GROUP, ERROR_NOT_READY, call);
    });
    Session session;
    Error result = populate(session);
    EXPECT_TRUE(Error::IsError(result));
    EXPECT_NE(result.DebugInformationText().find("Adding controller failed in Session::PopulateController"),
              std::string::npos);
    EXPECT_EQ(kindsOf(session), std::vector<ControllerKind>{ControllerKind::Ahci});
    EXPECT_FALSE(session.HasNvmeOrSpanning());
    EXPECT_FALSE(session.HasTwoSataControllers());
}

// A reply with a bad header length is treated differently from a refused request: the SATA
// controller is dropped, the walk goes on and the caller sees no error at all.
TEST_F(SessionTest, SataControllerWithMalformedReplyIsSkipped) {
    auto build = [](Sim::SimMachine& machine) {
        Sim::MachineBuilder builder(machine);
        addSataTo(builder, "\\Device\\RaidPort0");
        addSataTo(builder, "\\Device\\RaidPort1");
    };
    buildWithFaultOnFirst(build, "\\Device\\RaidPort0", CONFIG_GROUP,
                          [](unsigned call) { return Sim::Faults::HeaderLength(CONFIG_GROUP, 12, call); });
    Session session;
    Error result = populate(session);
    EXPECT_EQ(result.GetErrorType(), Error::ERROR_TYPE_NONE);
    EXPECT_FALSE(result.HasDebugInformation());
    ASSERT_EQ(session.GetControllers().size(), 1u);
    // The survivor is the second table entry, which proves that the walk continued past the
    // skipped one.
    EXPECT_EQ(session.GetControllers()[0]->GetEntry(), DeviceLocator::GetEntry(1));
    // The skipped entry did not end in success: one SATA entry counted.
    EXPECT_FALSE(session.HasTwoSataControllers());
}

// The same malformed reply from a spanning controller is reported to the caller. The controller is
// left out of the list, but the NVMe-or-spanning flag is set all the same, unlike after the
// refused NVMe request above.
TEST_F(SessionTest, SpanningControllerWithMalformedReplyIsLeftOutAndReported) {
    auto build = [](Sim::SimMachine& machine) {
        Sim::MachineBuilder builder(machine);
        addSataTo(builder, "\\Device\\RaidPort0");
        addDictionaryTo(builder, "\\Device\\RaidPort1", 3, nullptr);
    };
    buildWithFaultOnFirst(build, "\\Device\\RaidPort1", CONFIG_GROUP,
                          [](unsigned call) { return Sim::Faults::HeaderLength(CONFIG_GROUP, 12, call); });
    Session session;
    Error result = populate(session);
    EXPECT_EQ(result.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
    EXPECT_EQ(kindsOf(session), std::vector<ControllerKind>{ControllerKind::Ahci});
    EXPECT_TRUE(session.HasNvmeOrSpanning());
}

TEST_F(SessionTest, WalkVisitsFiftyEntriesAtMost) {
    Sim::Presets::BuildCrowdedMachine(machine_);
    Session session;
    populateExpectingSuccess(session);
    ASSERT_GT(DeviceLocator::EntryCount(), Session::MAX_WALK_ENTRIES);
    ASSERT_EQ(session.GetControllers().size(), static_cast<std::size_t>(Session::MAX_WALK_ENTRIES));
    EXPECT_EQ(session.GetControllers().back()->GetEntry(),
              DeviceLocator::GetEntry(Session::MAX_WALK_ENTRIES - 1));
    EXPECT_EQ(session.GetControllers().back()->GetIndex(), static_cast<DWORD>(Session::MAX_WALK_ENTRIES - 1));
}

TEST_F(SessionTest, SecondPopulationAddsBesideTheFirst) {
    Sim::Presets::BuildMixedServer(machine_);
    Session session;
    populateExpectingSuccess(session);
    // The raw pointer stays usable because the second population appends its controllers and does
    // not delete the earlier ones.
    Disk* disk = session.GetControllers()[0]->GetDisks()[0].get();
    populateExpectingSuccess(session);
    // Two controllers from each population. Both sets describe the same devices, so a handle now
    // matches two disks and the lookup has to choose.
    ASSERT_EQ(session.GetControllers().size(), 4u);
    // Handles are stable: the lookup finds the first population's object.
    EXPECT_EQ(session.GetDiskByHandle(disk->GetHandle()), disk);
}

TEST_F(SessionTest, LookupsByHandleFindTheFirstMatch) {
    Sim::Presets::BuildMixedServer(machine_);
    Session session;
    populateExpectingSuccess(session);
    const Controller& nvme = *session.GetControllers()[1];
    // The lookups below index the first volume and array, so the preset has to provide them.
    ASSERT_FALSE(nvme.GetVolumes().empty());
    ASSERT_FALSE(nvme.GetArrays().empty());
    EXPECT_EQ(session.GetVolumeByHandle(nvme.GetVolumes()[0]->GetHandle()), nvme.GetVolumes()[0].get());
    EXPECT_EQ(session.GetArrayByHandle(nvme.GetArrays()[0]->GetHandle()), nvme.GetArrays()[0].get());
    EXPECT_EQ(session.GetDiskByHandle(nvme.GetDisks()[1]->GetHandle()), nvme.GetDisks()[1].get());
    // A handle that belongs to no object gives null.
    EXPECT_EQ(session.GetDiskByHandle(0xFFFFFFF0), nullptr);
    // A disk's handle is not found among the volumes: each lookup searches objects of its own kind
    // only.
    EXPECT_EQ(session.GetVolumeByHandle(nvme.GetDisks()[1]->GetHandle()), nullptr);
    EXPECT_TRUE(Error::IsSuccessful(session.forEachController()));
    session.deleteControllers();
    EXPECT_TRUE(session.GetControllers().empty());
}

// Taking a controller also removes it from the map, which is why the same call gives ordinal 2,
// then 3, then nothing. The null record at ordinal 1 is passed over. Type 2 matches no record, so
// ordinals 0 and 1 are the two entries left.
TEST_F(SessionTest, TakeControllerOfTypeTakesTheLowestOrdinal) {
    auto record = [](std::uint8_t type) {
        // The record is all zeros except for its type byte, the only field the choice looks at
        // here.
        std::array<std::uint8_t, ZUL::ControllerEntry::Size> entry{};
        entry[ZUL::ControllerEntry::TypeOffset] = type;
        return std::make_unique<ZUL::Controller>(entry.data(), nullptr);
    };
    using Taken = std::pair<std::uint16_t, ZUL::Controller*>;
    const Taken none{0, nullptr};
    auto sata = record(0), nvme = record(1), secondSata = record(0);
    // The map holds plain pointers; the unique_ptr objects above own the records and have to
    // outlive it.
    Session::OrdinalMap ordinals{{0, nvme.get()}, {1, nullptr}, {2, sata.get()}, {3, secondSata.get()}};
    EXPECT_EQ(Session::takeControllerOfType(ordinals, 0), Taken(2, sata.get()));
    EXPECT_EQ(Session::takeControllerOfType(ordinals, 0), Taken(3, secondSata.get()));
    EXPECT_EQ(Session::takeControllerOfType(ordinals, 0), none);
    EXPECT_EQ(Session::takeControllerOfType(ordinals, 2), none);
    EXPECT_EQ(ordinals.size(), 2u);
}

// Open handles of every controller device, as the device table alone holds them.
class SessionHandlesTest : public SessionTest {
protected:
    void SetUp() override {
        server_ = Sim::Presets::BuildMixedServer(machine_);
        // The table opens its own device handles, so it is made before the baseline is taken;
        // otherwise those handles would look like leaks of the population.
        DeviceLocator::Enumerate();
        baseline_ = openHandles();
    }
    std::vector<unsigned> openHandles() const {
        return {machine_.OpenHandles(server_.sata.path), machine_.OpenHandles(server_.nvme.path),
                machine_.OpenHandles(server_.spanning.path)};
    }
    // Compares the counts device by device with those taken before any population, so a handle
    // left open on one device cannot be hidden by another.
    void expectOnlyTheTableOpen() const { EXPECT_EQ(openHandles(), baseline_); }

    Sim::Presets::MixedServer server_;
    std::vector<unsigned> baseline_;
};

TEST_F(SessionHandlesTest, DiscoveryExceptionLeavesTheMutexFree) {
    // An event holding the name of the first device's named mutex makes its creation fail.
    HANDLE squatter = Platform::CreateEventW(
        nullptr, FALSE, FALSE,
        ZUL::DeviceHandle::MutexName(Platform::NarrowToWide(server_.spanning.path)).c_str());
    ASSERT_NE(squatter, nullptr);
    {
        Session session;
        EXPECT_THROW(session.Populate(), ZUL::VyreException);
        EXPECT_TRUE(populationMutexIsFree());
        EXPECT_TRUE(session.GetControllers().empty());
        expectOnlyTheTableOpen();
    }
    Platform::CloseHandle(squatter);
    Session session;
    populateExpectingSuccess(session);
    EXPECT_EQ(session.GetControllers().size(), 2u);
    expectOnlyTheTableOpen();
}

TEST_F(SessionHandlesTest, VersionReplyFailingItsChecksLeavesTheMutexFree) {
    // Cuts the first version reply to 20 bytes. The request itself succeeds and its reply fails
    // the check, which throws, whereas a version request that fails outright is tolerated. The
    // fault is tied to call 1, so the second population does not meet it.
    machine_.InjectFault(Sim::Faults::BytesReturned(Sim::MiniportKinds::RAID_VERSION, 20, 1));
    {
        Session session;
        EXPECT_THROW(session.Populate(), CConsolidatedError);
        EXPECT_TRUE(populationMutexIsFree());
        expectOnlyTheTableOpen();
    }
    Session session;
    populateExpectingSuccess(session);
    EXPECT_EQ(session.GetControllers().size(), 2u);
    expectOnlyTheTableOpen();
}

// The counterpart of the two tests above: handles opened during a successful population are closed
// too, even while the session and its controllers are still alive.
TEST_F(SessionHandlesTest, PopulationReleasesEveryDeviceHandle) {
    Session session;
    populateExpectingSuccess(session);
    expectOnlyTheTableOpen();
}

} // namespace

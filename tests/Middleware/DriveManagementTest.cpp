/*
 * Checks how the drives of a controller are read and collected. GetAllDrivesInfo asks for all of
 * them in one request and, when the driver answers with status 4, reads the identifiers and then
 * each drive alone. RefreshDriveMap puts the result into a map by identifier, in which an earlier
 * record stays. The tests build controllers with chosen drives, discover them through
 * StorageManagement, and compare records, SCSI addresses and logged requests. The last two run the
 * same path on preset machines.
 */
#include "ManagementTestMachine.h"

#include "sim/Faults.h"
#include "sim/Presets.h"

#include "Middleware/DriveManagement.h"
#include "Middleware/StorageManagement.h"
#include "Middleware/VyreException.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <optional>
#include <string>

namespace {

using MiddlewareTest::ManagementTestMachine;
using MiddlewareTest::ToZul;
using Sim::ManagementKind::DriveIdentifiers;
using Sim::ManagementKind::DriveInfo;

// The same id gives the same identifier each time, so a test can name the expected drive by its
// number alone.
Sim::ManagementDrive drive(std::uint32_t id, std::uint8_t kind = Sim::ManagementDriveKind::Sata,
                           std::uint8_t port = 0) {
    Sim::ManagementDrive drive(Sim::MakeManagementGuid(id));
    drive.kind = kind;
    drive.port = port;
    return drive;
}

// Uses consecutive ids: drives(0x20, 3) gives 0x20, 0x21 and 0x22. The last one is what the
// fallback test looks for.
std::vector<Sim::ManagementDrive> drives(std::uint32_t firstId, unsigned count,
                                         std::uint8_t kind = Sim::ManagementDriveKind::Sata) {
    std::vector<Sim::ManagementDrive> list;
    for (unsigned i = 0; i < count; ++i) {
        list.push_back(drive(firstId + i, kind));
    }
    return list;
}

// The order of the list matters, because a drive's index in the reply goes into its SCSI address
// for some kinds.
Sim::ManagementController withDrives(std::uint32_t id, std::vector<Sim::ManagementDrive> list) {
    Sim::ManagementController controller = MiddlewareTest::Controller(id);
    controller.drives = std::move(list);
    return controller;
}

// A machine whose controllers have been found by a storage-management object.
struct DriveTest {
    // Declared before management, so the machine exists when management is built and is destroyed
    // after it.
    ManagementTestMachine test;
    ZUL::StorageManagement management;

    // Passes the object its own controller collection to fill and returns the controller with the
    // lowest identifier. The reference belongs to management and is valid only as long as this
    // object.
    ZUL::Controller& Discover() {
        management.UpdateControllers(management.GetControllers());
        EXPECT_FALSE(management.GetControllers().Empty());
        return *management.GetControllers().ByIdentifier().begin()->second;
    }
    // For tests with a single controller, where the lowest identifier is the one just added.
    ZUL::Controller& AddAndDiscover(Sim::ManagementController controller) {
        test.AddSingle("rvStorE", "\\Device\\RaidPort0", std::move(controller));
        return Discover();
    }
};

TEST(GetAllDrivesInfo, ReadsEveryEntryWithTheControllerIdentifier) {
    DriveTest t;
    Sim::ManagementDrive first = drive(0x10, Sim::ManagementDriveKind::Sata, 3);
    first.serialNumber = "ABCDEFGHIJKLMNOPQRST"; // all 20 bytes, no terminator
    first.capacityCount = 1000;
    first.capacityUnit = 512;
    Sim::ManagementDrive second = drive(0x11, Sim::ManagementDriveKind::Sata, 1);
    // The serial number field is 20 bytes wide. These 7 characters come back followed by 13
    // blanks, and the leading blanks stay: the text is not trimmed.
    second.serialNumber = "  SHORT";
    ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, {first, second}));

    ZUL::DriveList found = t.management.GetAllDrivesInfo(controller);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->GetIdentifier(), ToZul(first.identifier));
    EXPECT_EQ(found[0]->GetControllerIdentifier(), ToZul(Sim::MakeManagementGuid(1)));
    EXPECT_EQ(found[0]->GetSerialNumber(), "ABCDEFGHIJKLMNOPQRST");
    // Capacity is count times unit, here 1000 * 512 = 512000 bytes.
    EXPECT_EQ(found[0]->GetCapacity(), 1000u * 512u);
    EXPECT_EQ(found[0]->GetPort(), 3);
    EXPECT_EQ(found[1]->GetSerialNumber(), std::string("  SHORT") + std::string(13, ' '));
    EXPECT_EQ(found[1]->GetIdentifier(), ToZul(second.identifier));

    // One 131072-byte request, scope 1 and the controller identifier at 33.
    auto log = t.test.machine.LogOf(DriveInfo);
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].input.size(), 131072u);
    EXPECT_EQ(log[0].input[32], 1);
    // The 16 identifier bytes follow the scope byte directly and fill offsets 33 to 48.
    EXPECT_EQ(ZUL::_zul_guid::FromBytes(log[0].input.data() + 33), controller.GetIdentifier());
    t.test.ExpectNoViolations();
}

TEST(GetAllDrivesInfo, ALaterRequestCarriesNothingOfAnEarlierReply) {
    DriveTest t;
    Sim::ManagementDrive first = drive(0x10);
    first.serialNumber = "ABCDEFGHIJKLMNOPQRST";
    ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, {first, drive(0x11)}));
    // The passes go over the same controller, so from the second on a reused buffer could still
    // hold drive entries.
    for (int pass = 0; pass < 3; ++pass) {
        ASSERT_EQ(t.management.GetAllDrivesInfo(controller).size(), 2u);
    }
    // Each request's buffer held the drive entries of a reply before; every
    // later request of the size is again its frame and zeros.
    auto log = t.test.machine.LogOf(DriveInfo);
    ASSERT_EQ(log.size(), 3u);
    for (const Sim::LoggedRequest& request : log) {
        EXPECT_EQ(request.input, log[0].input);
        // 49 is 33 + 16, the first byte behind the identifier; from there to the end the request
        // must be zero.
        EXPECT_TRUE(std::all_of(request.input.begin() + 49, request.input.end(),
                                [](std::uint8_t byte) { return byte == 0; }));
    }
    t.test.ExpectNoViolations();
}

TEST(GetAllDrivesInfo, CapacityIsTheUnsigned64BitProduct) {
    DriveTest t;
    Sim::ManagementDrive large = drive(0x10);
    // The count needs more than 32 bits. The product is 17592186048512; a count cut to 32 bits
    // would be 1 and give only 4096.
    large.capacityCount = 0x1'0000'0001ull;
    large.capacityUnit = 4096;
    ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, {large}));
    ZUL::DriveList found = t.management.GetAllDrivesInfo(controller);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->GetCapacityCount(), 0x1'0000'0001ull);
    EXPECT_EQ(found[0]->GetCapacityUnit(), 4096u);
    EXPECT_EQ(found[0]->GetCapacity(), 0x1'0000'0001ull * 4096u);
}

// 784 is the largest number of drives answered in one reply. No drive case is the edge at the
// other end: it gives an empty list, not an error.
TEST(GetAllDrivesInfo, DriveCountsAtTheLimit) {
    struct Case {
        unsigned drives;
        std::size_t expected;
    } cases[] = {{0, 0}, {1, 1}, {784, 784}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drives);
        DriveTest t;
        ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, drives(0x1000, c.drives)));
        ZUL::DriveList found = t.management.GetAllDrivesInfo(controller);
        EXPECT_EQ(found.size(), c.expected);
        // No identifier query means that the single reply sufficed and the fallback was not
        // entered.
        EXPECT_EQ(t.test.machine.CountOf(DriveIdentifiers), 0u);
        t.management.RefreshDriveMap(controller, t.management.GetDriveMap());
        EXPECT_EQ(t.management.GetDriveMap().size(), c.expected);
    }
}

TEST(GetAllDrivesInfo, ACountOf785InAFittingReplyIsRefused) {
    DriveTest t;
    ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, drives(0x1000, 3)));
    // Only the count is raised to 785; the reply still has its three entries. The count itself
    // must be checked, since trusting it would mean reading entries beyond the limit.
    t.test.machine.InjectFault(Sim::ManagementCountFault(DriveInfo, 1, 785, 0));
    try {
        t.management.RefreshDriveMap(controller, t.management.GetDriveMap());
        ADD_FAILURE() << "no exception";
    } catch (const ZUL::ZulException&) {
        // A count out of range is found by the reader and is not a status from the driver, so the
        // plain exception type is expected.
        ADD_FAILURE() << "a driver status";
    } catch (const ZUL::VyreException& thrown) {
        EXPECT_EQ(thrown.GetMessageText(),
                  "Drives count retrieved from the driver is grater than maximum supported.");
        EXPECT_EQ(thrown.GetFile(), "Middleware/DriveManagement");
    }
    // The failure comes before anything is inserted, so the map is left as it was.
    EXPECT_TRUE(t.management.GetDriveMap().empty());
}

// 785 drives do not fit 131072 bytes: the driver says so and every drive is read alone.
TEST(GetAllDrivesInfo, SevenHundredEightyFiveDrivesAreReadOneByOne) {
    DriveTest t;
    ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, drives(0x1000, 785, 3)));
    ZUL::DriveList found = t.management.GetAllDrivesInfo(controller);
    ASSERT_EQ(found.size(), 785u);
    EXPECT_EQ(t.test.machine.CountOf(DriveIdentifiers), 2u);
    // One request for the whole controller, which the driver turns down, then one for each drive.
    EXPECT_EQ(t.test.machine.CountOf(DriveInfo), 1u + 785u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i]->GetIdentifier(),
                  ToZul(Sim::MakeManagementGuid(0x1000 + static_cast<std::uint32_t>(i))));
        // Kind 3 puts the index into the target, which has 8 bits: drive 256 gets target 0 again,
        // and the last one, 784, gets 16.
        EXPECT_EQ(found[i]->GetScsi().GetTarget(), static_cast<std::uint8_t>(i));
    }
    // A single request is 216 bytes, scope 4 and the drive identifier at 33.
    auto log = t.test.machine.LogOf(DriveInfo);
    // Entry 0 of the log is the request for the whole controller, so the first single request is
    // entry 1.
    EXPECT_EQ(log[1].input.size(), 216u);
    EXPECT_EQ(log[1].input[32], 4);
    EXPECT_EQ(ZUL::_zul_guid::FromBytes(log[1].input.data() + 33), ToZul(Sim::MakeManagementGuid(0x1000)));
    t.test.ExpectNoViolations();
}

struct FallbackCase {
    const char* what;
    // Status the driver answers when the middle one of three drives is read alone.
    std::uint32_t secondStatus;
    // The driver answers with success but delivers no drive entry.
    bool secondWithoutEntry;
    // Records returned, or nullopt when the whole operation fails.
    std::optional<std::size_t> records;
};

// In the fallback a drive may drop out without failing the rest: status 264 or a reply without
// entry skips it. The neighbouring statuses 263 and 265 end the whole operation, so 264 is the
// single exception among the three.
TEST(GetAllDrivesInfo, PerDriveFallbackSkipsOrFails) {
    const FallbackCase cases[] = {
        {"all answered", 0, false, 3},
        {"status 264 skips the drive", 264, false, 2},
        {"a reply without entry skips the drive", 0, true, 2},
        {"status 263 ends the operation", 263, false, std::nullopt},
        {"status 265 ends the operation", 265, false, std::nullopt},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.what);
        DriveTest t;
        std::vector<Sim::ManagementDrive> list = drives(0x20, 3, Sim::ManagementDriveKind::Spanning);
        list[1].singleStatus = c.secondStatus;
        list[1].singleWithoutEntry = c.secondWithoutEntry;
        ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, list));
        // Status 4 on the first request forces the fallback although three drives would fit into
        // one reply.
        t.test.machine.InjectFault(Sim::Faults::ReturnCode(DriveInfo, 4, 1));
        try {
            ZUL::DriveList found = t.management.GetAllDrivesInfo(controller);
            // Stops here if the operation succeeded in a case that expects a failure.
            ASSERT_TRUE(c.records.has_value());
            ASSERT_EQ(found.size(), *c.records);
            // The drive after a skipped one takes its index.
            EXPECT_EQ(found.back()->GetIdentifier(), ToZul(Sim::MakeManagementGuid(0x22)));
            // The index counts the records kept, not the drives asked for. With all three kept the
            // last has target 2; with the middle one skipped it has 1.
            EXPECT_EQ(found.back()->GetScsi().GetTarget(), *c.records - 1);
            EXPECT_EQ(found.back()->GetControllerIdentifier(), controller.GetIdentifier());
        } catch (const ZUL::ZulException& thrown) {
            EXPECT_FALSE(c.records.has_value());
            EXPECT_EQ(thrown.GetMessageText(),
                      "Unable to retrieve single drive information. IOCTL completed with error.");
            EXPECT_EQ(thrown.GetCode(), c.secondStatus);
        }
        t.test.ExpectNoViolations();
    }
}

// A DriveManagement on its own can send the controller request but has no storage-management
// object through which to go on drive by drive. It therefore works until the fallback is needed
// and then throws.
TEST(GetAllDrivesInfo, FallbackNeedsTheStorageManagementObject) {
    DriveTest t;
    ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, drives(0x20, 2)));
    ZUL::DriveManagement alone;
    EXPECT_EQ(alone.GetAllDrivesInfo(controller).size(), 2u);
    // Aimed at call 2, because the successful read above was call 1.
    t.test.machine.InjectFault(Sim::Faults::ReturnCode(DriveInfo, 4, 2));
    try {
        alone.GetAllDrivesInfo(controller);
        ADD_FAILURE() << "no exception";
    } catch (const ZUL::VyreException& thrown) {
        EXPECT_EQ(thrown.GetMessageText(),
                  "DriveManagement was not instantiated in StorageManagement context. This "
                  "indicates implementation error.");
    }
    // The context is checked before the identifier query, so the driver gets no further request.
    EXPECT_EQ(t.test.machine.CountOf(DriveIdentifiers), 0u);
}

// Separates two sorts of failure: a request that could not be sent gives a plain VyreException
// with the Win32 error, an answered status gives a ZulException with that status. A return code
// beyond 16 bits, 0x10000, is reported as code 5.
TEST(GetAllDrivesInfo, ControllerRequestFailures) {
    struct Case {
        const char* what;
        Sim::Fault fault;
        // Says which of the two handlers below has to be reached.
        bool zulException;
        std::string message;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"not sent", Sim::Faults::Win32Error(DriveInfo, 1117, 1), false,
         "Unable to retrieve drive information for controller. IOCTL was unsuccessful.", 1117},
        {"status 3", Sim::Faults::ReturnCode(DriveInfo, 3, 1), true,
         "Unable to retrieve drive information for controller. IOCTL completed with error.", 3},
        {"return code beyond 16 bits", Sim::Faults::ReturnCode(DriveInfo, 0x10000, 1), true,
         "Unable to retrieve drive information for controller. IOCTL completed with error.", 5},
        {"single request not sent", Sim::Faults::Win32Error(DriveInfo, 21, 2), false,
         "Unable to retrieve single drive information. IOCTL was unsuccessful.", 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveTest t;
        ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, drives(0x20, 2)));
        // The single request is reached only through the fallback, so the first request must
        // answer status 4 before the case's own fault can strike call 2.
        if (std::string(c.what) == "single request not sent") {
            t.test.machine.InjectFault(Sim::Faults::ReturnCode(DriveInfo, 4, 1));
        }
        t.test.machine.InjectFault(c.fault);
        try {
            t.management.RefreshDriveMap(controller, t.management.GetDriveMap());
            ADD_FAILURE() << "no exception";
        } catch (const ZUL::ZulException& thrown) {
            EXPECT_TRUE(c.zulException);
            EXPECT_EQ(thrown.GetMessageText(), c.message);
            EXPECT_EQ(thrown.GetCode(), c.code);
        } catch (const ZUL::VyreException& thrown) {
            EXPECT_FALSE(c.zulException);
            EXPECT_EQ(thrown.GetMessageText(), c.message);
            EXPECT_EQ(thrown.GetCode(), c.code);
        }
        // A failure at either stage must leave no partial result in the map.
        EXPECT_TRUE(t.management.GetDriveMap().empty());
    }
}

// Three entries with two different identifiers give two records, and the first entry read for an
// identifier wins.
TEST(RefreshDriveMap, DuplicateIdentifierKeepsTheEarlierRecord) {
    DriveTest t;
    Sim::ManagementDrive first = drive(0x30);
    first.serialNumber = "FIRST";
    Sim::ManagementDrive again = drive(0x30);
    again.serialNumber = "AGAIN";
    ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, {first, again, drive(0x31)}));
    t.management.RefreshDriveMap(controller, t.management.GetDriveMap());
    const ZUL::DriveMap& map = t.management.GetDriveMap();
    ASSERT_EQ(map.size(), 2u);
    // Compares only the first five characters, as the rest is padding.
    EXPECT_EQ(map.at(ToZul(first.identifier))->GetSerialNumber().substr(0, 5), "FIRST");
    // A second refresh keeps the records it had.
    const ZUL::Drive* kept = map.at(ToZul(first.identifier)).get();
    t.management.RefreshDriveMap(controller, t.management.GetDriveMap());
    // Compares addresses, not contents: the refresh must leave the record object in place, so
    // pointers to it remain usable.
    EXPECT_EQ(map.at(ToZul(first.identifier)).get(), kept);
}

// The controller with identifier 2 sits on the first device, so device order and identifier order
// disagree. The loop goes by identifier and reads controller 1 first; its record stays when
// controller 2 reports the same drive.
TEST(RefreshDriveMap, ControllerEarliestInIdentifierOrderKeepsASharedDrive) {
    DriveTest t;
    Sim::ManagementDrive shared = drive(0x40);
    shared.serialNumber = "OF-CONTROLLER-2";
    t.test.AddSingle("rvStorE", "\\Device\\RaidPort0", withDrives(2, {shared}));
    shared.serialNumber = "OF-CONTROLLER-1";
    t.test.AddSingle("rvStorE", "\\Device\\RaidPort1", withDrives(1, {shared}));
    t.Discover();
    for (auto& [identifier, controller] : t.management.GetControllers().ByIdentifier()) {
        t.management.RefreshDriveMap(*controller, t.management.GetDriveMap());
    }
    const ZUL::Drive& kept = *t.management.GetDriveMap().at(ToZul(shared.identifier));
    EXPECT_EQ(kept.GetControllerIdentifier(), ToZul(Sim::MakeManagementGuid(1)));
    EXPECT_EQ(kept.GetSerialNumber().substr(0, 15), "OF-CONTROLLER-1");
}

// Kind 3 puts the index into the target and kind 2 puts it into the bus, both ignoring the port.
// The other kinds, 0 and 4 included, use the port as bus and ignore the index. An index is cut to
// 8 bits: 300 - 256 = 44. The host is passed through, and the unit number is 0.
TEST(ScsiAddress, RulesByDriveKind) {
    struct Case {
        std::uint8_t kind;
        std::uint8_t port;
        std::uint32_t index;
        ZUL::Scsi expected;
    };
    const Case cases[] = {
        {3, 7, 5, ZUL::Scsi(2, 0, 5, 0)},    {2, 7, 5, ZUL::Scsi(2, 5, 0, 0)},
        {1, 3, 5, ZUL::Scsi(2, 3, 0, 0)},    {0, 3, 9, ZUL::Scsi(2, 3, 0, 0)},
        {4, 3, 0, ZUL::Scsi(2, 3, 0, 0)},    {3, 0, 300, ZUL::Scsi(2, 0, 44, 0)},
        {2, 0, 300, ZUL::Scsi(2, 44, 0, 0)}, {1, 255, 300, ZUL::Scsi(2, 255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " index " << c.index);
        ZUL::Scsi address = ZUL::Drive::AddressFor(2, c.kind, c.port, c.index);
        EXPECT_EQ(address, c.expected);
        EXPECT_EQ(address.host, 2);
        EXPECT_EQ(address.GetLun(), 0);
    }
}

TEST(ScsiAddress, FormedFromTheEntryIndexAndTheDeviceOrdinal) {
    DriveTest t;
    t.test.AddSingle("rvStorE", "\\Device\\RaidPort0", withDrives(1, {drive(0x50)}));
    std::vector<Sim::ManagementDrive> list = drives(0x100, 301, 3);
    // Kinds are mixed within one reply to show that the index counts entries of all kinds: entry 5
    // gets bus 5 although it is the only one of its kind.
    list[5].kind = 2;
    list[6].kind = 1;
    list[6].port = 3;
    t.test.AddSingle("rvStorE", "\\Device\\RaidPort1", withDrives(2, list));
    t.Discover();
    ZUL::Controller& second =
        *t.management.GetControllers().ByIdentifier().at(ToZul(Sim::MakeManagementGuid(2)));
    // The controller is on the device added second, so its ordinal is 1, and the addresses below
    // must have that as host.
    ASSERT_EQ(second.GetDeviceHandle()->GetOrdinal(), 1);
    ZUL::DriveList found = t.management.GetAllDrivesInfo(second);
    ASSERT_EQ(found.size(), 301u);
    EXPECT_EQ(found[4]->GetScsi(), ZUL::Scsi(1, 0, 4, 0));
    EXPECT_EQ(found[5]->GetScsi(), ZUL::Scsi(1, 5, 0, 0));
    EXPECT_EQ(found[6]->GetScsi(), ZUL::Scsi(1, 3, 0, 0));
    EXPECT_EQ(found[300]->GetScsi(), ZUL::Scsi(1, 0, 44, 0));
}

// A drive read alone has no position in a list, so its address keeps the default value. An
// identifier the controller does not know is refused by the driver and gives a ZulException.
TEST(GetSingleDriveInfo, BuildsTheRecordWithoutAnAddress) {
    DriveTest t;
    ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, drives(0x60, 2, 3)));
    auto record = t.management.GetSingleDriveInfo(controller, ToZul(Sim::MakeManagementGuid(0x61)));
    EXPECT_EQ(record->GetIdentifier(), ToZul(Sim::MakeManagementGuid(0x61)));
    EXPECT_EQ(record->GetControllerIdentifier(), controller.GetIdentifier());
    EXPECT_EQ(record->GetScsi(), ZUL::Scsi());
    EXPECT_THROW(t.management.GetSingleDriveInfo(controller, ToZul(Sim::MakeManagementGuid(0x99))),
                 ZUL::ZulException);
    t.test.ExpectNoViolations();
}

// Asked for one drive directly, the caller has to learn that there is none. The same reply is
// merely skipped when it turns up in the fallback.
TEST(GetSingleDriveInfo, AReplyWithoutEntryIsRefused) {
    DriveTest t;
    std::vector<Sim::ManagementDrive> list = drives(0x60, 1);
    list[0].singleWithoutEntry = true;
    ZUL::Controller& controller = t.AddAndDiscover(withDrives(1, list));
    EXPECT_THROW(t.management.GetSingleDriveInfo(controller, ToZul(Sim::MakeManagementGuid(0x60))),
                 ZUL::VyreException);
}

// The machine builder's controllers report, through the management requests,
// the disks their miniport reports.
TEST(BuiltMachine, WorkstationDrivesMatchItsSataDisks) {
    Sim::SimMachine machine;
    Sim::ScopedMachine installed(machine);
    Sim::Presets::BuildSataWorkstation(machine);
    ZUL::StorageManagement management;
    management.UpdateControllers(management.GetControllers());
    ASSERT_EQ(management.GetControllers().Size(), 1u);
    ZUL::Controller& controller = *management.GetControllers().ByIdentifier().begin()->second;
    EXPECT_EQ(controller.GetType(), ZUL::ZulControllerSataRaid);
    EXPECT_EQ(controller.GetName(), "Quarn(R) SATA RAID Controller");
    management.RefreshDriveMap(controller, management.GetDriveMap());

    struct Expected {
        const char* serial;
        std::uint8_t port;
        std::uint64_t sectors;
    } expected[] = {{"QS2400A0001", 0, 937703088},
                    {"QS2400A0002", 1, 937703088},
                    {"QH1000B0003", 2, 1953525168},
                    {"QH1000B0004", 4, 1953525168}};
    ASSERT_EQ(management.GetDriveMap().size(), 4u);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.serial);
        const ZUL::Drive* match = nullptr;
        for (const auto& [identifier, drive] : management.GetDriveMap()) {
            // Searches within the text because the serial number comes back padded to its full
            // width.
            if (drive->GetSerialNumber().find(e.serial) != std::string::npos) {
                match = drive.get();
            }
        }
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(match->GetPort(), e.port);
        // For the first disk 937703088 * 512 = 480103981056 bytes, which again needs more than 32
        // bits.
        EXPECT_EQ(match->GetCapacity(), e.sectors * 512);
        // The host is 0 because the machine has a single controller, and these disks take their
        // port as bus.
        EXPECT_EQ(match->GetScsi(), ZUL::Scsi(0, e.port, 0, 0));
    }
    EXPECT_EQ(machine.Violations(), std::vector<std::string>{});
}

TEST(BuiltMachine, ServerReportsEveryControllerWithItsType) {
    Sim::SimMachine machine;
    Sim::ScopedMachine installed(machine);
    Sim::Presets::BuildMixedServer(machine);
    ZUL::StorageManagement management;
    management.UpdateControllers(management.GetControllers());
    ASSERT_EQ(management.GetControllers().Size(), 3u);
    std::map<ZUL::zul_controller_type, std::size_t> drivesByType;
    for (auto& [identifier, controller] : management.GetControllers().ByIdentifier()) {
        auto* handle = dynamic_cast<ZUL::ZulControllerHandle*>(controller->GetDeviceHandle().get());
        ASSERT_NE(handle, nullptr);
        // The identifier that discovery gave the handle has to be the key its controller is stored
        // under.
        EXPECT_EQ(handle->GetIdentifier(), identifier);
        // Counts by type, which works because the three controllers are of three types; two of one
        // type would overwrite each other.
        drivesByType[controller->GetType()] = management.GetAllDrivesInfo(*controller).size();
    }
    EXPECT_EQ(drivesByType[ZUL::ZulControllerSataRaid], 8u);
    EXPECT_EQ(drivesByType[ZUL::ZulControllerNvmeRaid], 4u);
    EXPECT_EQ(drivesByType[ZUL::ZulControllerSpanningRaid], 2u);
    EXPECT_EQ(machine.Violations(), std::vector<std::string>{});
}

} // namespace

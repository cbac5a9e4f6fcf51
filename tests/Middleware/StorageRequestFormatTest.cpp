// The exact bytes of the array, volume, drive-action and controller-policy
// requests, written here from their driver formats.
#include "ManagementTestMachine.h"

#include "sim/Faults.h"

#include "Middleware/StorageManagement.h"
#include "Middleware/VyreException.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

using MiddlewareTest::ManagementTestMachine;
using MiddlewareTest::ToZul;

using Bytes = std::vector<std::uint8_t>;

// The 16 bytes of a numbered identifier in the order they have inside a request.
Bytes guidBytes(std::uint32_t number) {
    Sim::ManagementGuid guid = Sim::MakeManagementGuid(number);
    return Bytes(guid.begin(), guid.end());
}

ZUL::_zul_guid guid(std::uint32_t number) {
    return ToZul(Sim::MakeManagementGuid(number));
}

// The numbers start again after 1000 entries, so a very long list holds duplicates: entry 1000
// equals entry 0. guidList below does not wrap, so the two describe the same drives only up to
// 1000 entries.
std::vector<ZUL::_zul_guid> guids(std::uint32_t first, std::size_t count) {
    std::vector<ZUL::_zul_guid> list;
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(guid(first + static_cast<std::uint32_t>(i % 1000)));
    }
    return list;
}

// The frame the driver expects: header, the zero word and the payload fields
// at their offsets, every other byte zero.
Bytes frame(std::uint32_t code, std::uint32_t size, const std::map<std::uint32_t, Bytes>& fields) {
    // Bytes that no field sets stay zero, among them the return code at 20 and the zero word at
    // 28. The size must cover every field, because the copies below are not checked against it.
    Bytes bytes(size, 0);
    auto put32 = [&](std::uint32_t offset, std::uint32_t value) {
        // Lowest byte first, whatever the byte order of the host: 30000 is 0x7530 and becomes 30
        // 75 00 00.
        for (int i = 0; i < 4; ++i) {
            bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    put32(0, 28);
    const char signature[] = "VYREMgmt";
    // Copies 8 characters and leaves out the terminating zero, since the time-out begins right
    // behind them at offset 12.
    std::copy(signature, signature + 8, bytes.begin() + 4);
    put32(12, 30000);
    put32(16, code);
    // The length leaves out the 28-byte header but counts the zero word, so a 48-byte request
    // stores 20.
    put32(24, size - 28);
    // Fields are written last and in order of offset. Payload offsets start at 32, and a lower one
    // would overwrite the header.
    for (const auto& [offset, field] : fields) {
        std::copy(field.begin(), field.end(), bytes.begin() + offset);
    }
    return bytes;
}

// Low byte first: 0x0102 becomes 02 01.
Bytes le16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

Bytes le64(std::uint64_t value) {
    Bytes bytes;
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return bytes;
}

// Joins the parts without padding, as the packed requests need.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Identifiers with consecutive numbers, 16 bytes each, back to back: first 0x40 and count 2 give
// the identifiers 0x40 and 0x41 in 32 bytes.
Bytes guidList(std::uint32_t first, std::size_t count) {
    Bytes all;
    for (std::size_t i = 0; i < count; ++i) {
        Bytes one = guidBytes(first + static_cast<std::uint32_t>(i));
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

// Every byte of the description differs (0xA0 to 0xCF), and so do the bytes within the size and
// the options, so a shifted or swapped field shows up in the comparison.
ZUL::_zul_new_volume_parameters newVolume() {
    ZUL::_zul_new_volume_parameters parameters;
    for (std::uint8_t i = 0; i < 48; ++i) {
        parameters.description[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    parameters.size = 0x0102030405060708ull;
    parameters.options = 0x11223344;
    return parameters;
}

// The same parameters as they must appear in the request, spelled out separately instead of copied
// from the structure, so that padding or a wrong field order is caught. They take 48 + 8 + 4 = 60
// bytes, and the two functions must be changed together.
Bytes newVolumeBytes() {
    Bytes bytes;
    for (std::uint8_t i = 0; i < 48; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(0xA0 + i));
    }
    return concat({bytes, le64(0x0102030405060708ull), {0x44, 0x33, 0x22, 0x11}});
}

// One request in three views: how to send it, what is thrown when the send fails, and the bytes
// that must reach the driver. Three tests below run through the same table, so a new row is
// covered by all of them.
struct FormatCase {
    const char* what;
    std::function<std::uint32_t(ZUL::StorageManagement&, ZUL::DeviceHandle*)>
        send; // returns the request's size
    // Compared as a whole with the exception's message, so any change of wording in the library
    // has to be made here too.
    std::string notSent;
    Bytes expected;
};

// Builds a new table at each call. The lambdas hold no machine or handle of their own; both are
// passed in when a case is sent.
std::vector<FormatCase> formatCases() {
    using SM = ZUL::StorageManagement;
    using DH = ZUL::DeviceHandle*;
    // The braces leave the name zeroed, and the loop then fills all 16 bytes with 'a' to 'p', so
    // no terminator is left in it.
    ZUL::_zul_rename_volume_request rename{guid(0x21), {}};
    for (std::uint8_t i = 0; i < 16; ++i) {
        rename.name[i] = static_cast<std::uint8_t>('a' + i);
    }
    Bytes renameName;
    for (std::uint8_t i = 0; i < 16; ++i) {
        renameName.push_back(static_cast<std::uint8_t>('a' + i));
    }
    // Most payloads follow a few patterns. A scoped query has the scope at 32 (2 for an array, 3
    // for a volume) and the identifier at 33. A change starts with the identifier at 32 and its
    // own values at 48. A flag that is on is 0x80. Drive lists are a 16-bit count followed by the
    // identifiers: a new volume has its count at 32, 60 bytes of parameters at 34 and its list at
    // 94, so two drives give 94 + 32 = 126 bytes. Fields that are zero, such as an empty count,
    // are left out of the expected maps.
    return {
        // Arrays
        {"array info, unscoped, caller's size",
         [](SM& m, DH d) { return m.InvokeGetArrayInfoIoctl(d, 300)->GetSize(); },
         "Unable to retrieve array information. IOCTL was unsuccessful.", frame(0x44020, 300, {})},
        {"single array info",
         [](SM& m, DH d) { return m.InvokeGetSingleArrayInfoIoctl(d, guid(0x30))->GetSize(); },
         "Unable to retrieve single array information. IOCTL was unsuccessful.",
         frame(0x44020, 102, {{32, {2}}, {33, guidBytes(0x30)}})},
        {"array cache enabled",
         [](SM& m, DH d) { return m.InvokeSetArrayCachePolicyIoctl(d, guid(0x30), true)->GetSize(); },
         "Unable to set array cache policy. IOCTL was unsuccessful.",
         frame(0x48054, 49, {{32, guidBytes(0x30)}, {48, {0x80}}})},
        {"array cache disabled",
         [](SM& m, DH d) { return m.InvokeSetArrayCachePolicyIoctl(d, guid(0x30), false)->GetSize(); },
         "Unable to set array cache policy. IOCTL was unsuccessful.",
         frame(0x48054, 49, {{32, guidBytes(0x30)}})},
        // Volumes
        {"volume info, unscoped, caller's size",
         [](SM& m, DH d) { return m.InvokeGetVolumeInfoIoctl(d, 200)->GetSize(); },
         "Unable to retrieve volume information. IOCTL was unsuccessful.", frame(0x44014, 200, {})},
        {"single volume info",
         [](SM& m, DH d) { return m.InvokeGetSingleVolumeInfoIoctl(d, guid(0x21))->GetSize(); },
         "Unable to retrieve single volume information. IOCTL was unsuccessful.",
         frame(0x44014, 143, {{32, {3}}, {33, guidBytes(0x21)}})},
        {"migration capabilities",
         [](SM& m, DH d) { return m.InvokeGetVolumeMigrationCapabilitiesIoctl(d, guid(0x21))->GetSize(); },
         "Unable to get volume migration capabilities. IOCTL was unsuccessful.",
         frame(0x4401C, 48, {{32, guidBytes(0x21)}})},
        {"create with 2 drives",
         [](SM& m, DH d) { return m.InvokeCreateVolumeIoctl(d, newVolume(), guids(0x40, 2))->GetSize(); },
         "Unable to create volume. IOCTL was unsuccessful.",
         frame(0x48000, 126, {{32, le16(2)}, {34, newVolumeBytes()}, {94, guidList(0x40, 2)}})},
        {"create with no drives",
         [](SM& m, DH d) { return m.InvokeCreateVolumeIoctl(d, newVolume(), {})->GetSize(); },
         "Unable to create volume. IOCTL was unsuccessful.", frame(0x48000, 94, {{34, newVolumeBytes()}})},
        {"mark volume as normal",
         [](SM& m, DH d) { return m.InvokeMarkVolumeAsNormalIoctl(d, guid(0x21))->GetSize(); },
         "Unable to mark volume as normal. IOCTL was unsuccessful.",
         frame(0x48024, 48, {{32, guidBytes(0x21)}})},
        {"delete volume", [](SM& m, DH d) { return m.InvokeDeleteVolumeIoctl(d, guid(0x21))->GetSize(); },
         "Unable to delete volume. IOCTL was unsuccessful.", frame(0x48028, 48, {{32, guidBytes(0x21)}})},
        {"rebuild with 1 drive",
         [](SM& m, DH d) { return m.InvokeRebuildVolumeIoctl(d, guid(0x21), guids(0x40, 1))->GetSize(); },
         "Unable to rebuild volume. IOCTL was unsuccessful.",
         frame(0x4802C, 69, {{32, guidBytes(0x21)}, {48, le16(1)}, {50, guidList(0x40, 1)}})},
        {"expand",
         [](SM& m, DH d) {
             // The new size follows the identifier directly as 8 bytes, which makes 32 + 16 + 8 =
             // 56.
             return m.InvokeExpandVolumeIoctl(d, {guid(0x21), 0x8877665544332211ull})->GetSize();
         },
         "Unable to expand volume. IOCTL was unsuccessful.",
         frame(0x48030, 56, {{32, guidBytes(0x21)}, {48, le64(0x8877665544332211ull)}})},
        {"change RAID level with no drives",
         [](SM& m, DH d) { return m.InvokeChangeRaidLevelIoctl(d, guid(0x21), 0x0102, 0x05, {})->GetSize(); },
         "Unable to change RAID level. IOCTL was unsuccessful.",
         frame(0x48034, 53, {{32, guidBytes(0x21)}, {48, le16(0x0102)}, {50, {0x05}}})},
        {"change RAID level with 3 drives",
         [](SM& m, DH d) {
             // The list starts at the odd offset 53, behind the 16-bit level at 48, one byte at 50
             // and the count at 51. Three drives make 53 + 3 * 16 = 101 bytes; without drives the
             // request ends at 53 and still carries a zero count.
             return m.InvokeChangeRaidLevelIoctl(d, guid(0x21), 0x0080, 0x02, guids(0x40, 3))->GetSize();
         },
         "Unable to change RAID level. IOCTL was unsuccessful.",
         frame(0x48034, 101,
               {{32, guidBytes(0x21)},
                {48, le16(0x0080)},
                {50, {0x02}},
                {51, le16(3)},
                {53, guidList(0x40, 3)}})},
        {"rename", [rename](SM& m, DH d) { return m.InvokeRenameVolumeIoctl(d, rename)->GetSize(); },
         "Unable to rename volume. IOCTL was unsuccessful.",
         frame(0x48038, 64, {{32, guidBytes(0x21)}, {48, renameName}})},
        {"verify",
         [](SM& m, DH d) {
             // This byte goes into the request unchanged, unlike the cache and write-hole
             // policies, whose value 2 is stored in the upper four bits as 0x20.
             return m.InvokeVerifyVolumeIoctl(d, {guid(0x21), 0x5A})->GetSize();
         },
         "Unable to verify volume. IOCTL was unsuccessful.",
         frame(0x4803C, 49, {{32, guidBytes(0x21)}, {48, {0x5A}}})},
        {"cancel verification",
         [](SM& m, DH d) { return m.InvokeCancelVerifyVolumeIoctl(d, guid(0x21))->GetSize(); },
         "Unable to cancel volume verification. IOCTL was unsuccessful.",
         frame(0x48040, 48, {{32, guidBytes(0x21)}})},
        {"initialize", [](SM& m, DH d) { return m.InvokeInitializeVolumeIoctl(d, guid(0x21))->GetSize(); },
         "Unable to initialize volume. IOCTL was unsuccessful.", frame(0x48044, 48, {{32, guidBytes(0x21)}})},
        {"add 2 drives to array",
         [](SM& m, DH d) { return m.InvokeAddDrivesToArrayIoctl(d, guid(0x30), guids(0x40, 2))->GetSize(); },
         "Unable to add drives to array. IOCTL was unsuccessful.",
         frame(0x48048, 82, {{32, guidBytes(0x30)}, {48, le16(2)}, {50, guidList(0x40, 2)}})},
        {"volume cache policy 2",
         [](SM& m, DH d) { return m.InvokeSetVolumeCachePolicyIoctl(d, guid(0x21), 2)->GetSize(); },
         "Unable to set volume cache policy. IOCTL was unsuccessful.",
         frame(0x4804C, 49, {{32, guidBytes(0x21)}, {48, {0x20}}})},
        {"RWH policy 2 with a journaling drive",
         [](SM& m, DH d) {
             // The journaling drive comes straight after the policy byte, at 49, so the request is
             // 49 + 16 = 65 bytes long.
             return m.InvokeSetVolumeRaidWriteHolePolicyIoctl(d, guid(0x21), 2, guid(0x40))->GetSize();
         },
         "Unable to set volume RWH policy. IOCTL was unsuccessful.",
         frame(0x48050, 65, {{32, guidBytes(0x21)}, {48, {0x20}}, {49, guidBytes(0x40)}})},
        // Drives
        {"activate LED", [](SM& m, DH d) { return m.InvokeActivateDriveLedIoctl(d, guid(0x40))->GetSize(); },
         "Unable to activate drive LED. IOCTL was unsuccessful.",
         frame(0x4801C, 48, {{32, guidBytes(0x40)}})},
        {"clear metadata",
         [](SM& m, DH d) { return m.InvokeClearDriveMetadataIoctl(d, guid(0x40))->GetSize(); },
         "Unable to clear drive metadata. IOCTL was unsuccessful.",
         frame(0x4800C, 48, {{32, guidBytes(0x40)}})},
        {"mark drive as normal",
         [](SM& m, DH d) { return m.InvokeMarkDriveAsNormalIoctl(d, guid(0x40))->GetSize(); },
         "Unable to mark drive as normal. IOCTL was unsuccessful.",
         frame(0x48010, 48, {{32, guidBytes(0x40)}})},
        {"mark as spare", [](SM& m, DH d) { return m.InvokeMarkDriveAsSpareIoctl(d, guid(0x40))->GetSize(); },
         "Unable to mark drive as spare. IOCTL was unsuccessful.",
         frame(0x48004, 48, {{32, guidBytes(0x40)}})},
        {"remove drive", [](SM& m, DH d) { return m.InvokeRemoveDriveIoctl(d, guid(0x40))->GetSize(); },
         "Unable to remove drive. IOCTL was unsuccessful.", frame(0x48020, 48, {{32, guidBytes(0x40)}})},
        {"reset SMART event",
         [](SM& m, DH d) { return m.InvokeResetSmartEventIoctl(d, guid(0x40))->GetSize(); },
         "Unable to reset SMART event. IOCTL was unsuccessful.", frame(0x48018, 48, {{32, guidBytes(0x40)}})},
        {"drive write cache on",
         [](SM& m, DH d) { return m.InvokeSetWriteCacheOnDriveIoctl(d, guid(0x40), true)->GetSize(); },
         "Unable to set drive write cache. IOCTL was unsuccessful.",
         frame(0x48014, 49, {{32, guidBytes(0x40)}, {48, {0x80}}})},
        {"unmark spare", [](SM& m, DH d) { return m.InvokeUnmarkSpareDriveIoctl(d, guid(0x40))->GetSize(); },
         "Unable to unmark spare drive. IOCTL was unsuccessful.",
         frame(0x48008, 48, {{32, guidBytes(0x40)}})},
        {"drive info, unscoped", [](SM& m, DH d) { return m.InvokeGetAllDrivesInfoIoctl(d, 201)->GetSize(); },
         "Unable to retrieve drive information. IOCTL was unsuccessful.", frame(0x4400C, 201, {})},
        {"drive info of an array",
         [](SM& m, DH d) { return m.InvokeGetDriveInfoForArrayIoctl(d, guid(0x30), 400)->GetSize(); },
         "Unable to retrieve drive information for array. IOCTL was unsuccessful.",
         frame(0x4400C, 400, {{32, {2}}, {33, guidBytes(0x30)}})},
        // Controller policies: the identifier of the controller handle.
        {"read patrol on",
         [](SM& m, DH d) { return m.InvokeSetControllerReadPatrolPolicyIoctl(d, true)->GetSize(); },
         "Unable to set read patrol policy. IOCTL was unsuccessful.",
         frame(0x4805C, 49, {{32, guidBytes(1)}, {48, {0x80}}})},
        {"ROHI off", [](SM& m, DH d) { return m.InvokeSetControllerRohiPolicyIoctl(d, false)->GetSize(); },
         "Unable to set controller rohi policy. IOCTL was unsuccessful.",
         frame(0x48058, 49, {{32, guidBytes(1)}})},
    };
}

// A SATA device of controller 1 that knows array 0x30, and its opened handle
// with its controller identifier assigned.
struct FormatTest {
    // Declared before the handle so that it is destroyed after it: the device is closed while the
    // simulated machine is still installed.
    ManagementTestMachine test;
    std::shared_ptr<ZUL::ZulControllerHandle> handle;
    FormatTest() {
        Sim::ManagementController controller = MiddlewareTest::Controller(1);
        // The array cases in the table name this identifier, so the number must stay the same in
        // both places.
        controller.arrays = {Sim::MakeManagementGuid(0x30)};
        handle = test.OpenSata(controller);
        // The controller policy calls take no identifier as an argument, and their expected bytes
        // hold identifier 1 at offset 32. It has to be set before such a request is sent.
        handle->SetIdentifier(guid(1));
    }
};

TEST(StorageRequestFormat, EveryRequestHasItsExactBytes) {
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.what);
        // A new machine for every case, so its log holds that case's request alone.
        FormatTest t;
        ZUL::StorageManagement management;
        EXPECT_EQ(c.send(management, t.handle.get()), c.expected.size());
        auto log = t.test.machine.Log();
        // Exactly one entry: opening the device sends nothing, and no request is split in two or
        // repeated. Being an assertion, it also protects the accesses to log[0] and ends the whole
        // test when it fails.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].ioControlCode, 0x4D008u);
        // The reply gets as much room as the request, so the size a caller chooses also limits how
        // much can come back.
        EXPECT_EQ(log[0].outputSize, c.expected.size());
        EXPECT_EQ(log[0].input, c.expected);
    }
}

TEST(StorageRequestFormat, EveryRequestNotSentThrowsItsMessage) {
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.what);
        FormatTest t;
        // The pattern "*" matches every kind of request, so the table needs no kind of its own for
        // each case.
        t.test.machine.InjectFault(Sim::Faults::Win32Error("*", 1117));
        ZUL::StorageManagement management;
        try {
            c.send(management, t.handle.get());
            ADD_FAILURE() << "no exception";
        } catch (const ZUL::VyreException& thrown) {
            EXPECT_EQ(thrown.GetMessageText(), c.notSent);
            // The exception carries the system's error code from the failed send, beside the
            // message of the operation.
            EXPECT_EQ(thrown.GetCode(), 1117u);
        }
    }
}

TEST(StorageRequestFormat, TheDriverAcceptsTheChangeRequests) {
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.what);
        FormatTest t;
        ZUL::StorageManagement management;
        c.send(management, t.handle.get());
        // The kind comes from what the simulated driver logged. Kinds with "info" or "migration"
        // in their name are left out, as this test is about changes; for the others, the driver
        // must have had nothing to object to.
        std::string kind = t.test.machine.Log().at(0).kind;
        if (kind.find("info") == std::string::npos && kind.find("migration") == std::string::npos) {
            t.test.ExpectNoViolations();
        }
    }
}

TEST(StorageRequestFormat, DriveListsAreCutTo16Bits) {
    FormatTest t;
    ZUL::StorageManagement management;
    // 65537 is 0x10001, so its low 16 bits are 1. A list cut to match its count keeps one drive;
    // if only the count were cut, over a megabyte of identifiers would follow a count of 1.
    std::vector<ZUL::_zul_guid> many = guids(0x40, 65537);
    auto rebuild = management.InvokeRebuildVolumeIoctl(t.handle.get(), guid(0x21), many);
    auto create = management.InvokeCreateVolumeIoctl(t.handle.get(), newVolume(), many);
    auto change = management.InvokeChangeRaidLevelIoctl(t.handle.get(), guid(0x21), 1, 1, many);
    auto add = management.InvokeAddDrivesToArrayIoctl(t.handle.get(), guid(0x30), many);
    // The entries come in the order of the four calls above, and the checks below rely on that.
    auto log = t.test.machine.Log();
    ASSERT_EQ(log.size(), 4u);
    // The one drive kept is the first of the list. The list ends at 50 + 16 = 66, and this request
    // has three more zero bytes after it, as in the one-drive row of the table; the request that
    // adds drives to an array ends at 66.
    EXPECT_EQ(log[0].input,
              frame(0x4802C, 69, {{32, guidBytes(0x21)}, {48, le16(1)}, {50, guidList(0x40, 1)}}));
    EXPECT_EQ(log[1].input,
              frame(0x48000, 110, {{32, le16(1)}, {34, newVolumeBytes()}, {94, guidList(0x40, 1)}}));
    EXPECT_EQ(
        log[2].input,
        frame(0x48034, 69,
              {{32, guidBytes(0x21)}, {48, le16(1)}, {50, {1}}, {51, le16(1)}, {53, guidList(0x40, 1)}}));
    EXPECT_EQ(log[3].input,
              frame(0x48048, 66, {{32, guidBytes(0x30)}, {48, le16(1)}, {50, guidList(0x40, 1)}}));
    t.test.ExpectNoViolations();
}

TEST(StorageRequestFormat, ControlCodesFollowTheReadAndWriteRule) {
    // Function 8 as a read is 0x44000 + 4 * 8 = 0x44020; 0x0D as a change is 0x48000 + 0x34 =
    // 0x48034.
    EXPECT_EQ(ZUL::ReadControlCode(0x8), 0x44020u);
    EXPECT_EQ(ZUL::WriteControlCode(0x0D), 0x48034u);
    EXPECT_EQ(ZUL::SET_VOLUME_RWH_POLICY_VYRE_MGMT_IOCTL::ControlCode(), 0x48050u);
    // A reply starts its entries at 34, behind the frame and the 16-bit count. 784 drives of 167
    // bytes give 34 + 130928 = 130962, which no longer fits in 16 bits, so sizes must be kept in
    // 32. One controller entry of 335 bytes gives 369.
    EXPECT_EQ(ZUL::DriveInfoSize(784), 130962u);
    EXPECT_EQ(ZUL::ControllerInfoSize(1), 369u);
}

} // namespace

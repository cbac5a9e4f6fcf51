// The NVMe RAID and spanning controllers of the simulated machine: the
// controller dictionary with the fields the model reads, the RAID driver's
// version requests and the link capabilities of their RAID disks.
#include "sim/NvmeRaidDriver.h"
#include "ioctl/CIoctl.h"
#include "ioctl/CIoctlNvmeLinkCapabilities.h"
#include "ioctl/CIoctlRaidGetVersion.h"
#include "platform/ByteOrder.h"
#include "platform/DeviceIoEntryPoints.h"
#include "sim/DictionaryDriver.h"
#include "sim/Presets.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using Error = CConsolidatedError;
namespace Wire = Sim::DictionaryWire;

class NvmeRaidDriverTest : public testing::Test {
protected:
    // The server's NVMe controller has four RAID disks, the spanning one two.
    NvmeRaidDriverTest() : scoped_(machine_), server_(Sim::Presets::BuildMixedServer(machine_)) {
        EXPECT_EQ(server_.nvme.raidConfig->DiskCount(), 4u);
        EXPECT_EQ(server_.spanning.raidConfig->DiskCount(), 2u);
    }

    // The handles are closed in the destructor's body, while scoped_ and machine_ still exist; the
    // members are destroyed only after it.
    ~NvmeRaidDriverTest() override {
        for (HANDLE handle : opened_) {
            closeHandlePtr(handle);
        }
    }

    // The pointers refer into server_ and stay valid as long as the fixture does. The order
    // matters: the dictionary test matches its list of types to it by position, nvme first and
    // spanning second.
    std::array<const Sim::BuiltController*, 2> controllers() const {
        return {&server_.nvme, &server_.spanning};
    }

    // Opens the controller through the library's entry point and leaves the closing to the
    // destructor, so a test that ends early at an ASSERT leaks no handle.
    HANDLE open(const Sim::BuiltController& built) {
        HANDLE handle = createFileAPtr(built.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OVERLAPPED, nullptr);
        opened_.push_back(handle);
        return handle;
    }

    Sim::SimMachine machine_;
    Sim::ScopedMachine scoped_;
    Sim::Presets::MixedServer server_;
    std::vector<HANDLE> opened_;
};

TEST_F(NvmeRaidDriverTest, TheControllerDictionaryHasEveryFieldTheModelReads) {
    // miniport selects which of the two published dictionaries must hold the field; the field has
    // to be present there with exactly this size code.
    const struct {
        bool miniport;
        std::uint32_t number;
        std::uint32_t sizeCode;
    } fields[] = {{false, 0, Wire::BYTES64}, {false, 1, Wire::BYTES64}, {false, 2, Wire::BYTES64},
                  {false, 4, Wire::U8},      {false, 6, Wire::U32},     {false, 9, Wire::U8},
                  {true, 3, Wire::U32}};
    // The expected first byte of field 4, in the order of controllers(): 2 for the nvme controller
    // and 3 for the spanning one.
    const std::uint8_t types[] = {2, 3};
    int index = 0;
    for (const Sim::BuiltController* built : controllers()) {
        SCOPED_TRACE(built->path);
        Sim::ControllerDictionaries& published =
            built->device->Handler<Sim::DictionaryDriver>()->Dictionaries();
        for (const auto& field : fields) {
            SCOPED_TRACE(field.number);
            const Sim::SimDictionary* dictionary =
                (field.miniport ? published.miniport : published.raidPort).Find(Wire::CONTROLLER);
            ASSERT_NE(dictionary, nullptr);
            int at = dictionary->FieldIndex(Wire::Controller(field.number));
            // FieldIndex gives -1 for an unknown field, so this has to stop the test before the
            // result is used as an index.
            ASSERT_GE(at, 0);
            EXPECT_EQ(dictionary->fields[static_cast<std::size_t>(at)].sizeCode, field.sizeCode);
        }
        // A dictionary keeps its definitions in fields and the values in instances, both in the
        // same order. A value is therefore found with the index of its definition.
        const Sim::SimDictionary& raid = *published.raidPort.Find(Wire::CONTROLLER);
        const auto& instance = raid.instances.at(0);
        EXPECT_EQ(instance.at(static_cast<std::size_t>(raid.FieldIndex(Wire::Controller(4)))).at(0),
                  types[index++]);
        auto driverVersion = built->model->driverVersion.Bytes();
        const auto& value = instance.at(static_cast<std::size_t>(raid.FieldIndex(Wire::Controller(2))));
        // Compares the bytes of the version record only; the field may be longer than the record.
        EXPECT_TRUE(std::equal(driverVersion.begin(), driverVersion.end(), value.begin()));
    }
}

// Missing fields and wrong sizes are made in the published dictionary; the
// driver's replies follow them.
TEST_F(NvmeRaidDriverTest, RemovedAndRedefinedFieldsShowInTheAnswers) {
    // A reference to the published dictionary and not a copy, so the edits below change what the
    // driver publishes.
    Sim::SimDictionary& raid =
        *server_.nvme.device->Handler<Sim::DictionaryDriver>()->Dictionaries().raidPort.Find(
            Wire::CONTROLLER);
    raid.RemoveField(Wire::Controller(2));
    raid.Redefine(Wire::Controller(4), Wire::U32);
    EXPECT_EQ(raid.FieldIndex(Wire::Controller(2)), -1);
    // Removing a field must take its definition and its value together, otherwise the indexes of
    // the later fields would point at the wrong values.
    EXPECT_EQ(raid.fields.size(), 8u);
    EXPECT_EQ(raid.instances.at(0).size(), 8u);
    // The index is looked up after the removal, because the fields behind a removed one move down.
    int type = raid.FieldIndex(Wire::Controller(4));
    ASSERT_GE(type, 0);
    EXPECT_EQ(raid.fields[static_cast<std::size_t>(type)].sizeCode, Wire::U32);
    // The type is kept, zero-padded to the new size.
    EXPECT_EQ(raid.instances.at(0).at(static_cast<std::size_t>(type)),
              (std::vector<std::uint8_t>{2, 0, 0, 0}));
    raid.RemoveField(Wire::Controller(63)); // not a field: nothing changes
    EXPECT_EQ(raid.fields.size(), 8u);
}

// Sends both kinds of version request to each controller, first as the current generation and then
// as the old one. The library has to find the right form by itself, and the result is compared
// with the record kept in the model.
TEST_F(NvmeRaidDriverTest, TheVersionRequestsAreAnsweredInBothForms) {
    for (bool legacy : {false, true}) {
        for (const Sim::BuiltController* built : controllers()) {
            SCOPED_TRACE(built->path + (legacy ? " legacy" : ""));
            // This global is shared by all requests. Resetting it makes each controller start from
            // the framed form, so that a switch made for an earlier controller does not hide
            // whether this one causes the switch as well.
            directRaidIoctlMode = false;
            built->model->generation =
                legacy ? Sim::DriverGeneration::Legacy : Sim::DriverGeneration::Current;
            HANDLE device = open(*built);
            const struct {
                DWORD kind;
                Sim::VersionRecord record;
            } versions[] = {{RaidGetVersion::KIND_RAID_DRIVER, built->model->driverVersion},
                            {RaidGetVersion::KIND_OPTION_ROM, *built->model->optionRomVersion}};
            for (const auto& version : versions) {
                CIoctlRaidGetVersion request(device, version.kind);
                Error sent = request.Invoke();
                ASSERT_TRUE(Error::IsSuccessful(sent)) << sent.ErrorMessageText();
                EXPECT_EQ(request.IsLegacyForm(), legacy);
                auto expected = version.record.Bytes();
                EXPECT_EQ(std::memcmp(request.GetRaidVer(), expected.data(), expected.size()), 0);
            }
        }
    }
    EXPECT_EQ(machine_.Violations(), std::vector<std::string>{});
}

TEST_F(NvmeRaidDriverTest, EachRaidDiskHasItsLinkCapabilities) {
    server_.spanning.device->Handler<Sim::NvmeRaidDriver>()->SetLink(1, {4, 2});
    const struct {
        const Sim::BuiltController* built;
        DWORD disk;
        bool known;
        std::uint16_t speed;
        std::uint16_t width;
    } cases[] = {{&server_.nvme, 0, true, 3, 4},     {&server_.nvme, 1, true, 3, 4},
                 {&server_.spanning, 1, true, 4, 2}, {&server_.nvme, 3, true, 3, 4},
                 {&server_.nvme, 4, false, 0, 0},    {&server_.spanning, 0x100, false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.built->path + " disk " + std::to_string(c.disk));
        GetNVMeLinkCapabilities request(open(*c.built), c.disk);
        Error sent = request.Invoke();
        ASSERT_TRUE(Error::IsSuccessful(sent)) << sent.ErrorMessageText();
        Error checked = request.Verify();
        if (!c.known) {
            // No such disk: the driver's return code says so.
            EXPECT_EQ(checked.GetErrorCode(), Error::DRIVER_ERROR_SRB_RETURN_CODE);
            continue;
        }
        ASSERT_TRUE(Error::IsSuccessful(checked)) << checked.ErrorMessageText();
        EXPECT_EQ(request.GetBytesReturned(), 32u);
        EXPECT_EQ(Platform::ReadLe16(request.GetOutBuffer() + 28), c.speed);
        EXPECT_EQ(Platform::ReadLe16(request.GetOutBuffer() + 30), c.width);
    }
    EXPECT_EQ(machine_.CountOf(Sim::MiniportKinds::NVME_LINK), 6u);
    EXPECT_EQ(machine_.Violations(), std::vector<std::string>{});
}

} // namespace

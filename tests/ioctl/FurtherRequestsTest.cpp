// The request classes that the library itself never sends: each one's input as
// it leaves, its refusal of too small an input, its failed allocation and its
// reply checks, against a device that records the input and answers as told.
#include "IoctlTestSupport.h"

#include "ioctl/CIoctlCsmi.h"
#include "ioctl/CIoctlDiskSetDiskAttributes.h"
#include "ioctl/CIoctlMpPingToLocate.h"
#include "ioctl/CIoctlPhotocopier.h"
#include "ioctl/CIoctlScsiMpIdentify.h"
#include "ioctl/CIoctlScsiPassThroughDirect.h"
#include "ioctl/CIoctlStorageGetDriveIdentifyData.h"
#include "sim/SimDevice.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace IoctlTest;
using Error = CConsolidatedError;

// Keeps the last input and answers with the bytes returned and the return code set.
class RecordingDevice : public Sim::SimDevice {
public:
    std::string Classify(const Sim::IoRequest&) const override { return "further"; }
    Sim::IoReply Control(const Sim::IoRequest& request) override {
        controlCode = request.ioControlCode;
        input.assign(request.input, request.input + request.inputSize);
        Sim::IoReply reply;
        DWORD copied = std::min(request.inputSize, request.outputSize);
        if (request.output != nullptr && request.input != nullptr && copied > 0) {
            std::memmove(request.output, request.input, copied);
            if (copied >= ScsiMiniport::HEADER_SIZE) {
                Platform::WriteLe32(request.output + ScsiMiniport::OFFSET_RETURN_CODE, returnCode);
            }
        }
        reply.bytesReturned = bytesReturned.value_or(copied);
        return reply;
    }

    DWORD controlCode = 0;
    std::vector<std::uint8_t> input;
    std::optional<DWORD> bytesReturned;
    DWORD returnCode = 0;
};

class FurtherRequestsTest : public testing::Test {
protected:
    static constexpr const char* PATH = "\\\\.\\FurtherDevice0";

    FurtherRequestsTest() : scoped(machine) {
        machine.AddDevice(PATH, device);
        handle = createFileAPtr(PATH, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~FurtherRequestsTest() override { closeHandlePtr(handle); }

    Sim::SimMachine machine;
    Sim::ScopedMachine scoped;
    std::shared_ptr<RecordingDevice> device = std::make_shared<RecordingDevice>();
    HANDLE handle = INVALID_HANDLE_VALUE;
};

struct MiniportFrameCase {
    const char* name;
    std::function<std::unique_ptr<CIoctScsiMiniport>(HANDLE)> make;
    const char* signature;
    DWORD length;
};

TEST_F(FurtherRequestsTest, MiniportFramesCarryTheirSignatureAndLength) {
    const MiniportFrameCase cases[] = {
        {"create", [](HANDLE h) { return std::make_unique<CIoctlPhotocopierCreate>(h); }, "VyreRdpt", 44},
        {"destroy", [](HANDLE h) { return std::make_unique<CIoctlPhotocopierDestroy>(h); }, "VyreRdpt", 20},
        {"list", [](HANDLE h) { return std::make_unique<CIoctlPhotocopierListConfiguration>(h); }, "VyreRdpt",
         3388},
        {"remove", [](HANDLE h) { return std::make_unique<CIoctlPhotocopierRemoveCopy>(h); }, "VyreRdpt", 24},
        {"insert", [](HANDLE h) { return std::make_unique<CIoctlPhotocopierInsertCopy>(h); }, "VyreRdpt", 24},
        {"disable", [](HANDLE h) { return std::make_unique<CIoctlPhotocopierHwIoDisable>(h); }, "VyreRdpt",
         24},
        {"enable", [](HANDLE h) { return std::make_unique<CIoctlPhotocopierHwIoEnable>(h); }, "VyreRdpt", 24},
        {"identify", [](HANDLE h) { return std::make_unique<CIoctlScsiMpIdentify>(h, 0); }, "VyreRdpt", 528},
        {"ping", [](HANDLE h) { return std::make_unique<CIoctlMpPingToLocate>(h, 3); }, "QuarnATA", 24},
    };
    for (const MiniportFrameCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<CIoctScsiMiniport> request = test.make(handle);
        device->returnCode = request->GetExpectedReturnCode();
        ExpectSuccess(request->Invoke());
        ExpectSuccess(request->Verify());
        EXPECT_EQ(device->controlCode, 0x4D008u); // IOCTL_SCSI_MINIPORT
        ASSERT_GE(device->input.size(), ScsiMiniport::HEADER_SIZE);
        EXPECT_EQ(U32(device->input, ScsiMiniport::OFFSET_HEADER_LENGTH), 28u);
        EXPECT_EQ(Text(device->input, ScsiMiniport::OFFSET_SIGNATURE, 8), test.signature);
        EXPECT_EQ(U32(device->input, ScsiMiniport::OFFSET_LENGTH), test.length);
    }
}

TEST_F(FurtherRequestsTest, PingToLocateIsTheCapabilitiesFormWithoutData) {
    CIoctlMpPingToLocate request(handle, 5);
    ExpectSuccess(request.Invoke());
    ASSERT_EQ(device->input.size(), 52u);
    EXPECT_EQ(U32(device->input, 28), 52u);
    EXPECT_EQ(U32(device->input, 40), 52u);
    EXPECT_EQ(U32(device->input, 44), 0u);
    EXPECT_EQ(U32(device->input, ScsiMiniport::OFFSET_RETURN_CODE), 5u << 16);
}

TEST_F(FurtherRequestsTest, StorageAndDiskRequestsBuildTheirRecords) {
    CIoctlStorageGetDriveIdentifyData identify(handle);
    ExpectSuccess(identify.Invoke());
    EXPECT_EQ(device->controlCode, StorageDriveIdentify::CONTROL_CODE);
    ASSERT_EQ(device->input.size(), 33u);
    std::vector<std::uint8_t> expected(33, 0);
    expected[6] = 0xEC;
    EXPECT_EQ(device->input, expected);

    CIoctlDiskSetDiskAttributes attributes(handle);
    ExpectSuccess(attributes.Invoke());
    EXPECT_EQ(device->controlCode, 0x7C0F4u);
    ASSERT_EQ(device->input.size(), 40u);
    EXPECT_EQ(U32(device->input, 0), 40u); // version
    EXPECT_EQ(U32(device->input, 8), 0u);  // attributes
    EXPECT_EQ(U32(device->input, 16), 1u); // mask: offline
    for (std::size_t offset : {4u, 12u, 20u, 24u, 28u, 32u, 36u}) {
        EXPECT_EQ(U32(device->input, offset), 0u) << offset;
    }
}

TEST_F(FurtherRequestsTest, PassThroughDirectRecordsPointAtTheRequestsDataBuffer) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CIoctlScsiPassThroughDirect>(HANDLE)> make;
        std::vector<std::uint8_t> cdb;
        DWORD dataSize;
        UCHAR direction;
    };
    const Case cases[] = {
        {"test unit ready",
         [](HANDLE h) { return std::make_unique<CIoctlScsiPtdTestUnitReady>(h); },
         {0x00, 0, 0, 0, 0, 0},
         0,
         SCSI_IOCTL_DATA_UNSPECIFIED},
        {"inquiry",
         [](HANDLE h) { return std::make_unique<CIoctlScsiPtdInquiry>(h); },
         {0x12, 0, 0, 0, 96, 0},
         96,
         SCSI_IOCTL_DATA_IN},
        {"diagnostics",
         [](HANDLE h) { return std::make_unique<CIoctlScsiPtdReceiveDiagnostics>(h, 0x40); },
         {0x1C, 1, 0x40, 0x02, 0x00, 0},
         512,
         SCSI_IOCTL_DATA_IN},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<CIoctlScsiPassThroughDirect> request = test.make(handle);
        ExpectSuccess(request->Invoke());
        EXPECT_EQ(device->controlCode, IOCTL_SCSI_PASS_THROUGH_DIRECT);
        ASSERT_EQ(device->input.size(), sizeof(SCSI_PASS_THROUGH_DIRECT));
        SCSI_PASS_THROUGH_DIRECT sent{};
        std::memcpy(&sent, device->input.data(), sizeof sent);
        EXPECT_EQ(sent.Length, sizeof(SCSI_PASS_THROUGH_DIRECT));
        EXPECT_EQ(sent.CdbLength, 6);
        EXPECT_EQ(sent.DataIn, test.direction);
        EXPECT_EQ(sent.TimeOutValue, 1000u);
        EXPECT_EQ(sent.DataTransferLength, test.dataSize);
        EXPECT_EQ(std::vector<std::uint8_t>(sent.Cdb, sent.Cdb + 6), test.cdb);
        BYTE* data = request->GetData();
        EXPECT_EQ(sent.DataBuffer, test.dataSize == 0 ? nullptr : data);
        // Sent again after its output was given back, the record built before points at the new data buffer.
        ExpectSuccess(request->FreeOutputBuffer());
        ExpectSuccess(request->Invoke());
        std::memcpy(&sent, device->input.data(), sizeof sent);
        EXPECT_EQ(sent.DataBuffer, test.dataSize == 0 ? nullptr : request->GetData());
    }
}

TEST_F(FurtherRequestsTest, PassThroughReplyChecksNameTheirClass) {
    struct Case {
        DWORD bytesReturned;
        DWORD code;
        const char* message;
    };
    const Case cases[] = {
        {57, 0xA0040402,
         "Driver Buffer Overrun in CIoctlScsiPtdTestUnitReady::_realVerify, BytesReturned: 57, "
         "OutBufferSize: 56"},
        {55, 0xA0040403,
         "Short driver response in CIoctlScsiPtdTestUnitReady::_realVerify, BytesReturned: 55, "
         "BytesExpected: 56"},
    };
    for (const Case& test : cases) {
        device->bytesReturned = test.bytesReturned;
        CIoctlScsiPtdTestUnitReady request(handle);
        ExpectSuccess(request.Invoke());
        ExpectError(request.Verify(), Error::ERROR_TYPE_CODE, test.code, test.message);
    }
    device->bytesReturned = 10;
    CIoctlScsiPtdReceiveDiagnostics diagnostics(handle, 0);
    ExpectSuccess(diagnostics.Invoke());
    ExpectError(diagnostics.Verify(), Error::ERROR_TYPE_CODE, 0xA0040403,
                "Short driver response in CIoctlScsiPtdReceiveDiagnostics::_realVerify, BytesReturned: 10, "
                "BytesExpected: 56");
    CIoctlScsiPtdTestUnitReady unsent(handle);
    ExpectError(unsent.Verify(), Error::ERROR_TYPE_CODE, 0xA0030132);
}

TEST_F(FurtherRequestsTest, TooSmallInputsFailBeforeSending) {
    struct Case {
        std::function<std::unique_ptr<CIoctl>(HANDLE)> make;
        const char* message;
    };
    const Case cases[] = {
        {[](HANDLE h) { return std::make_unique<CIoctlScsiPtdInquiry>(h, 55); },
         "InBufferSize is too small, must be >= sizeof(SCSI_PASS_THROUGH_DIRECT) "
         "CIoctlScsiPtdInquiry::_realFormatInputBuffer"},
        {[](HANDLE h) { return std::make_unique<CIoctlCspInquiry>(h, 96, 372 + 95); },
         "InBufferSize is too small, must be >= sizeof(CSMI_SAS_SSP_PASSTHRU_BUFFER) + AllocationLength  "
         "CIoctlCspInquiry::_realFormatInputBuffer"},
        {[](HANDLE h) { return std::make_unique<CIoctlStorageGetDriveIdentifyData>(h, 32); },
         "InBufferSize is too small, must be >= sizeof(ATA_COMMAND_BLOCK) + 17 "
         "CIoctlStorageGetDriveIdentifyData::_realFormatInputBuffer"},
        {[](HANDLE h) { return std::make_unique<CIoctlDiskSetDiskAttributes>(h, 39); },
         "InBufferSize is too small, must be >= sizeof(SET_DISK_ATTRIBUTES) "
         "CIoctlDiskSetDiskAttributes::_realFormatInputBuffer"},
    };
    for (const Case& test : cases) {
        device->input.clear();
        std::unique_ptr<CIoctl> request = test.make(handle);
        ExpectError(request->Invoke(), Error::ERROR_TYPE_CODE, 0xA0030137, test.message);
        EXPECT_TRUE(device->input.empty());
    }
}

TEST_F(FurtherRequestsTest, FailedAllocationsNameTheClassAndWorker) {
    RequestBufferMemory previous =
        SetRequestBufferMemory({[](std::size_t) -> void* { return nullptr; }, std::free});
    CIoctlScsiPtdTestUnitReady request(handle);
    CConsolidatedError error = request.Invoke();
    EXPECT_EQ(error.GetErrorType(), Error::ERROR_TYPE_WIN32);
    EXPECT_EQ(error.GetWin32Error(), static_cast<DWORD>(ERROR_OUTOFMEMORY));
    EXPECT_NE(error.DebugInformationText().find(
                  "malloc returned null in CIoctlScsiPtdTestUnitReady::_realFormatInputBuffer"),
              std::string::npos);
    SetRequestBufferMemory(previous);
}

TEST_F(FurtherRequestsTest, CsmiPassThroughCarriesTheCommandAndChecksTheDriversStatus) {
    CIoctlCspReportLuns luns(handle, 0x10000 + 8);
    ExpectSuccess(luns.Invoke());
    ASSERT_EQ(device->input.size(), 372u + 0x10008u);
    EXPECT_EQ(Text(device->input, ScsiMiniport::OFFSET_SIGNATURE, 7), "CSMISAS");
    EXPECT_EQ(U32(device->input, ScsiMiniport::OFFSET_TIMEOUT), 1000u);
    EXPECT_EQ(device->input[Csmi::OFFSET_CDB_LENGTH], 12);
    EXPECT_EQ(device->input[Csmi::OFFSET_CDB], 0xA0);
    EXPECT_EQ(std::vector<std::uint8_t>(device->input.begin() + Csmi::OFFSET_CDB + 6,
                                        device->input.begin() + Csmi::OFFSET_CDB + 10),
              (std::vector<std::uint8_t>{0x00, 0x01, 0x00, 0x08}));
    EXPECT_EQ(U32(device->input, Csmi::OFFSET_DATA_LENGTH), 0x10008u);
    EXPECT_EQ(U32(device->input, Csmi::OFFSET_FLAGS), Csmi::FLAG_READ);

    device->returnCode = 1;
    CIoctlCspTestUnitReady ready(handle);
    ExpectError(ready.Invoke(), Error::ERROR_TYPE_CODE, 0xA0040406,
                "CSMI SSP Passthrough returned error status");

    // A reply too short to hold the driver's status is a failure, never read.
    device->returnCode = 0;
    device->bytesReturned = 12;
    CIoctlCspInquiry inquiry(handle);
    ExpectError(inquiry.Invoke(), Error::ERROR_TYPE_CODE, 0xA0040406,
                "CSMI SSP Passthrough returned error status");
}

} // namespace

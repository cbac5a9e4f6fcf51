// IOCTL_DISK_UPDATE_PROPERTIES on a physical drive's handle.
#include "IoctlTestSupport.h"

#include "ioctl/CIoctlDiskUpdateProperties.h"

namespace {

using namespace IoctlTest;

using DiskUpdatePropertiesTest = SataMachineTest;

// The request carries no data in either direction, so both buffers stay null even after a
// successful send and verification.
TEST_F(DiskUpdatePropertiesTest, PlainRequestWithoutBuffers) {
    HANDLE drive = createFileAPtr("\\\\.\\PhysicalDrive0", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    CIoctlDiskUpdateProperties request(drive);
    // Built as device type 7 shifted by 16 plus function 0x50 shifted by 2: 0x70000 + 0x140 =
    // 0x70140.
    EXPECT_EQ(request.GetControlCode(), 0x70140u);
    // With a minimum of 0, Verify accepts the empty reply.
    EXPECT_EQ(request.GetMinimumReply(), 0u);
    ExpectSuccess(request.Invoke());
    ExpectSuccess(request.Verify());
    EXPECT_EQ(request.GetInBuffer(), nullptr);
    EXPECT_EQ(request.GetOutBuffer(), nullptr);

    auto sent = machine_.LogOf(Sim::PhysicalDriveKinds::UPDATE_PROPERTIES);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "\\\\.\\PhysicalDrive0");
    EXPECT_EQ(sent[0].ioControlCode, 0x70140u);
    EXPECT_TRUE(sent[0].input.empty());
    EXPECT_EQ(sent[0].outputSize, 0u);
    // The handle alone selects the drive: the first drive counts one update and the second none.
    EXPECT_EQ(preset_.physicalDrives[0]->propertyUpdates, 1u);
    EXPECT_EQ(preset_.physicalDrives[1]->propertyUpdates, 0u);
    closeHandlePtr(drive);
    ExpectNoViolations();
}

TEST_F(DiskUpdatePropertiesTest, FailureOfTheDriveIsAWin32Error) {
    machine_.InjectFault(
        Sim::Faults::Win32Error(Sim::PhysicalDriveKinds::UPDATE_PROPERTIES, ERROR_ACCESS_DENIED));
    HANDLE drive = createFileAPtr("\\\\.\\PhysicalDrive1", GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    CIoctlDiskUpdateProperties request(drive);
    CConsolidatedError error = request.Invoke();
    ExpectError(error, 1, 0x20000001);
    EXPECT_EQ(error.GetWin32Error(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    closeHandlePtr(drive);
}

} // namespace

#include "platform/Machine.h"
#include "platform/Clock.h"
#include "platform/DeviceIoEntryPoints.h"
#include "platform/ProcessState.h"
#include "platform/ThreadState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lets every open, control call and close succeed and keeps what the tests compare later.
class RecordingMachine : public Platform::EmptyMachine {
public:
    HANDLE CreateFileA(LPCSTR path, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE) override {
        opened.push_back(path);
        // An arbitrary non-null value; it only has to come back unchanged in the control call and
        // the close.
        return reinterpret_cast<HANDLE>(0x42);
    }
    BOOL DeviceIoControl(HANDLE device, DWORD controlCode, LPVOID, DWORD, LPVOID, DWORD,
                         LPDWORD bytesReturned, OVERLAPPED*) override {
        lastDevice = device;
        lastCode = controlCode;
        *bytesReturned = 7;
        return TRUE;
    }
    BOOL CloseHandle(HANDLE device) override {
        closed.push_back(device);
        return TRUE;
    }

    std::vector<std::string> opened;
    std::vector<HANDLE> closed;
    HANDLE lastDevice = nullptr;
    DWORD lastCode = 0;
};

TEST(Machine, DefaultMachineFindsNoSuchDevice) {
    HANDLE device = createFileAPtr("\\\\.\\AxoNoSuchDevice42", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_EQ(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Platform::GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Machine, EmptyMachineHasNoDevices) {
    Platform::EmptyMachine machine;
    Platform::SetLastError(0);
    EXPECT_EQ(machine.CreateFileA("\\\\.\\PhysicalDrive0", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(Platform::GetLastError(), ERROR_FILE_NOT_FOUND);
    Platform::SetLastError(0);
    EXPECT_EQ(machine.CreateFile2(AXO_W("\\\\?\\Global\\GlobalRoot\\Device\\RaidPort0"), GENERIC_READ, 0,
                                  OPEN_EXISTING, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(Platform::GetLastError(), ERROR_FILE_NOT_FOUND);

    HDEVINFO devices = machine.SetupDiGetClassDevsExW(
        nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES, nullptr, nullptr, nullptr);
    ASSERT_NE(devices, nullptr);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    EXPECT_FALSE(machine.SetupDiEnumDeviceInfo(devices, 0, &device));
    EXPECT_EQ(Platform::GetLastError(), ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(machine.SetupDiDestroyDeviceInfoList(devices));
}

TEST(Machine, EntryPointsReachTheInstalledMachine) {
    RecordingMachine machine;
    Platform::InstallMachine(&machine);
    HANDLE device =
        createFileAPtr("\\\\?\\Global\\GlobalRoot\\Device\\Raid0", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD returned = 0;
    EXPECT_TRUE(deviceIoControlPtr(device, 0x4D008, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_TRUE(closeHandlePtr(device));
    EXPECT_EQ(machine.opened, std::vector<std::string>{"\\\\?\\Global\\GlobalRoot\\Device\\Raid0"});
    EXPECT_EQ(machine.lastDevice, device);
    EXPECT_EQ(machine.lastCode, 0x4D008u);
    EXPECT_EQ(returned, 7u);
    EXPECT_EQ(machine.closed, std::vector<HANDLE>{device});
}

int resetCount = 0;
void countReset() {
    ++resetCount;
}

TEST(ProcessState, ResetRestoresEntryPointsMachineAndRegisteredState) {
    // The static makes the registration happen once per process, even if the test is repeated;
    // otherwise one reset might count more than once.
    static const bool registered = Platform::RegisterProcessStateReset(&countReset);
    ASSERT_TRUE(registered);
    RecordingMachine machine;
    Platform::InstallMachine(&machine);
    createFileAPtr = nullptr;
    deviceIoControlPtr = nullptr;
    closeHandlePtr = nullptr;
    // Compared as a difference, since the counter keeps its value between runs of this test in one
    // process.
    int before = resetCount;
    Platform::ResetProcessState();
    EXPECT_EQ(resetCount, before + 1);
    EXPECT_EQ(createFileAPtr, &Platform::MachineCreateFileA);
    EXPECT_EQ(deviceIoControlPtr, &Platform::MachineDeviceIoControl);
    EXPECT_EQ(closeHandlePtr, &Platform::MachineCloseHandle);
    // Addresses are compared, because the very same machine object must be current again, not just
    // an equal one.
    EXPECT_EQ(&Platform::CurrentMachine(), &Platform::DefaultMachine());
    EXPECT_EQ(&Platform::CurrentClock(), &Platform::SystemClock()) << "the test's virtual clock is gone";
}

} // namespace

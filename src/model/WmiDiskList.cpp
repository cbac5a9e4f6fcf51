#include "WmiDiskList.h"

#include "WmiConnection.h"

#include "platform/ProcessState.h"
#include "platform/Registry.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace {

std::mutex preinstallationLock;
std::atomic<std::uint32_t> preinstallationFlag{PREINSTALLATION_UNKNOWN};

void resetPreinstallationFlag() {
    preinstallationFlag = PREINSTALLATION_UNKNOWN;
}

// Registers during static initialisation. A process-state reset puts the flag back to unknown, and
// the next isWmiUsable call reads the registry again.
const bool preinstallationFlagRegistered = Platform::RegisterProcessStateReset(&resetPreinstallationFlag);

} // namespace

WmiInterfaceType InterfaceTypeFromString(const std::string& text) {
    if (text == "SCSI") {
        return WmiInterfaceType::Scsi;
    }
    if (text == "USB") {
        return WmiInterfaceType::Usb;
    }
    if (text == "IDE") {
        return WmiInterfaceType::Ide;
    }
    return WmiInterfaceType::Other;
}

std::uint32_t PreinstallationFlag() {
    return preinstallationFlag;
}

bool isWmiUsable() {
    if (preinstallationFlag == PREINSTALLATION_UNKNOWN) {
        // One test per process, even when threads ask at once.
        std::lock_guard<std::mutex> guard(preinstallationLock);
        // A second look under the lock: a thread that waited here may find the answer already
        // stored.
        if (preinstallationFlag == PREINSTALLATION_UNKNOWN) {
            std::uint32_t flag = NORMAL_SYSTEM;
            HKEY key = nullptr;
            // Only a successful open counts as the pre-installation environment. Any error,
            // including denied access, leaves the flag at NORMAL_SYSTEM.
            if (Platform::RegOpenKeyExA(HKEY_LOCAL_MACHINE, PREINSTALLATION_KEY, 0, KEY_READ, &key) ==
                ERROR_SUCCESS) {
                flag = PREINSTALLATION_ENVIRONMENT;
                Platform::RegCloseKey(key);
            }
            preinstallationFlag = flag;
        }
    }
    return preinstallationFlag != PREINSTALLATION_ENVIRONMENT;
}

std::vector<WmiDiskEntry> GetWmiDiskList() {
    std::vector<WmiDiskEntry> disks;
    if (!isWmiUsable()) {
        return disks;
    }
    WmiConnection connection;
    // Declared after the connection, so the objects go before COM use ends.
    WmiResultList results;
    try {
        if (!connection.Connect()) {
            std::printf("Error opening WMI connection for Win32_DiskDrive\n");
        } else {
            connection.ExecQuery(results);
            for (const std::shared_ptr<WmiResult>& result : results) {
                WmiDiskEntry disk;
                try {
                    disk.name = result->GetString(AXO_W("Name"));
                    disk.interfaceType = InterfaceTypeFromString(result->GetString(AXO_W("InterfaceType")));
                } catch (const std::runtime_error&) {
                    continue;
                }
                if (disk.interfaceType != WmiInterfaceType::Scsi &&
                    disk.interfaceType != WmiInterfaceType::Ide) {
                    continue;
                }
                if (disk.name.size() > WmiDiskEntry::NAME_LENGTH) {
                    disk.name.resize(WmiDiskEntry::NAME_LENGTH);
                }
                disks.push_back(std::move(disk));
            }
        }
    } catch (const std::exception& failure) {
        std::printf("Error opening WMI connection for Win32_DiskDrive: %s", failure.what());
    }
    std::fflush(stdout);
    results.clear();
    connection.Disconnect();
    return disks;
}

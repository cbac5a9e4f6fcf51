// The mixed server for the volume actions' tests: what a new session shows of
// its volumes and disks, and the handles of both by name and serial number.
#pragma once

#include "ApiTestMachine.h"

#include "api/KraEndDeviceQueries.h"
#include "api/KraVolumeQueries.h"
#include "api/actions/VolumeActions.h"

#include <cstring>
#include <map>
#include <string>
#include <tuple>

namespace VolumeActionServer {

// A volume and a disk as the C API shows them, by name and by serial number.
struct Picture {
    // (state, RAID-write-hole mode, the serial numbers of its array's members)
    std::map<std::string, std::tuple<std::uint32_t, std::uint32_t, std::string>> volumes;
    // (usage, state, the serial numbers of its array's members; empty without array)
    std::map<std::string, std::tuple<std::uint32_t, std::uint32_t, std::string>> disks;
    std::map<std::string, DWORD> volumeHandles, diskHandles;

    bool operator==(const Picture& other) const { return volumes == other.volumes && disks == other.disks; }
};

inline std::string trimmed(const char* text, std::size_t size) {
    std::string shown(text, strnlen(text, size));
    std::size_t first = shown.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : shown.substr(first, shown.find_last_not_of(' ') - first + 1);
}

inline std::vector<DWORD> handleList(_KRA_Error (*list)(DWORD, DWORD*, DWORD*), DWORD session) {
    std::vector<DWORD> buffer(128);
    DWORD count = static_cast<DWORD>(buffer.size());
    EXPECT_KRA_OK(list(session, buffer.data(), &count));
    buffer.resize(count);
    return buffer;
}

// What a new session shows.
inline Picture PictureNow() {
    Picture picture;
    DWORD session = 0;
    EXPECT_KRA_OK(KraSessionOpen(&session));
    // Arrays by the serial numbers of their members: their handles depend on the order of discovery.
    std::map<DWORD, std::string> arrays;
    std::vector<std::pair<std::string, _KRA_EndDeviceInfo>> disks;
    for (DWORD handle : handleList(&KraGetEndDeviceHandles, session)) {
        _KRA_EndDeviceInfo info{};
        EXPECT_KRA_OK(KraGetEndDeviceInfo(session, handle, &info));
        std::string serial = trimmed(info.serialNo, sizeof info.serialNo);
        if (info.arrayHandle != 0) {
            std::string& members = arrays[info.arrayHandle];
            members.append(members.empty() ? "" : ",");
            members.append(serial);
        }
        disks.emplace_back(serial, info);
        picture.diskHandles[serial] = handle;
    }
    for (const auto& [serial, info] : disks) {
        picture.disks[serial] = {info.kraDiskUsage, info.kraDiskState, arrays[info.arrayHandle]};
    }
    for (DWORD handle : handleList(&KraGetVolumeHandles, session)) {
        _KRA_VolumeInfo info{};
        EXPECT_KRA_OK(KraGetVolumeInfo(session, handle, &info));
        picture.volumes[info.volumeName] = {info.zulState, info.zulRwhMode, arrays[info.arrayHandle]};
        picture.volumeHandles[info.volumeName] = handle;
    }
    EXPECT_KRA_OK(KraSessionClose(session));
    return picture;
}

// The server's disks by serial number.
inline constexpr char MIRROR_MEMBER[] = "QS2400A0002", SPARE[] = "QH1000B0003", NVME_MEMBER[] = "QN1000M0201";

// The server with the mirror's member on port 1 failed: the mirror is degraded.
inline void FailMirrorMember(Sim::Presets::MixedServer& server) {
    server.sata.raidConfig->FailMemberDisk(Sim::MachineBuilder::RaidOrdinalOfPort(server.sata, 1));
}

} // namespace VolumeActionServer

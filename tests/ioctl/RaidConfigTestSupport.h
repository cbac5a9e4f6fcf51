// Set-up of the RAID configuration tests: the SATA workstation with a RAID
// configuration of two disks, one array over both and one volume on it, and the
// expected bytes of a GET_SET_RAID_PARAMS request in either form.
#pragma once

#include "IoctlTestSupport.h"

#include "ioctl/CIoctl.h"
#include "sim/RaidConfigDriver.h"
#include "sim/RaidConfigStore.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace RaidConfigTest {

using IoctlTest::ExpectError;
using IoctlTest::ExpectSuccess;

constexpr DWORD WHOLE = 0xFFFFFFFF;

// What a request sends: buffer size and the GET_SET_RAID_PARAMS words, then the data.
struct Sent {
    DWORD bufferSize;
    DWORD group, index1, index2, field, direction, dataLength;
    std::vector<std::uint8_t> data; // the data area's first bytes; the rest is 0
};

inline std::vector<std::uint8_t> ExpectedInput(const Sent& sent, bool legacy) {
    std::vector<std::uint8_t> bytes(sent.bufferSize, 0);
    std::size_t params = legacy ? 0 : 28;
    if (!legacy) {
        Platform::WriteLe32(&bytes[0], 28);
        std::memcpy(&bytes[4], "VyreRdpt", 8);
        Platform::WriteLe32(&bytes[12], 500);
        Platform::WriteLe32(&bytes[16], 0xC3512010);
        Platform::WriteLe32(&bytes[20], 0);
        Platform::WriteLe32(&bytes[24], sent.bufferSize - 28);
    }
    const DWORD words[] = {52,         sent.group,     sent.index1, sent.index2,     0, 0, 0, 0,
                           sent.field, sent.direction, 52,          sent.dataLength, 0};
    for (std::size_t i = 0; i < 13; ++i) {
        Platform::WriteLe32(&bytes[params + 4 * i], words[i]);
    }
    if (!sent.data.empty()) {
        std::memcpy(&bytes[params + 52], sent.data.data(), sent.data.size());
    }
    return bytes;
}

// Little-endian words as bytes.
inline std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t word : words) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        }
    }
    return bytes;
}

// A text padded with zeros to its field's width.
inline std::vector<std::uint8_t> Padded(const std::string& text, std::size_t width) {
    std::vector<std::uint8_t> bytes(width, 0);
    std::copy(text.begin(), text.end(), bytes.begin());
    return bytes;
}

inline std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RaidConfigMachineTest : public IoctlTest::SataMachineTest {
protected:
    RaidConfigMachineTest() : store_(*preset_.controller.raidConfig) {
        Sim::RaidDiskSpec disk;
        disk.serialNumber = "SIMRAID-DISK-0000001";
        disk.modelNumber = "Quarn SIM 1000";
        disk.firmwareRevision = "FW01";
        store_.AddDisk(disk);
        disk.serialNumber = "SIMRAID-DISK-2";
        disk.port = 1;
        disk.solidState = true;
        store_.AddDisk(disk);
        Sim::RaidArraySpec array;
        array.members = {0, 1};
        array.writeCache = true;
        store_.AddArray(array);
        Sim::RaidVolumeSpec volume;
        volume.name = "Volume_0000";
        volume.raidLevel = 1;
        volume.sizeMB = 4096;
        volume.stripKB = 64;
        volume.systemVolume = true;
        store_.AddVolume(volume);
    }

    void SetLegacyForm() { directRaidIoctlMode.store(true); }

    Sim::RaidConfigStore& store_;
};

} // namespace RaidConfigTest

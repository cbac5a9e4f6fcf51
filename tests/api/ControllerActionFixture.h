// The mixed server for the tests of the phy, controller and array actions, with
// the handles those actions take, found through the C API's queries.
#pragma once

#include "ApiTestMachine.h"

#include "api/KraArrayQueries.h"
#include "api/KraEndDeviceQueries.h"
#include "locator/DeviceLocatorTable.h"
#include "platform/ByteOrder.h"
#include "platform/Sync.h"
#include "sim/DictionaryDriver.h"

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace ControllerActionSupport {

// Serial numbers of the server's disks: the SATA mirror's first member and the
// first NVMe disk.
inline constexpr char SATA_DISK[] = "QS2400A0001";
inline constexpr char NVME_DISK[] = "QN1000M0201";

// Feature bits of a driver's version record (feature word 3).
constexpr std::uint32_t FEATURE_LOCATE_LED = 1u << 1, FEATURE_REMOVE_DISK = 1u << 11, FEATURE_ROHI = 1u << 5;

} // namespace ControllerActionSupport

namespace ControllerActionSupport {

// Every handle of the list query (which must succeed).
inline std::vector<DWORD> HandlesOf(_KRA_Error (*list)(DWORD, DWORD*, DWORD*), DWORD session) {
    std::vector<DWORD> buffer(270);
    DWORD count = static_cast<DWORD>(buffer.size());
    KraResult result = Take(list(session, buffer.data(), &count));
    EXPECT_TRUE(result.Succeeded()) << std::hex << result.errorCode;
    buffer.resize(result.Succeeded() ? count : 0);
    return buffer;
}

// Runs the queries on a session of their own.
template <typename Body> auto OnSession(Body body) {
    DWORD session = 0;
    EXPECT_TRUE(Take(KraSessionOpen(&session)).Succeeded());
    auto found = body(session);
    EXPECT_TRUE(Take(KraSessionClose(session)).Succeeded());
    return found;
}

// The end device whose serial number (padded by the driver) starts with the serial.
inline _KRA_EndDeviceInfo EndDevice(const std::string& serial) {
    _KRA_EndDeviceInfo found = OnSession([&](DWORD session) {
        _KRA_EndDeviceInfo first{};
        for (DWORD handle : HandlesOf(KraGetEndDeviceHandles, session)) {
            _KRA_EndDeviceInfo info{};
            EXPECT_KRA_OK(KraGetEndDeviceInfo(session, handle, &info));
            if (first.endDeviceHandle == 0 && std::string(info.serialNo).rfind(serial, 0) == 0) {
                first = info;
            }
        }
        return first;
    });
    EXPECT_NE(found.endDeviceHandle, 0u) << serial;
    return found;
}

// The phy whose device is the handle (a disk, or the controller for its port phys).
inline DWORD PhyOf(DWORD deviceHandle, std::uint32_t deviceType = KraDeviceTypeEndDevice) {
    DWORD found = OnSession([&](DWORD session) {
        DWORD first = 0;
        for (DWORD handle : HandlesOf(KraGetPhyHandles, session)) {
            _KRA_PhyInfo info{};
            EXPECT_KRA_OK(KraGetPhyInfo(session, handle, &info));
            if (first == 0 && info.deviceHandle == deviceHandle && info.deviceType == deviceType) {
                first = handle;
            }
        }
        return first;
    });
    EXPECT_NE(found, 0u);
    return found;
}

// The port whose local device is the handle, or (deviceType 1) a controller-side port.
inline DWORD PortOf(DWORD deviceHandle, std::uint32_t deviceType = KraDeviceTypeEndDevice) {
    DWORD found = OnSession([&](DWORD session) {
        DWORD first = 0;
        for (DWORD handle : HandlesOf(KraGetPortHandles, session)) {
            _KRA_PortInfo info{};
            EXPECT_KRA_OK(KraGetPortInfo(session, handle, &info));
            if (first == 0 && info.localDeviceType == deviceType &&
                (deviceType != KraDeviceTypeEndDevice || info.localDeviceHandle == deviceHandle)) {
                first = handle;
            }
        }
        return first;
    });
    EXPECT_NE(found, 0u);
    return found;
}

inline _KRA_ControllerInfo ControllerOfType(std::uint32_t type) {
    _KRA_ControllerInfo found = OnSession([&](DWORD session) {
        _KRA_ControllerInfo first{};
        for (DWORD handle : HandlesOf(KraGetControllerHandles, session)) {
            _KRA_ControllerInfo info{};
            EXPECT_KRA_OK(KraGetControllerInfo(session, handle, &info));
            if (first.controllerHandle == 0 && info.controllerType == type) {
                first = info;
            }
        }
        return first;
    });
    EXPECT_NE(found.controllerHandle, 0u);
    return found;
}

// The first array of the controller.
inline _KRA_ArrayInfo ArrayOf(DWORD controllerHandle) {
    _KRA_ArrayInfo found = OnSession([&](DWORD session) {
        _KRA_ArrayInfo first{};
        for (DWORD handle : HandlesOf(KraGetArrayHandles, session)) {
            _KRA_ArrayInfo info{};
            EXPECT_KRA_OK(KraGetArrayInfo(session, handle, &info));
            if (first.arrayHandle == 0 && info.controllerHandle == controllerHandle) {
                first = info;
            }
        }
        return first;
    });
    EXPECT_NE(found.arrayHandle, 0u);
    return found;
}

// Whether every device entry's lock event is free (it is signalled again after the probe).
inline bool DeviceEventsFree() {
    bool free = true;
    for (int index = 0; index < DeviceLocator::EntryCount(); ++index) {
        HANDLE event = DeviceLocator::GetEntry(index)->event;
        if (Platform::WaitForSingleObject(event, 0) != WAIT_OBJECT_0) {
            free = false;
            continue;
        }
        Platform::SetEvent(event);
    }
    return free;
}

} // namespace ControllerActionSupport

// Public, so that tables of cases can reach the helpers.
class ControllerActionTest : public ApiTest {
public:
    void buildServer() { server_ = Sim::Presets::BuildMixedServer(machine_); }
    Sim::BuiltController& sata() { return server_.sata; }
    Sim::BuiltController& nvme() { return server_.nvme; }
    Sim::SimMachine& machine() { return machine_; }

    // Clears feature bits of word 3 of the controller's driver version record,
    // where the miniport and the dictionaries publish it.
    static void clearDriverFeatures(Sim::BuiltController& controller, std::uint32_t bits) {
        controller.model->driverVersion.features3 &= ~bits;
        auto dictionaries = controller.device->Handler<Sim::DictionaryDriver>();
        if (dictionaries == nullptr) {
            return;
        }
        Sim::SimDictionary* record =
            dictionaries->Dictionaries().raidPort.Find(Sim::DictionaryWire::CONTROLLER);
        auto bytes = controller.model->driverVersion.Bytes();
        record->Set(0, Sim::DictionaryWire::Controller(2),
                    std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }

    _KRA_EndDeviceInfo endDevice(const std::string& serial) {
        return ControllerActionSupport::EndDevice(serial);
    }
    DWORD phyOf(DWORD deviceHandle, std::uint32_t deviceType = KraDeviceTypeEndDevice) {
        return ControllerActionSupport::PhyOf(deviceHandle, deviceType);
    }
    DWORD portOf(DWORD deviceHandle, std::uint32_t deviceType = KraDeviceTypeEndDevice) {
        return ControllerActionSupport::PortOf(deviceHandle, deviceType);
    }
    _KRA_ControllerInfo controllerOfType(std::uint32_t type) {
        return ControllerActionSupport::ControllerOfType(type);
    }
    _KRA_ArrayInfo arrayOf(DWORD controllerHandle) {
        return ControllerActionSupport::ArrayOf(controllerHandle);
    }

    // The kinds of the requests sent while run runs.
    std::vector<std::string> kindsSentBy(const std::function<void()>& run) {
        machine_.ClearLog();
        run();
        std::vector<std::string> kinds;
        for (const Sim::LoggedRequest& request : machine_.Log()) {
            kinds.push_back(request.kind);
        }
        return kinds;
    }

    // The requests of a kind prefix, in the order sent.
    std::vector<Sim::LoggedRequest> sentOf(const std::string& prefix) const {
        std::vector<Sim::LoggedRequest> found;
        for (const Sim::LoggedRequest& request : machine_.Log()) {
            if (request.kind.rfind(prefix, 0) == 0) {
                found.push_back(request);
            }
        }
        return found;
    }

    static bool deviceEventsFree() { return ControllerActionSupport::DeviceEventsFree(); }

    Sim::Presets::MixedServer server_;
};

// A test name made of a row's condition: its letters and digits, '_' for the rest.
struct RowName {
    template <typename Row> std::string operator()(const testing::TestParamInfo<Row>& info) const {
        std::string name;
        for (const char* c = info.param.condition; *c != '\0'; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    }
};

// A first 32-bit word of a logged set request's data: the value written.
inline std::uint32_t valueWritten(const Sim::LoggedRequest& request) {
    // The SRB_IO_CONTROL header (28 bytes), GET_SET_RAID_PARAMS (52 bytes), then the data.
    constexpr std::size_t DATA = 28 + 52;
    if (request.input.size() < DATA + 4) {
        return 0xFFFFFFFF;
    }
    return Platform::ReadLe32(request.input.data() + DATA);
}

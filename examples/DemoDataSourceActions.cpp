#include "DemoDataSourceActions.h"

#include "facade/AxoDataSource.h"
#include "facade/ManagedEndDeviceInfo.h"
#include "facade/ManagedVolumeInfo.h"

#include "platform/TextConversion.h"
#include "sim/Faults.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace AxoData;

std::string utf8(const std::u16string& text) {
    return Platform::WideToNarrow(Platform::WideString(text.begin(), text.end()));
}

std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

template <typename Record> std::vector<std::shared_ptr<Record>> recordsOf(const ResultDictionary& picture) {
    std::vector<std::shared_ptr<Record>> records;
    for (const auto& entry : picture) {
        if (const auto* record = std::any_cast<std::shared_ptr<Record>>(&entry.second)) {
            records.push_back(*record);
        }
    }
    return records;
}

// What the scenario reads of the picture: the volumes and the disks.
class Picture {
public:
    explicit Picture(AxoDataSource& source) { loaded = source.Update(picture); }

    std::shared_ptr<managed_VolumeInfo> Volume(const std::string& name) const {
        for (const auto& volume : recordsOf<managed_VolumeInfo>(picture)) {
            if (utf8(volume->volumeName) == name) {
                return volume;
            }
        }
        return nullptr;
    }
    std::vector<std::shared_ptr<managed_EndDeviceInfo>> Disks() const {
        return recordsOf<managed_EndDeviceInfo>(picture);
    }
    std::shared_ptr<managed_EndDeviceInfo> Disk(std::uint32_t handle) const {
        for (const auto& disk : Disks()) {
            if (disk->endDeviceHandle == handle) {
                return disk;
            }
        }
        return nullptr;
    }
    // The locked disk, on the SATA controller.
    std::shared_ptr<managed_EndDeviceInfo> LockedDisk() const {
        for (const auto& disk : Disks()) {
            if (disk->endDeviceState == managed_EndDeviceStateInfo::DiskStateLocked) {
                return disk;
            }
        }
        return nullptr;
    }
    // Healthy pass-through disks of the controller.
    std::vector<std::uint32_t> FreeDisks(std::uint32_t controller) const {
        std::vector<std::uint32_t> free;
        for (const auto& disk : Disks()) {
            if (disk->controllerHandle == controller && disk->usage == managed_DiskUsage::DiskUsagePassThru &&
                disk->endDeviceState == managed_EndDeviceStateInfo::DiskStateNormal) {
                free.push_back(disk->endDeviceHandle);
            }
        }
        return free;
    }

    void Print(std::uint32_t controller) const {
        for (const auto& volume : recordsOf<managed_VolumeInfo>(picture)) {
            std::printf("    volume %u \"%s\": level %d, state %d, cache policy %d, %u disks\n", volume->volumeHandle,
                        utf8(volume->volumeName).c_str(), static_cast<int>(volume->kraRaidLevel),
                        static_cast<int>(volume->kraVolumeState), static_cast<int>(volume->cachePolicy),
                        volume->numDisks);
        }
        for (const auto& disk : Disks()) {
            if (disk->controllerHandle == controller) {
                std::printf("    disk %u \"%s\": state %d, usage %d, array %u\n", disk->endDeviceHandle,
                            utf8(disk->serialNo).c_str(), static_cast<int>(disk->endDeviceState),
                            static_cast<int>(disk->usage), disk->arrayHandle);
            }
        }
        if (!loaded) {
            std::printf("    (Update reported errors)\n");
        }
    }

    bool loaded = false;

private:
    ResultDictionary picture;
};

void printErrors(const ResultDictionary& result) {
    auto entry = result.find(ErrorListKey);
    if (entry == result.end()) {
        return;
    }
    for (const auto& error : *std::any_cast<std::shared_ptr<ErrorList>>(entry->second)) {
        std::printf("    AxoError type %d, code 0x%08X%s\n", error->ErrorType,
                    static_cast<unsigned>(error->ErrorCode), error->IsBusyError() ? " (driver busy)" : "");
        std::printf("      message: %s\n", utf8(error->ErrorMessage).c_str());
        std::printf("      debug:   %s\n", utf8(error->DebugInformation).c_str());
    }
}

class Scenario {
public:
    Scenario(AxoDataSource& source, std::uint32_t controller) : source(source), controller(controller) {}

    // Runs one action and shows its outcome and the picture after it; true when
    // Action returned expected and check (if any) holds in the new picture.
    bool Step(const char* title, ParameterDictionary parameters, bool expected = true,
              const std::function<bool(const Picture&, const ParameterDictionary&)>& check = nullptr) {
        ResultDictionary result;
        const bool succeeded = source.Action(parameters, result);
        std::printf("%s: Action returned %s", title, succeeded ? "true" : "false");
        if (auto status = parameters.find(u"status"); status != parameters.end()) {
            std::printf(", status %d", std::any_cast<std::int32_t>(status->second));
        }
        std::printf("\n");
        printErrors(result);
        Picture picture(source);
        picture.Print(controller);
        const bool held = succeeded == expected && (check == nullptr || check(picture, parameters));
        if (!held) {
            std::printf("    (not what the step should do)\n");
        }
        return held;
    }

private:
    AxoDataSource& source;
    std::uint32_t controller;
};

ParameterDictionary action(const char16_t* name) {
    return {{u"name", Object(std::u16string(name))}};
}

constexpr char createdName[] = "DemoMirror";
constexpr char renamedName[] = "DemoRenamed";

} // namespace

bool DemonstrateDataSourceActions(Sim::SimMachine& machine, bool withFault) {
    std::printf("Through AxoDataSource::Action:\n");
    AxoDataSource source;
    Picture start(source);
    const auto locked = start.LockedDisk();
    if (locked == nullptr) {
        std::printf("  no locked disk: the scenario needs the server\n");
        return true;
    }
    const std::uint32_t controller = locked->controllerHandle;
    std::vector<std::uint32_t> free = start.FreeDisks(controller);
    if (free.size() < 3) {
        std::printf("  fewer than three free disks on the SATA controller: nothing to do\n");
        return true;
    }
    Scenario scenario(source, controller);
    bool done = true;

    ParameterDictionary create = action(u"VolumeCreateFromDisks");
    create[u"disks"] = Object(std::vector<std::uint32_t>{free[0], free[1]});
    create[u"raidLevel"] = Object(static_cast<std::int32_t>(managed_RaidLevel::Raid1));
    create[u"volumeName"] = Object(wide(createdName));
    create[u"stripSize"] = Object(static_cast<std::int32_t>(managed_StripSize::StripSize64kB));
    create[u"volumeSizeBytes"] = Object(std::uint64_t{0});
    create[u"raidWriteHole"] = Object(static_cast<std::int32_t>(managed_RaidWriteHole::RaidWriteHoleModeOff));
    done = scenario.Step("Create a RAID 1 volume from two free disks", create, true,
                         [](const Picture& picture, const ParameterDictionary&) {
                             return picture.Volume(createdName) != nullptr;
                         }) &&
           done;
    const auto created = Picture(source).Volume(createdName);
    if (created == nullptr) {
        return false;
    }
    const std::uint32_t volume = created->volumeHandle;

    if (withFault) {
        // The driver is busy at the rename's write of the name: the step fails with
        // the driver's busy status and changes nothing.
        const auto sent = static_cast<unsigned>(machine.CountOf("raid.set.field834"));
        machine.InjectFault(Sim::Faults::Busy("raid.set.field834", sent + 1));
    }
    ParameterDictionary rename = action(u"VolumeRename");
    rename[u"volume"] = Object(volume);
    rename[u"newName"] = Object(wide(renamedName));
    const bool renamed = scenario.Step(withFault ? "Rename it while the driver is busy" : "Rename it", rename,
                                       !withFault, [withFault](const Picture& picture, const ParameterDictionary&) {
                                           return (picture.Volume(renamedName) != nullptr) != withFault;
                                       });
    done = renamed && done;
    machine.ClearFaults();

    ParameterDictionary verify = action(u"VolumeVerify");
    verify[u"volume"] = Object(volume);
    verify[u"repair"] = Object(false);
    done = scenario.Step("Verify it", verify) && done;

    ParameterDictionary cache = action(u"VolumeSetCachePolicy");
    cache[u"volume"] = Object(volume);
    cache[u"policy"] = Object(static_cast<std::int32_t>(managed_VolumeCachePolicy::VolumeCachePolicyWriteBack));
    done = scenario.Step("Set its cache policy to write-back", cache) && done;

    ParameterDictionary spare = action(u"DiskMarkAsSpare");
    spare[u"disk"] = Object(free[2]);
    done = scenario.Step("Mark a free disk as spare", spare, true,
                         [disk = free[2]](const Picture& picture, const ParameterDictionary&) {
                             auto record = picture.Disk(disk);
                             return record != nullptr && record->usage == managed_DiskUsage::DiskUsageSpare;
                         }) &&
           done;
    ParameterDictionary unmark = action(u"DiskUnmarkAsSpare");
    unmark[u"disk"] = Object(free[2]);
    done = scenario.Step("Unmark it", unmark, true,
                         [disk = free[2]](const Picture& picture, const ParameterDictionary&) {
                             auto record = picture.Disk(disk);
                             return record != nullptr && record->usage == managed_DiskUsage::DiskUsagePassThru;
                         }) &&
           done;

    auto unlock = [&](const char* title, const std::string& password, std::int32_t status) {
        ParameterDictionary parameters = action(u"DiskUnlock");
        parameters[u"disk"] = Object(locked->endDeviceHandle);
        parameters[u"password"] = Object(wide(password));
        parameters[u"IsUserLevelPassword"] = Object(true);
        return scenario.Step(title, parameters, true, [status](const Picture&, const ParameterDictionary& answer) {
            auto entry = answer.find(u"status");
            return entry != answer.end() && std::any_cast<std::int32_t>(entry->second) == status;
        });
    };
    done = unlock("Unlock the locked disk with a wrong password", "not-the-password", 2) && done;
    done = unlock("Unlock it with the right password", Sim::Presets::LOCKED_DISK_USER_PASSWORD, 1) && done;

    ParameterDictionary remove = action(u"VolumeDelete");
    remove[u"volume"] = Object(volume);
    done = scenario.Step("Delete the volume", remove, true,
                         [](const Picture& picture, const ParameterDictionary&) {
                             return picture.Volume(createdName) == nullptr && picture.Volume(renamedName) == nullptr;
                         }) &&
           done;
    source.Close();
    return done;
}

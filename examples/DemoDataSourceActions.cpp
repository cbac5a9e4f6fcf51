#include "DemoDataSourceActions.h"
#include "DemoNames.h"
#include "DemoOutput.h"
#include "DemoSimulatedDrivers.h"

#include "facade/AxoDataSource.h"
#include "facade/KraFunctions.h"
#include "facade/ManagedEndDeviceInfo.h"
#include "facade/ManagedVolumeInfo.h"

#include "sim/Faults.h"
#include "sim/Presets.h"
#include "sim/SimMachine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace AxoData;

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

const char* cachePolicyName(managed_VolumeCachePolicy policy) {
    switch (policy) {
    case managed_VolumeCachePolicy::VolumeCachePolicyOff:
        return "off";
    case managed_VolumeCachePolicy::VolumeCachePolicyWriteThrough:
        return "write-through";
    case managed_VolumeCachePolicy::VolumeCachePolicyWriteBack:
        return "write-back";
    default:
        return "unknown";
    }
}

// What the scenario reads of the picture: the volumes and the disks.
class Picture {
public:
    explicit Picture(AxoDataSource& source) { loaded = source.Update(picture); }

    std::shared_ptr<managed_VolumeInfo> Volume(const std::string& name) const {
        for (const auto& volume : recordsOf<managed_VolumeInfo>(picture)) {
            if (DemoNames::Trimmed(volume->volumeName) == name) {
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
            DemoOutput::Line(
                "    volume %u \"%s\": %s, %s, cache policy %s, %u disks", volume->volumeHandle,
                DemoNames::Trimmed(volume->volumeName).c_str(),
                DemoNames::RaidLevel(static_cast<std::uint32_t>(volume->kraRaidLevel)).c_str(),
                DemoNames::VolumeState(static_cast<std::uint32_t>(volume->kraVolumeState)).c_str(),
                cachePolicyName(volume->cachePolicy), volume->numDisks);
        }
        for (const auto& disk : Disks()) {
            if (disk->controllerHandle == controller) {
                DemoOutput::Line(
                    "    disk %u \"%s\": %s, %s, array %s", disk->endDeviceHandle,
                    DemoNames::Trimmed(disk->serialNo).c_str(),
                    DemoNames::DiskState(static_cast<std::uint32_t>(disk->endDeviceState)).c_str(),
                    DemoNames::DiskUsage(static_cast<std::uint32_t>(disk->usage)).c_str(),
                    DemoNames::Handle(disk->arrayHandle).c_str());
            }
        }
        if (!loaded) {
            DemoOutput::Line("    (Update reported errors)");
        }
    }

    bool loaded = false;

private:
    ResultDictionary picture;
};

// Each line of an error's text under its label.
void printLines(const char* label, const std::u16string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        end = end == std::u16string::npos ? text.size() : end;
        DemoOutput::Line("      %-8s %s", start == 0 ? label : "",
                         DemoNames::Trimmed(text.substr(start, end - start)).c_str());
        start = end + 1;
    }
}

void printErrors(const ResultDictionary& result) {
    auto entry = result.find(ErrorListKey);
    if (entry == result.end()) {
        return;
    }
    for (const auto& error : *std::any_cast<std::shared_ptr<ErrorList>>(entry->second)) {
        DemoOutput::Line("    AxoError type %d, code 0x%08X%s", error->ErrorType,
                         static_cast<unsigned>(error->ErrorCode),
                         error->IsBusyError() ? " (driver busy)" : "");
        printLines("message", error->ErrorMessage);
        printLines("debug", error->DebugInformation);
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
        std::string answer;
        if (auto status = parameters.find(u"status"); status != parameters.end()) {
            answer = ", status \"" +
                     DemoNames::UnlockStatus(
                         static_cast<std::uint32_t>(std::any_cast<std::int32_t>(status->second))) +
                     "\"";
        }
        DemoOutput::Line("%s: Action returned %s%s", title, succeeded ? "true" : "false", answer.c_str());
        printErrors(result);
        Picture picture(source);
        picture.Print(controller);
        const bool held = succeeded == expected && (check == nullptr || check(picture, parameters));
        if (!held) {
            DemoOutput::Line("    (not what the step should do)");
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

// Updates until the volume's verification or rebuild has ended, as the
// application polls; each read of the volume moves it on.
void settle(AxoDataSource& source, std::uint32_t volume) {
    for (int look = 0; look < 12; ++look) {
        ResultDictionary picture;
        source.Update(picture);
        bool running = false;
        for (const auto& record : recordsOf<managed_VolumeInfo>(picture)) {
            running = running || (record->volumeHandle == volume &&
                                  (record->kraVolumeState == managed_VolumeState::VolumeStateVerifying ||
                                   record->kraVolumeState == managed_VolumeState::VolumeStateRebuilding));
        }
        if (!running) {
            return;
        }
    }
}

constexpr char createdName[] = "ActionMirror";
constexpr char renamedName[] = "ActionRenamed";

} // namespace

bool DemonstrateDataSourceActions(Sim::SimMachine& machine, bool withFault) {
    DemoOutput::Line("Through AxoDataSource::Action:");
    AxoDataSource source;
    Picture start(source);
    const auto locked = start.LockedDisk();
    if (locked == nullptr) {
        DemoOutput::Line("  no locked disk: the scenario needs the server");
        return true;
    }
    const std::uint32_t controller = locked->controllerHandle;
    std::vector<std::uint32_t> free = start.FreeDisks(controller);
    if (free.size() < 4) {
        DemoOutput::Line("  fewer than four free disks on the SATA controller: nothing to do");
        return true;
    }
    Scenario scenario(source, controller);
    bool done = true;

    // The volume's steps need the library's volume actions.
    const KraFunctions& kra = LibraryKraFunctions();
    const bool volumeActions = kra.volumeCreateFromDisks && kra.volumeRename && kra.volumeVerify &&
                               kra.volumeSetCachePolicy && kra.volumeRebuild && kra.volumeDelete;
    std::uint32_t volume = 0;
    if (!volumeActions) {
        DemoOutput::Line("  (the volume's steps wait for the library's volume actions)");
    } else {
        ParameterDictionary create = action(u"VolumeCreateFromDisks");
        create[u"disks"] = Object(std::vector<std::uint32_t>{free[0], free[1]});
        create[u"raidLevel"] = Object(static_cast<std::int32_t>(managed_RaidLevel::Raid1));
        create[u"volumeName"] = Object(wide(createdName));
        create[u"stripSize"] = Object(static_cast<std::int32_t>(managed_StripSize::StripSize64kB));
        create[u"volumeSizeBytes"] = Object(std::uint64_t{0});
        create[u"raidWriteHole"] =
            Object(static_cast<std::int32_t>(managed_RaidWriteHole::RaidWriteHoleModeOff));
        done = scenario.Step("Create a RAID 1 volume from two free disks", create, true,
                             [](const Picture& picture, const ParameterDictionary&) {
                                 return picture.Volume(createdName) != nullptr;
                             }) &&
               done;
        const auto created = Picture(source).Volume(createdName);
        if (created == nullptr) {
            return false;
        }
        volume = created->volumeHandle;

        if (withFault) {
            // The driver is busy at the rename's write of the name: the step fails with
            // the driver's busy status and changes nothing.
            const auto sent = static_cast<unsigned>(machine.CallsOf("raid.set.field834"));
            machine.InjectFault(Sim::Faults::Busy("raid.set.field834", sent + 1));
        }
        ParameterDictionary rename = action(u"VolumeRename");
        rename[u"volume"] = Object(volume);
        rename[u"newName"] = Object(wide(renamedName));
        const bool renamed =
            scenario.Step(withFault ? "Rename it while the driver is busy" : "Rename it", rename, !withFault,
                          [withFault](const Picture& picture, const ParameterDictionary&) {
                              return (picture.Volume(renamedName) != nullptr) != withFault;
                          });
        done = renamed && done;
        machine.ClearFaults();
        // A volume's handle follows its name.
        const auto current = Picture(source).Volume(withFault ? createdName : renamedName);
        if (current == nullptr) {
            return false;
        }
        volume = current->volumeHandle;

        ParameterDictionary verify = action(u"VolumeVerify");
        verify[u"volume"] = Object(volume);
        verify[u"repair"] = Object(false);
        done = scenario.Step("Verify it", verify) && done;
        settle(source, volume);

        ParameterDictionary cache = action(u"VolumeSetCachePolicy");
        cache[u"volume"] = Object(volume);
        cache[u"policy"] =
            Object(static_cast<std::int32_t>(managed_VolumeCachePolicy::VolumeCachePolicyWriteBack));
        done = scenario.Step("Set its cache policy to write-back", cache) && done;

        DemoOutput::Line("The simulated driver fails the volume's second member:");
        const auto member = Picture(source).Disk(free[1]);
        if (member == nullptr || !FailSimulatedMemberDisk(machine, DemoNames::Trimmed(member->serialNo))) {
            DemoOutput::Line("    (the simulated driver cannot fail members)");
        }
        Picture(source).Print(controller);
        ParameterDictionary rebuild = action(u"VolumeRebuild");
        rebuild[u"volume"] = Object(volume);
        rebuild[u"disk"] = Object(free[2]);
        done = scenario.Step("Rebuild it onto a free disk", rebuild) && done;
        settle(source, volume);
    }

    ParameterDictionary spare = action(u"DiskMarkAsSpare");
    spare[u"disk"] = Object(free[3]);
    done = scenario.Step("Mark a free disk as spare", spare, true,
                         [disk = free[3]](const Picture& picture, const ParameterDictionary&) {
                             auto record = picture.Disk(disk);
                             return record != nullptr && record->usage == managed_DiskUsage::DiskUsageSpare;
                         }) &&
           done;
    ParameterDictionary unmark = action(u"DiskUnmarkAsSpare");
    unmark[u"disk"] = Object(free[3]);
    done =
        scenario.Step("Unmark it", unmark, true,
                      [disk = free[3]](const Picture& picture, const ParameterDictionary&) {
                          auto record = picture.Disk(disk);
                          return record != nullptr && record->usage == managed_DiskUsage::DiskUsagePassThru;
                      }) &&
        done;

    auto unlock = [&](const char* title, const std::string& password, std::int32_t status) {
        ParameterDictionary parameters = action(u"DiskUnlock");
        parameters[u"disk"] = Object(locked->endDeviceHandle);
        parameters[u"password"] = Object(wide(password));
        parameters[u"IsUserLevelPassword"] = Object(true);
        return scenario.Step(
            title, parameters, true, [status](const Picture&, const ParameterDictionary& answer) {
                auto entry = answer.find(u"status");
                return entry != answer.end() && std::any_cast<std::int32_t>(entry->second) == status;
            });
    };
    done = unlock("Unlock the locked disk with a wrong password", "not-the-password", 2) && done;
    done = unlock("Unlock it with the right password", Sim::Presets::LOCKED_DISK_USER_PASSWORD, 1) && done;

    if (volumeActions) {
        ParameterDictionary remove = action(u"VolumeDelete");
        remove[u"volume"] = Object(volume);
        done = scenario.Step("Delete the volume", remove, true,
                             [](const Picture& picture, const ParameterDictionary&) {
                                 return picture.Volume(createdName) == nullptr &&
                                        picture.Volume(renamedName) == nullptr;
                             }) &&
               done;
    }
    source.Close();
    return done;
}

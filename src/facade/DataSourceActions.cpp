#include "DataSourceActions.h"

#include "KraCallGuard.h"

#include "platform/Memory.h"
#include "platform/TextConversion.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace AxoData {
namespace {

constexpr char classPrefix[] = "AxoData::AxoDataSource::";

// Room of the native texts: a name of 16 characters, a password of 31, each
// with its terminator.
constexpr std::size_t nameRoom = 17;
constexpr std::size_t passwordRoom = sizeof(_ZUL_DiskUnlockInfo::password);
static_assert(sizeof(_ZUL_CreateFromDisksParams::volumeName) == nameRoom);
static_assert(passwordRoom == 32);

// A parameter key with what its absence records: the code, and the message line
// or none.
struct Key {
    const char16_t* name;
    DWORD missingCode;
    const char* missingText;
};

constexpr DWORD diskMissing = CConsolidatedError::AXO_ERROR_DISK_PARAMETER_MISSING;
constexpr DWORD arrayMissing = CConsolidatedError::AXO_ERROR_ARRAY_PARAMETER_MISSING;
constexpr DWORD volumeMissing = CConsolidatedError::AXO_ERROR_VOLUME_PARAMETER_MISSING;
constexpr DWORD otherMissing = CConsolidatedError::AXO_ERROR_REQUIRED_PARAMETER_MISSING;

constexpr Key diskKey{u"disk", diskMissing, nullptr};
constexpr Key arrayKey{u"array", arrayMissing, nullptr};
constexpr Key volumeKey{u"volume", volumeMissing, nullptr};
constexpr Key disksKey{u"disks", otherMissing, "disks parameter is missing"};
constexpr Key raidLevelKey{u"raidLevel", otherMissing, "raidLevel parameter is missing"};
constexpr Key stripSizeKey{u"stripSize", otherMissing, "stripSize parameter is missing"};
constexpr Key volumeSizeKey{u"volumeSizeBytes", otherMissing, "volume size parameter is missing"};
constexpr Key raidWriteHoleKey{u"raidWriteHole", otherMissing, "volume RAID HOLE parameter is missing"};
constexpr Key newVolumeSizeKey{u"NewVolumeSize", otherMissing, "New volume size is required."};
constexpr Key phyKey{u"phy", otherMissing, "Phy parameter is missing."};
constexpr Key modeKey{u"mode", otherMissing, "Mode parameter is missing."};
constexpr Key controllerKey{u"controller", otherMissing, "Controller handle parameter is missing."};
constexpr Key valueKey{u"value", otherMissing, "value parameter is missing."};

// The C API function of a row and the facade's lines of its failures.
enum class RowLines {
    All,
    TwoBlanks,       // "()  error in" in the debug line of a caught error
    NoCaughtMessage, // a caught error gets no message line, only the debug line
    None,            // no facade lines at all; an unknown fault carries no text
};

struct Row {
    const char* handler;
    const char* function;
    const char* caughtMessage;
    RowLines lines = RowLines::All;
};

KraCallTexts rowTexts(const Row& row) {
    KraCallTexts texts;
    if (row.lines == RowLines::None) {
        return texts;
    }
    const std::string function = row.function;
    if (row.lines != RowLines::NoCaughtMessage && row.caughtMessage != nullptr) {
        texts.caughtMessages = {row.caughtMessage};
    }
    const char* errorIn = row.lines == RowLines::TwoBlanks ? "()  error in " : "() error in ";
    texts.caughtDebug = function + errorIn + classPrefix + row.handler;
    texts.unknownFault = "Unknown fault or exception in " + function + "().";
    texts.recordDebug = "Error returned by " + function + "() in " + classPrefix + row.handler;
    return texts;
}

void addError(ErrorList& errors, DWORD code, const char* message) {
    CConsolidatedError error;
    error.SetError(code, message);
    Succeeded(error, errors);
}

// The failure of a C API function that this library does not provide: not
// supported, never a success that nobody answered.
CConsolidatedError notProvided(const char* function) {
    CConsolidatedError error;
    error.SetError(CConsolidatedError::ZUL_ERROR_NOT_SUPPORTED, "This library does not provide the action.");
    error.AddDebugInformation((std::string(function) + "() is not available").c_str());
    return error;
}

// Calls the function; one that the library does not provide throws notProvided,
// which the error pattern catches as it catches any error object.
template <typename Signature, typename... Arguments>
_KRA_Error invoke(const std::function<Signature>& function, const char* name, Arguments&&... arguments) {
    if (!function) {
        throw notProvided(name);
    }
    return function(std::forward<Arguments>(arguments)...);
}

// Calls the row's function under the error pattern; true when it succeeded.
template <typename Call> bool callRow(const Row& row, ErrorList& errors, Call&& call) {
    return Succeeded(GuardedKraCall(call, [&row] { return rowTexts(row); }), errors);
}

// The disk handles of a "disks" value, in an array of their number that is
// zeroed and released however the handler ends. The records hold u32 handles,
// the call that adds disks DWORD ones.
template <typename Handle> class DiskHandleArray {
public:
    explicit DiskHandleArray(const std::vector<std::uint32_t>& disks)
        : count(static_cast<std::uint32_t>(disks.size())), handles(new Handle[disks.size()]()) {
        for (std::size_t index = 0; index < disks.size(); ++index) {
            handles[index] = disks[index];
        }
    }
    DiskHandleArray(const DiskHandleArray&) = delete;
    DiskHandleArray& operator=(const DiskHandleArray&) = delete;
    ~DiskHandleArray() { Platform::SecureWipe(handles.get(), count * sizeof(Handle)); }

    Handle* Data() const { return handles.get(); }
    std::uint32_t Count() const { return count; }

private:
    std::uint32_t count = 0;
    std::unique_ptr<Handle[]> handles;
};

using RecordDisks = std::optional<DiskHandleArray<std::uint32_t>>;

// A native record wiped before it leaves scope, whatever ends the handler.
template <typename Record> class WipedRecord {
public:
    WipedRecord() = default;
    WipedRecord(const WipedRecord&) = delete;
    WipedRecord& operator=(const WipedRecord&) = delete;
    ~WipedRecord() { Platform::SecureWipe(&record, sizeof record); }

    Record record{};
};

// Reads a handler's keys in its row's order. A required key that is absent
// records its error and answers false, so that a chain of reads stops at it; an
// optional key that is absent leaves its field as it is (zero). A value of
// another type than the key's throws std::bad_any_cast.
class KeyReader {
public:
    KeyReader(const ParameterDictionary& parameters, ErrorList& errors)
        : parameters(parameters), errors(errors) {}

    // The value boxed as Boxed, stored into a field of its type or of another
    // of the same width (a signed level into an unsigned field).
    template <typename Boxed, typename Field> bool Required(const Key& key, Field& field) {
        const Boxed* value = find<Boxed>(key, true);
        if (value != nullptr) {
            field = static_cast<Field>(*value);
        }
        return value != nullptr;
    }
    template <typename Boxed, typename Field> void Optional(const char16_t* name, Field& field) {
        if (const Boxed* value = find<Boxed>(Key{name, 0, nullptr}, false)) {
            field = static_cast<Field>(*value);
        }
    }
    // A boolean as the C API's 1 or 0.
    template <typename Field> bool Flag(const Key& key, Field& field) {
        const bool* value = find<bool>(key, true);
        if (value != nullptr) {
            field = *value ? 1 : 0;
        }
        return value != nullptr;
    }
    // A text as ANSI text straight into its array, cut to what the array holds.
    template <std::size_t Size> bool Text(const Key& key, char (&array)[Size]) {
        const std::u16string* value = find<std::u16string>(key, true);
        if (value != nullptr) {
            Platform::WideToAnsiInto(value->data(), value->size(), array, Size);
        }
        return value != nullptr;
    }
    // The disk handles, in an array allocated for them.
    template <typename Handle> bool Disks(const Key& key, std::optional<DiskHandleArray<Handle>>& disks) {
        return readDisks(key, true, disks);
    }
    template <typename Handle>
    void OptionalDisks(const char16_t* name, std::optional<DiskHandleArray<Handle>>& disks) {
        readDisks(Key{name, 0, nullptr}, false, disks);
    }

private:
    template <typename Boxed> const Boxed* find(const Key& key, bool required) {
        auto entry = parameters.find(key.name);
        if (entry != parameters.end()) {
            return &std::any_cast<const Boxed&>(entry->second);
        }
        if (required) {
            addError(errors, key.missingCode, key.missingText);
        }
        return nullptr;
    }

    template <typename Handle>
    bool readDisks(const Key& key, bool required, std::optional<DiskHandleArray<Handle>>& disks) {
        const auto* value = find<std::vector<std::uint32_t>>(key, required);
        if (value != nullptr) {
            disks.emplace(*value);
        }
        return value != nullptr;
    }

    const ParameterDictionary& parameters;
    ErrorList& errors;
};

std::string narrowText(const std::u16string& text) {
    return Platform::WideToNarrow(Platform::WideString(text.begin(), text.end()));
}

// The action that does nothing, tried before the table.
constexpr char16_t updateDataName[] = u"UpdateData";

constexpr std::int32_t unlockedStatus = 1;
constexpr std::int32_t wrongPasswordStatus = 2;
constexpr std::int32_t tooManyAttemptsStatus = 3;

} // namespace

// In the order of the action names; "UpdateData" comes before them all.
const DataSourceActions::NamedHandler DataSourceActions::handlers[] = {
    {u"DiskClearMetadata", &DataSourceActions::ActionDiskClearMetadata},
    {u"DiskMarkAsSpare", &DataSourceActions::ActionDiskMarkAsSpare},
    {u"DiskMarkAsJournaling", &DataSourceActions::ActionDiskMarkAsJournaling},
    {u"DiskUnmarkAsJournaling", &DataSourceActions::ActionDiskUnmarkAsJournaling},
    {u"DiskUnmarkAsSpare", &DataSourceActions::ActionDiskUnmarkAsSpare},
    {u"DiskMarkAsNormal", &DataSourceActions::ActionDiskMarkAsNormal},
    {u"DiskUnlock", &DataSourceActions::ActionDiskUnlock},
    {u"DiskAssignStoragePool", &DataSourceActions::ActionDiskAssignStoragePool},
    {u"DiskResetSmartEvent", &DataSourceActions::ActionDiskResetSmartEvent},
    {u"VolumeMarkAsNormal", &DataSourceActions::ActionVolumeMarkAsNormal},
    {u"VolumeRebuild", &DataSourceActions::ActionVolumeRebuild},
    {u"VolumeDelete", &DataSourceActions::ActionVolumeDelete},
    {u"VolumeCreateFromDisks", &DataSourceActions::ActionVolumeCreateFromDisks},
    {u"VolumeCreateFromArray", &DataSourceActions::ActionVolumeCreateFromArray},
    {u"RaidLevelModify", &DataSourceActions::ActionRaidLevelModify},
    {u"VolumeRename", &DataSourceActions::ActionVolumeRename},
    {u"AddDisksToArray", &DataSourceActions::ActionAddDisksToArray},
    {u"ExpandVolume", &DataSourceActions::ActionExpandVolume},
    {u"CanExpandVolume", &DataSourceActions::ActionCanExpandVolume},
    {u"VolumeSetCachePolicy", &DataSourceActions::ActionVolumeSetCachePolicy},
    {u"VolumeSetRwhPolicy", &DataSourceActions::ActionVolumeSetRwhPolicy},
    {u"VolumeInitialize", &DataSourceActions::ActionVolumeInitialize},
    {u"VolumeVerify", &DataSourceActions::ActionVolumeVerify},
    {u"VolumeCancelVerify", &DataSourceActions::ActionVolumeCancelVerify},
    {u"ArraySetWriteCacheState", &DataSourceActions::ActionArraySetWriteCacheState},
    {u"PhyLocate", &DataSourceActions::ActionPhyLocate},
    {u"PhyRemove", &DataSourceActions::ActionPhyRemove},
    {u"SetVolCacheSize", &DataSourceActions::ActionSetVolCacheSize},
    {u"Rescan", &DataSourceActions::ActionRescan},
    {u"PassthroughCommand", &DataSourceActions::ActionPassthroughCommand},
    {u"ReadStorageArea", &DataSourceActions::ActionReadStorageArea},
    {u"WriteStorageArea", &DataSourceActions::ActionWriteStorageArea},
    {u"SetReadPatrolState", &DataSourceActions::ActionSetReadPatrolState},
    {u"SetRohiState", &DataSourceActions::ActionSetRohiState},
    {u"RefreshPartitionInfo", &DataSourceActions::ActionRefreshPartitionInfo},
};

DataSourceActions::DataSourceActions(const KraFunctions& kra) : kra(kra) {}

std::vector<std::u16string> DataSourceActions::Names() {
    std::vector<std::u16string> names{updateDataName};
    for (const NamedHandler& entry : handlers) {
        names.emplace_back(entry.name);
    }
    return names;
}

bool DataSourceActions::Action(ParameterDictionary& parameters, ResultDictionary& result) {
    result = ResultDictionary{};
    auto errors = std::make_shared<ErrorList>();
    const std::u16string& name = std::any_cast<const std::u16string&>(parameters.at(u"name"));
    if (name != updateDataName) {
        const NamedHandler* found = nullptr;
        for (const NamedHandler& entry : handlers) {
            if (name == entry.name) {
                found = &entry;
                break;
            }
        }
        if (found != nullptr) {
            (this->*found->handler)(parameters, result, *errors);
        } else {
            // A failure the application can see: not supported, not "No Error".
            addError(*errors, CConsolidatedError::ZUL_ERROR_NOT_SUPPORTED,
                     (narrowText(name) + " is not a supported driver action.").c_str());
        }
    }
    if (errors->empty()) {
        return true;
    }
    result[ErrorListKey] = Object(errors);
    return false;
}

namespace {

// A row of one handle and one call.
void handleRow(ParameterDictionary& parameters, ErrorList& errors, const Row& row, const Key& key,
               const std::function<_KRA_Error(DWORD)>& function) {
    KeyReader keys(parameters, errors);
    DWORD handle = 0;
    if (keys.Required<std::uint32_t>(key, handle)) {
        callRow(row, errors, [&] { return invoke(function, row.function, handle); });
    }
}

// A row of a handle and a second word, which readSecond reads.
template <typename ReadSecond>
void pairRow(ParameterDictionary& parameters, ErrorList& errors, const Row& row, const Key& key,
             ReadSecond&& readSecond, const std::function<_KRA_Error(DWORD, DWORD)>& function) {
    KeyReader keys(parameters, errors);
    DWORD handle = 0;
    DWORD second = 0;
    if (keys.Required<std::uint32_t>(key, handle) && readSecond(keys, second)) {
        callRow(row, errors, [&] { return invoke(function, row.function, handle, second); });
    }
}

auto requiredFlag(const Key& key) {
    return [&key](KeyReader& keys, DWORD& value) { return keys.Flag(key, value); };
}

auto requiredHandle(const Key& key) {
    return [&key](KeyReader& keys, DWORD& value) { return keys.Required<std::uint32_t>(key, value); };
}

auto optionalHandle(const char16_t* name) {
    return [name](KeyReader& keys, DWORD& value) {
        keys.Optional<std::uint32_t>(name, value);
        return true;
    };
}

// The keys both creates read after their first, in this order.
template <typename Record> bool readCreateKeys(KeyReader& keys, Record& record, const Key& nameKey) {
    if (!(keys.Required<std::int32_t>(raidLevelKey, record.raidLevel) &&
          keys.Text(nameKey, record.volumeName) &&
          keys.Required<std::int32_t>(stripSizeKey, record.stripSize) &&
          keys.Required<std::uint64_t>(volumeSizeKey, record.volumeSizeBytes) &&
          keys.Required<std::int32_t>(raidWriteHoleKey, record.raidWriteHole))) {
        return false;
    }
    keys.Optional<std::uint32_t>(u"journalingDrive", record.journalingDrive);
    return true;
}

} // namespace

// The disk rows.

void DataSourceActions::ActionDiskClearMetadata(ParameterDictionary& parameters, ResultDictionary&,
                                                ErrorList& errors) {
    static const Row row{"ActionDiskClearMetadata", "KraDiskClearMetadata", "Could not clear metadata",
                         RowLines::TwoBlanks};
    handleRow(parameters, errors, row, diskKey, kra.diskClearMetadata);
}

void DataSourceActions::ActionDiskMarkAsSpare(ParameterDictionary& parameters, ResultDictionary&,
                                              ErrorList& errors) {
    static const Row row{"ActionDiskMarkAsSpare", "KraDiskMarkAsSpare", "Could not mark disk as spare",
                         RowLines::TwoBlanks};
    static constexpr Key disk{u"disk", diskMissing, "Disk is required parameter for KraDiskMarkAsSpare()."};
    pairRow(parameters, errors, row, disk, optionalHandle(u"array"), kra.diskMarkAsSpare);
}

void DataSourceActions::ActionDiskMarkAsJournaling(ParameterDictionary& parameters, ResultDictionary&,
                                                   ErrorList& errors) {
    static const Row row{"ActionDiskMarkAsJournaling", "KraDiskMarkAsJournaling", nullptr, RowLines::None};
    static constexpr Key disk{u"disk", diskMissing,
                              "Disk is required parameter for KraDiskMarkAsJournaling()."};
    pairRow(parameters, errors, row, disk, optionalHandle(u"array"), kra.diskMarkAsJournaling);
}

void DataSourceActions::ActionDiskUnmarkAsJournaling(ParameterDictionary& parameters, ResultDictionary&,
                                                     ErrorList& errors) {
    static const Row row{"ActionDiskUnmarkAsJournaling", "KraDiskUnmarkAsJournaling", nullptr,
                         RowLines::None};
    handleRow(parameters, errors, row, diskKey, kra.diskUnmarkAsJournaling);
}

void DataSourceActions::ActionDiskUnmarkAsSpare(ParameterDictionary& parameters, ResultDictionary&,
                                                ErrorList& errors) {
    static const Row row{"ActionDiskUnmarkAsSpare", "KraDiskUnmarkAsSpare", "Could not unmark disk as spare",
                         RowLines::TwoBlanks};
    handleRow(parameters, errors, row, diskKey, kra.diskUnmarkAsSpare);
}

void DataSourceActions::ActionDiskMarkAsNormal(ParameterDictionary& parameters, ResultDictionary&,
                                               ErrorList& errors) {
    static const Row row{"ActionDiskMarkAsNormal", "KraDiskMarkAsNormal", "Could not mark disk as normal"};
    handleRow(parameters, errors, row, diskKey, kra.diskMarkAsNormal);
}

// The password goes straight into the zeroed record, which is wiped however the
// handler ends. The unlock's answer is written as "status"; a failure other than
// a wrong password or too many attempts is recorded, not answered.
void DataSourceActions::ActionDiskUnlock(ParameterDictionary& parameters, ResultDictionary&,
                                         ErrorList& errors) {
    static const Row row{"ActionDiskUnlock", "KraDiskUnlock", "Could not unlock disk"};
    static constexpr Key passwordKey{u"password", otherMissing,
                                     "Parameter password is missing from DiskUnlockAction"};
    static constexpr Key userLevelKey{u"IsUserLevelPassword", otherMissing,
                                      "Parameter IsUserLevelPassword is missing from DiskUnlockAction"};
    KeyReader keys(parameters, errors);
    DWORD disk = 0;
    WipedRecord<_ZUL_DiskUnlockInfo> unlock;
    if (!(keys.Required<std::uint32_t>(diskKey, disk) && keys.Text(passwordKey, unlock.record.password) &&
          keys.Flag(userLevelKey, unlock.record.IsUserLevelPassword))) {
        return;
    }
    auto texts = [] { return rowTexts(row); };
    _KRA_Error record{};
    KraErrorTexts release(record);
    KraCallFailure failure = CatchKraExceptions(
        [&] { return invoke(kra.diskUnlock, row.function, disk, &unlock.record); }, record, texts);
    if (failure.has_value()) {
        Succeeded(failure, errors);
        return;
    }
    std::int32_t status = unlockedStatus;
    if (record.errorType != 0) {
        if (record.status == ZUL_STATUS_WRONG_PASSWORD) {
            status = wrongPasswordStatus;
        } else if (record.status == ZUL_STATUS_RETRIES_EXCEEDED) {
            status = tooManyAttemptsStatus;
        } else {
            Succeeded(RecordFailure(record, texts()), errors);
            return;
        }
    }
    parameters[u"status"] = Object(status);
}

void DataSourceActions::ActionDiskAssignStoragePool(ParameterDictionary& parameters, ResultDictionary&,
                                                    ErrorList& errors) {
    static const Row row{"ActionDiskAssignStoragePool", "KraDiskAssignStoragePool",
                         "Could not assign disk to storage Pool"};
    static constexpr Key poolKey{u"storagePool", otherMissing, "StoragePool id is required."};
    KeyReader keys(parameters, errors);
    DWORD disk = 0;
    std::uint8_t pool = 0;
    if (keys.Required<std::uint32_t>(diskKey, disk) && keys.Required<std::uint8_t>(poolKey, pool)) {
        callRow(row, errors, [&] { return invoke(kra.diskAssignStoragePool, row.function, disk, pool); });
    }
}

void DataSourceActions::ActionDiskResetSmartEvent(ParameterDictionary& parameters, ResultDictionary&,
                                                  ErrorList& errors) {
    static const Row row{"ActionDiskResetSmartEvent", "KraDiskResetSmartEvent",
                         "Could not reset disk Smart event"};
    handleRow(parameters, errors, row, diskKey, kra.diskResetSmartEvent);
}

// The volume rows.

void DataSourceActions::ActionVolumeMarkAsNormal(ParameterDictionary& parameters, ResultDictionary&,
                                                 ErrorList& errors) {
    static const Row row{"ActionVolumeMarkAsNormal", "KraVolumeMarkAsNormal",
                         "Could not mark volume as normal"};
    handleRow(parameters, errors, row, volumeKey, kra.volumeMarkAsNormal);
}

void DataSourceActions::ActionVolumeRebuild(ParameterDictionary& parameters, ResultDictionary&,
                                            ErrorList& errors) {
    static const Row row{"ActionVolumeRebuild", "KraVolumeRebuild", "Could not rebuild volume"};
    pairRow(parameters, errors, row, volumeKey, requiredHandle(diskKey), kra.volumeRebuild);
}

void DataSourceActions::ActionVolumeDelete(ParameterDictionary& parameters, ResultDictionary&,
                                           ErrorList& errors) {
    static const Row row{"ActionVolumeDelete", "KraVolumeDelete", "Could not delete volume"};
    handleRow(parameters, errors, row, volumeKey, kra.volumeDelete);
}

// The new volume's handle is not passed on.
void DataSourceActions::ActionVolumeCreateFromDisks(ParameterDictionary& parameters, ResultDictionary&,
                                                    ErrorList& errors) {
    static const Row row{"ActionVolumeCreateFromDisks", "KraVolumeCreateFromDisks",
                         "Could not create volume"};
    static constexpr Key nameKey{u"volumeName", otherMissing, "newName parameter is missing"};
    KeyReader keys(parameters, errors);
    RecordDisks disks;
    WipedRecord<_ZUL_CreateFromDisksParams> create;
    if (!keys.Disks(disksKey, disks)) {
        return;
    }
    create.record.disks = disks->Data();
    create.record.diskCount = disks->Count();
    keys.Optional<std::uint32_t>(u"source", create.record.source);
    if (!readCreateKeys(keys, create.record, nameKey)) {
        return;
    }
    DWORD newVolume = 0;
    callRow(row, errors,
            [&] { return invoke(kra.volumeCreateFromDisks, row.function, create.record, &newVolume); });
}

void DataSourceActions::ActionVolumeCreateFromArray(ParameterDictionary& parameters, ResultDictionary&,
                                                    ErrorList& errors) {
    static const Row row{"ActionVolumeCreateFromArray", "KraVolumeCreate", "Could not create volume"};
    static constexpr Key nameKey{u"volumeName", otherMissing, "volumeName parameter is missing"};
    KeyReader keys(parameters, errors);
    WipedRecord<_ZUL_CreateFromArrayParams> create;
    if (keys.Required<std::uint32_t>(arrayKey, create.record.array) &&
        readCreateKeys(keys, create.record, nameKey)) {
        callRow(row, errors, [&] { return invoke(kra.volumeCreate, row.function, create.record); });
    }
}

void DataSourceActions::ActionRaidLevelModify(ParameterDictionary& parameters, ResultDictionary&,
                                              ErrorList& errors) {
    static const Row row{"ActionRaidLevelModify", "KraRaidLevelModify", "Could not modify volume"};
    KeyReader keys(parameters, errors);
    DWORD volume = 0;
    RecordDisks disks;
    WipedRecord<_ZUL_RaidLevelModifyParams> modify;
    if (!(keys.Required<std::uint32_t>(volumeKey, volume) &&
          keys.Required<std::int32_t>(stripSizeKey, modify.record.stripSize) &&
          keys.Required<std::uint64_t>(volumeSizeKey, modify.record.volumeSizeBytes))) {
        return;
    }
    keys.OptionalDisks(u"disks", disks);
    if (disks.has_value()) {
        modify.record.disks = disks->Data();
        modify.record.diskCount = disks->Count();
    }
    if (keys.Required<std::int32_t>(raidLevelKey, modify.record.raidLevel)) {
        callRow(row, errors,
                [&] { return invoke(kra.raidLevelModify, row.function, volume, &modify.record); });
    }
}

void DataSourceActions::ActionVolumeRename(ParameterDictionary& parameters, ResultDictionary&,
                                           ErrorList& errors) {
    static const Row row{"ActionVolumeRename", "KraVolumeRename", "Could not rename volume"};
    static constexpr Key nameKey{u"newName", otherMissing, "newName parameter is missing"};
    KeyReader keys(parameters, errors);
    DWORD volume = 0;
    WipedRecord<char[nameRoom]> name;
    if (keys.Required<std::uint32_t>(volumeKey, volume) && keys.Text(nameKey, name.record)) {
        callRow(row, errors, [&] { return invoke(kra.volumeRename, row.function, volume, name.record); });
    }
}

void DataSourceActions::ActionAddDisksToArray(ParameterDictionary& parameters, ResultDictionary&,
                                              ErrorList& errors) {
    static const Row row{"ActionAddDisksToArray", "KraAddDisksToArray", "Could not add disks to array"};
    KeyReader keys(parameters, errors);
    DWORD array = 0;
    std::optional<DiskHandleArray<DWORD>> disks;
    if (!(keys.Required<std::uint32_t>(arrayKey, array) && keys.Disks(disksKey, disks))) {
        return;
    }
    auto strip = static_cast<_ZUL_StripSize>(0);
    keys.Optional<std::int32_t>(u"stripSize", strip);
    callRow(row, errors, [&] {
        return invoke(kra.addDisksToArray, row.function, array, disks->Data(), disks->Count(), strip);
    });
}

void DataSourceActions::ActionExpandVolume(ParameterDictionary& parameters, ResultDictionary&,
                                           ErrorList& errors) {
    static const Row row{"ActionExpandVolume", "KraExpandVolume", "Could not expand volume"};
    KeyReader keys(parameters, errors);
    DWORD volume = 0;
    std::uint64_t size = 0;
    if (keys.Required<std::uint32_t>(volumeKey, volume) &&
        keys.Required<std::uint64_t>(newVolumeSizeKey, size)) {
        callRow(row, errors, [&] { return invoke(kra.expandVolume, row.function, volume, size); });
    }
}

// The answer is written as "CanExpand"; a failing record is the answer no, not
// an error.
void DataSourceActions::ActionCanExpandVolume(ParameterDictionary& parameters, ResultDictionary&,
                                              ErrorList& errors) {
    static const Row row{"ActionCanExpandVolume", "KraCanExpandVolume", "Could not expand volume"};
    KeyReader keys(parameters, errors);
    DWORD volume = 0;
    std::uint64_t size = 0;
    if (!(keys.Required<std::uint32_t>(volumeKey, volume) &&
          keys.Required<std::uint64_t>(newVolumeSizeKey, size))) {
        return;
    }
    _KRA_Error record{};
    KraErrorTexts release(record);
    KraCallFailure failure =
        CatchKraExceptions([&] { return invoke(kra.canExpandVolume, row.function, volume, size); }, record,
                           [] { return rowTexts(row); });
    if (failure.has_value()) {
        Succeeded(failure, errors);
        return;
    }
    parameters[u"CanExpand"] = Object(record.errorType == 0);
}

void DataSourceActions::ActionVolumeSetCachePolicy(ParameterDictionary& parameters, ResultDictionary&,
                                                   ErrorList& errors) {
    static const Row row{"ActionVolumeSetCachePolicy", "KraVolumeSetCachePolicy",
                         "Could not set cache policy for volume"};
    static constexpr Key policyKey{u"policy", otherMissing, "New volume cache policy is required"};
    KeyReader keys(parameters, errors);
    DWORD volume = 0;
    auto policy = VolumeCachePolicyUnknown;
    if (!(keys.Required<std::uint32_t>(volumeKey, volume) &&
          keys.Required<std::int32_t>(policyKey, policy))) {
        return;
    }
    if (policy == VolumeCachePolicyUnknown) {
        addError(errors, otherMissing, "New volume cache policy can not be set to \"unknown\"");
        return;
    }
    callRow(row, errors, [&] { return invoke(kra.volumeSetCachePolicy, row.function, volume, policy); });
}

// A missing "disk" passes 0 as the journaling drive.
void DataSourceActions::ActionVolumeSetRwhPolicy(ParameterDictionary& parameters, ResultDictionary&,
                                                 ErrorList& errors) {
    static const Row row{"ActionVolumeSetRwhPolicy", "KraVolumeSetRwhPolicy",
                         "Could not set raid write hole policy for volume"};
    static constexpr Key policyKey{u"policyRwh", otherMissing,
                                   "New volume raid write hole policy is required"};
    KeyReader keys(parameters, errors);
    DWORD volume = 0;
    auto policy = RwhPolicyOff;
    if (!(keys.Required<std::uint32_t>(volumeKey, volume) &&
          keys.Required<std::int32_t>(policyKey, policy))) {
        return;
    }
    DWORD journalingDrive = 0;
    keys.Optional<std::uint32_t>(u"disk", journalingDrive);
    if (policy == RwhPolicyInvalid) {
        addError(errors, otherMissing, "New volume raid write hole policy can not be set to \"invalid\"");
        return;
    }
    callRow(row, errors,
            [&] { return invoke(kra.volumeSetRwhPolicy, row.function, volume, journalingDrive, policy); });
}

void DataSourceActions::ActionVolumeInitialize(ParameterDictionary& parameters, ResultDictionary&,
                                               ErrorList& errors) {
    static const Row row{"ActionVolumeInitialize", "KraVolumeInitialize", "Could not initialize volume"};
    handleRow(parameters, errors, row, volumeKey, kra.volumeInitialize);
}

void DataSourceActions::ActionVolumeVerify(ParameterDictionary& parameters, ResultDictionary&,
                                           ErrorList& errors) {
    static const Row row{"ActionVolumeVerify", "KraVolumeVerify", "Could not verify volume"};
    static constexpr Key repairKey{u"repair", otherMissing, nullptr};
    pairRow(parameters, errors, row, volumeKey, requiredFlag(repairKey), kra.volumeVerify);
}

void DataSourceActions::ActionVolumeCancelVerify(ParameterDictionary& parameters, ResultDictionary&,
                                                 ErrorList& errors) {
    static const Row row{"ActionVolumeCancelVerify", "KraVolumeCancelVerify",
                         "Could not cancel verify volume"};
    handleRow(parameters, errors, row, volumeKey, kra.volumeCancelVerify);
}

// The array, phy and controller rows.

void DataSourceActions::ActionArraySetWriteCacheState(ParameterDictionary& parameters, ResultDictionary&,
                                                      ErrorList& errors) {
    static const Row row{"ActionArraySetWriteCacheState", "KraArraySetWriteCacheState",
                         "Could not set write cache state"};
    static constexpr Key enableKey{u"enable", otherMissing, "cacheEnabled flag must be set"};
    pairRow(parameters, errors, row, arrayKey, requiredFlag(enableKey), kra.arraySetWriteCacheState);
}

void DataSourceActions::ActionPhyLocate(ParameterDictionary& parameters, ResultDictionary&,
                                        ErrorList& errors) {
    static const Row row{"ActionPhyLocate", "KraPhyLocate", "Could not perform phy locate"};
    pairRow(parameters, errors, row, phyKey, requiredFlag(modeKey), kra.phyLocate);
}

void DataSourceActions::ActionPhyRemove(ParameterDictionary& parameters, ResultDictionary&,
                                        ErrorList& errors) {
    static const Row row{"ActionPhyRemove", "KraPhyRemove", nullptr, RowLines::NoCaughtMessage};
    pairRow(parameters, errors, row, phyKey, requiredFlag(modeKey), kra.phyRemove);
}

void DataSourceActions::ActionSetReadPatrolState(ParameterDictionary& parameters, ResultDictionary&,
                                                 ErrorList& errors) {
    static const Row row{"ActionSetReadPatrolState", "KraReadPatrolSetState",
                         "Could not set read patrol state"};
    pairRow(parameters, errors, row, controllerKey, requiredFlag(valueKey), kra.readPatrolSetState);
}

void DataSourceActions::ActionSetRohiState(ParameterDictionary& parameters, ResultDictionary&,
                                           ErrorList& errors) {
    static const Row row{"ActionSetRohiState", "KraROHISetState", "Could not set the ROHI state"};
    pairRow(parameters, errors, row, controllerKey, requiredFlag(valueKey), kra.rohiSetState);
}

// The rows without parameters.

void DataSourceActions::ActionRescan(ParameterDictionary&, ResultDictionary&, ErrorList& errors) {
    static const Row row{"ActionRescan", "KraRescan", "Could not perform rescan"};
    callRow(row, errors, [&] { return invoke(kra.rescan, row.function); });
}

void DataSourceActions::ActionRefreshPartitionInfo(ParameterDictionary&, ResultDictionary&,
                                                   ErrorList& errors) {
    static const Row row{"ActionRefreshPartitionInfo", "KraRefreshPartitionInfo",
                         "Could not perform refresh partition info"};
    callRow(row, errors, [&] { return invoke(kra.refreshPartitionInfo, row.function); });
}

// The stubs answer not supported, and the answer is discarded. A library that
// does not provide one records that.
namespace {

template <typename Signature, typename Call>
void discardStub(const std::function<Signature>& function, const char* name, ErrorList& errors, Call&& call) {
    if (!function) {
        Succeeded(notProvided(name), errors);
        return;
    }
    DiscardKraCall(call);
}

} // namespace

void DataSourceActions::ActionSetVolCacheSize(ParameterDictionary&, ResultDictionary&, ErrorList& errors) {
    discardStub(kra.setVolCacheSize, "KraSetVolCacheSize", errors, [&] { return kra.setVolCacheSize(0); });
}

void DataSourceActions::ActionPassthroughCommand(ParameterDictionary&, ResultDictionary&, ErrorList& errors) {
    discardStub(kra.passthroughCommand, "KraPassthroughCommand", errors,
                [&] { return kra.passthroughCommand(0, nullptr, nullptr, 0, 0); });
}

void DataSourceActions::ActionReadStorageArea(ParameterDictionary&, ResultDictionary&, ErrorList& errors) {
    discardStub(kra.readStorageArea, "KraReadStorageArea", errors,
                [&] { return kra.readStorageArea(0, 0, nullptr, 0); });
}

void DataSourceActions::ActionWriteStorageArea(ParameterDictionary&, ResultDictionary&, ErrorList& errors) {
    discardStub(kra.writeStorageArea, "KraWriteStorageArea", errors,
                [&] { return kra.writeStorageArea(0, 0, nullptr, 0); });
}

} // namespace AxoData

// Runs one named action of the application through the C API: the work behind
// AxoDataSource::Action. A handler per action name copies the dictionary's
// entries into the arguments of its C API function and calls it under the error
// pattern of KraCallGuard.h; every failure becomes one AxoError under key 0.
#pragma once

#include "KraFunctions.h"
#include "ResultDictionary.h"

#include <string>
#include <vector>

namespace AxoData {

class DataSourceActions {
public:
    explicit DataSourceActions(const KraFunctions& kra);

    // Empties the result, runs the action that "name" names and stores the errors
    // under key 0 when there are any; true when there are none. A value boxed as
    // another type than its key's throws std::bad_any_cast and a dictionary
    // without "name" std::out_of_range; nothing is called then.
    bool Action(ParameterDictionary& parameters, ResultDictionary& result);

    // The names that Action runs, "UpdateData" first and then in table order.
    static std::vector<std::u16string> Names();

private:
    using Handler = void (DataSourceActions::*)(ParameterDictionary&, ResultDictionary&, ErrorList&);
    struct NamedHandler {
        const char16_t* name;
        Handler handler;
    };
    static const NamedHandler handlers[];

    void ActionDiskClearMetadata(ParameterDictionary& parameters, ResultDictionary& result,
                                 ErrorList& errors);
    void ActionDiskMarkAsSpare(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionDiskMarkAsJournaling(ParameterDictionary& parameters, ResultDictionary& result,
                                    ErrorList& errors);
    void ActionDiskUnmarkAsJournaling(ParameterDictionary& parameters, ResultDictionary& result,
                                      ErrorList& errors);
    void ActionDiskUnmarkAsSpare(ParameterDictionary& parameters, ResultDictionary& result,
                                 ErrorList& errors);
    void ActionDiskMarkAsNormal(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionDiskUnlock(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionDiskAssignStoragePool(ParameterDictionary& parameters, ResultDictionary& result,
                                     ErrorList& errors);
    void ActionDiskResetSmartEvent(ParameterDictionary& parameters, ResultDictionary& result,
                                   ErrorList& errors);
    void ActionVolumeMarkAsNormal(ParameterDictionary& parameters, ResultDictionary& result,
                                  ErrorList& errors);
    void ActionVolumeRebuild(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionVolumeDelete(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionVolumeCreateFromDisks(ParameterDictionary& parameters, ResultDictionary& result,
                                     ErrorList& errors);
    void ActionVolumeCreateFromArray(ParameterDictionary& parameters, ResultDictionary& result,
                                     ErrorList& errors);
    void ActionRaidLevelModify(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionVolumeRename(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionAddDisksToArray(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionExpandVolume(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionCanExpandVolume(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionVolumeSetCachePolicy(ParameterDictionary& parameters, ResultDictionary& result,
                                    ErrorList& errors);
    void ActionVolumeSetRwhPolicy(ParameterDictionary& parameters, ResultDictionary& result,
                                  ErrorList& errors);
    void ActionVolumeInitialize(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionVolumeVerify(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionVolumeCancelVerify(ParameterDictionary& parameters, ResultDictionary& result,
                                  ErrorList& errors);
    void ActionArraySetWriteCacheState(ParameterDictionary& parameters, ResultDictionary& result,
                                       ErrorList& errors);
    void ActionPhyLocate(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionPhyRemove(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionSetVolCacheSize(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionRescan(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionPassthroughCommand(ParameterDictionary& parameters, ResultDictionary& result,
                                  ErrorList& errors);
    void ActionReadStorageArea(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionWriteStorageArea(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionSetReadPatrolState(ParameterDictionary& parameters, ResultDictionary& result,
                                  ErrorList& errors);
    void ActionSetRohiState(ParameterDictionary& parameters, ResultDictionary& result, ErrorList& errors);
    void ActionRefreshPartitionInfo(ParameterDictionary& parameters, ResultDictionary& result,
                                    ErrorList& errors);

    const KraFunctions& kra;
};

} // namespace AxoData

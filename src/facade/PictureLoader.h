// Loads the picture of the machine's RAID storage through the C API: the work
// behind AxoDataSource::Load and Update. Every C API call runs under the error
// pattern of KraCallGuard.h, so a failure adds one AxoError and the walk goes on
// with the next call that does not depend on the failed one.
#pragma once

#include "KraFunctions.h"
#include "ResultDictionary.h"

#include <cstdint>

namespace AxoData {

class PictureLoader {
public:
    explicit PictureLoader(const KraFunctions& kra);

    // Every record under its handle, the system info under key -1, the
    // storage-filter info under key -2, and the errors under key 0 when there are
    // any. True when there are none.
    bool Load(ResultDictionary& result);
    // As Load, without the system info and the storage-filter info.
    bool Update(ResultDictionary& result);

    // The getters. Those of one kind read the kind's handle list, then the record
    // of each handle; none of them lets an exception out.
    void GetSystemInfo(ResultDictionary& result, ErrorList& errors);
    void GetControllerInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors);
    void GetArrayInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors);
    void GetEndDeviceInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors);
    void GetPortInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors);
    void GetPhyInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors);
    void GetRaidInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors);
    void GetVolumeInfo(std::uint32_t sessionId, ResultDictionary& result, ErrorList& errors);
    void GetStorageFilterInfo(ResultDictionary& result, ErrorList& errors);
    // Fills the raidLevelInfo of the RAID info stored under the handle with the
    // levels that its controller supports or uses.
    void GetRaidLevelInfo(std::uint32_t sessionId, std::uint32_t raidInfoHandle, ResultDictionary& result,
                          ErrorList& errors);

    // The room of the first handle list of every kind.
    static constexpr std::uint32_t HandleListCapacity = 270;
    // The most room a second ask is given: far beyond any machine, and a count
    // beyond it is taken for a fault rather than allocated.
    static constexpr std::uint32_t HandleListLimit = 65536;

    // What tells Load from Update.
    struct Call;

private:
    bool loadPicture(ResultDictionary& result, const Call& call);
    bool openSession(DWORD& sessionId, const Call& call, ErrorList& errors);

    const KraFunctions& kra;
};

} // namespace AxoData

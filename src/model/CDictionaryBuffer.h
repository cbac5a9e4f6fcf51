// The values of one driver dictionary of one controller device, as the RAID port
// (and, unless raid-only, the miniport) interface reports them. The controller
// object that made it owns it.
#pragma once

#include "WipedBuffer.h"

#include "errors/CConsolidatedError.h"
#include "platform/Win32Types.h"

class CDictionaryBuffer {
public:
    // The controller dictionary of the device; raid-only. The field counts start
    // as the controller field table gives them for each interface.
    explicit CDictionaryBuffer(HANDLE device);
    CDictionaryBuffer(const CDictionaryBuffer&) = delete;
    CDictionaryBuffer& operator=(const CDictionaryBuffer&) = delete;

    // Fetches the values of the dictionary from the RAID port and, unless
    // raid-only, from the miniport. Returns the error (assigned to error on failure).
    CConsolidatedError Fill(CConsolidatedError& error);

    // One interface's fetch: fills the cache when needed, then asks the interface
    // for every instance of the dictionary. fieldCount, valueByteTotal,
    // instanceCount, values and the buffer keep what they hold when the interface
    // does not support the dictionary.
    CConsolidatedError GetData(CConsolidatedError& error, HANDLE device, DWORD dictionaryId,
                               bool raidInterface, DWORD& fieldCount, DWORD& valueByteTotal,
                               DWORD& instanceCount, WipedBuffer& values, bool raidOnly);

    HANDLE GetDevice() const { return device_; }
    DWORD GetDictionaryId() const { return dictionaryId_; }
    DWORD GetRaidOnly() const { return raidOnly_; }
    // The library never clears it; tests do, to have the miniport asked.
    void SetRaidOnly(bool raidOnly) { raidOnly_ = raidOnly ? 1 : 0; }
    DWORD GetInstanceCount() const { return instanceCount_; }

    // Per interface: the values from the reply's values offset to the end of its
    // buffer, the interface's instance count, value bytes per instance and field count.
    struct Interface {
        WipedBuffer values;
        DWORD instanceCount = 0;
        DWORD valueByteTotal = 0;
        DWORD fieldCount = 0;
    };
    const Interface& RaidPort() const { return raidPort_; }
    const Interface& Miniport() const { return miniport_; }

private:
    void fetch(CConsolidatedError& error, HANDLE device, DWORD dictionaryId, bool raidInterface,
               DWORD& fieldCount, DWORD& valueByteTotal, DWORD& instanceCount, WipedBuffer& values,
               bool raidOnly);

    HANDLE device_;
    DWORD dictionaryId_;
    DWORD raidOnly_ = 1;
    DWORD instanceCount_ = 0;
    Interface raidPort_;
    Interface miniport_;
};

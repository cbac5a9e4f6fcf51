// Decoders of a dictionary's values: each decodes one instance of a filled
// CDictionaryBuffer into a record of its own.
#pragma once

#include "errors/CConsolidatedError.h"
#include "platform/Win32Types.h"

class CDictionaryBuffer;

class CDictionary {
public:
    CDictionary() = default;
    virtual ~CDictionary() = default;
    CDictionary(const CDictionary&) = delete;
    CDictionary& operator=(const CDictionary&) = delete;

    // Decodes the instance of the buffer into the record; returns the error
    // (assigned to error on failure).
    virtual CConsolidatedError Invoke(CConsolidatedError& error, const CDictionaryBuffer& buffer) = 0;

    // Locates instance `index` in the two value buffers. An interface whose value
    // bytes total 0 leaves its pointer as it is (callers pass null). An index at or
    // past the smaller of the two instance counts fails with 0xA0000004, unless that
    // count is 0; an instance record that does not lie wholly inside its value
    // buffer fails with 0xA0040401. Returns the error (assigned to error on failure).
    static CConsolidatedError PointToInstance(CConsolidatedError& error, const CDictionaryBuffer& buffer,
                                              DWORD index, const BYTE** raidPortInstance,
                                              const BYTE** miniportInstance);

    DWORD GetInstanceIndex() const { return instanceIndex_; }

protected:
    // A controller dictionary has one instance per device.
    DWORD instanceIndex_ = 0;
};

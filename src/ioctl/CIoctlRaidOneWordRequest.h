// A request for one word of a group record: the setters that write one u32 and
// the getters that read one. Its reply carries no record, so it is checked by
// the request's own checks only, not by the group's bounds.
#pragma once

#include "CIoctlRaidGetSetConfig.h"

#include "platform/ByteOrder.h"

template <typename Group> class CIoctlRaidOneWordRequest : public Group {
public:
    DWORD GetValueToSet() const { return value_; }

protected:
    // verified: the reply is verified when the request is invoked.
    template <typename... GroupArguments>
    CIoctlRaidOneWordRequest(DWORD value, bool verified, GroupArguments... arguments)
        : Group(arguments...), value_(value) {
        this->SetAutoVerify(verified);
    }

    void _realVerify(CConsolidatedError& error) override { CIoctlRaidGetSetConfig::_realVerify(error); }

    void _realFormatSetData(CConsolidatedError&, BYTE* data, DWORD dataTransferLength) override {
        if (dataTransferLength >= 4) {
            Platform::WriteLe32(data, value_);
        }
    }

    // The word of the verified reply (getters); throws as the record accessors do.
    DWORD replyValue(const char* accessorName) { return this->recordWord(accessorName, 0); }

    DWORD value_;
};

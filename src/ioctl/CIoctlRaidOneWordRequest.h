// A request for one word of a group record: the setters that write one u32 and
// the getters that read one. Its reply carries no record, so it is checked by
// the request's own checks only, not by the group's bounds.
#pragma once

#include "CIoctlRaidGetSetConfig.h"

#include "platform/ByteOrder.h"

// Whether a one-word request's reply is verified as soon as it is sent, or
// only when it is read.
enum class VerifyOnInvoke { Yes, No };

template <typename Group> class CIoctlRaidOneWordRequest : public Group {
public:
    DWORD GetValueToSet() const { return value_; }

protected:
    template <typename... GroupArguments>
    CIoctlRaidOneWordRequest(DWORD value, VerifyOnInvoke verify, GroupArguments... arguments)
        : Group(arguments...), value_(value) {
        this->SetAutoVerify(verify == VerifyOnInvoke::Yes);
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

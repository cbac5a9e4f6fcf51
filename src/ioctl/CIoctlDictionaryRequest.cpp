/*
 * Holds what the dictionary requests share: the choice of driver interface, the expected return
 * code and the way a malformed reply is refused. Derived requests call allocateDictionaryInput
 * while building their input and rejectReply while verifying the answer.
 */
#include "CIoctlDictionaryRequest.h"

using Error = CConsolidatedError;

CIoctlDictionaryRequest::CIoctlDictionaryRequest(HANDLE device, bool raidInterface, DWORD controlCode,
                                                 DWORD bufferSize, DWORD minimumReply)
    : CIoctScsiMiniport(
          device, raidInterface ? ScsiMiniport::SIGNATURE_RAID : ScsiMiniport::SIGNATURE_MINIPORT_DICTIONARY,
          controlCode, 0, bufferSize, minimumReply),
      raidInterface_(raidInterface) {}

bool CIoctlDictionaryRequest::allocateDictionaryInput(CConsolidatedError& error, std::uint64_t minimum,
                                                      const ScsiMiniport::InputTexts& texts) {
    expectedReturnCode_ = 0;
    return allocateInput(error, minimum, texts);
}

// A null message is used by callers that append their own formatted text afterwards.
void CIoctlDictionaryRequest::rejectReply(CConsolidatedError& error, const char* message) {
    error.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE, message);
    performed_.store(false);
}

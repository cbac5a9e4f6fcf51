/*
 * Fetches the values of one dictionary from the driver and keeps a copy per interface. Fill runs
 * GetData for the RAID port and, when not raid-only, for the miniport. GetData holds the cache
 * lock and turns thrown errors into returned ones, while fetch does the work: it asks the shared
 * cache which dictionaries and fields exist, sizes the values request from the field descriptors,
 * sends it and copies the reply's values.
 */
#include "CDictionaryBuffer.h"

#include "CDictionarySingleton.h"

#include "ioctl/CIoctlDictionaryFields.h"
#include "ioctl/CIoctlDictionaryValues.h"
#include "ioctl/CIoctlSupportedDictionaries.h"

#include <cstdint>
#include <memory>
#include <mutex>

using Error = CConsolidatedError;

// The value byte totals stay 0 until a fetch succeeds in sizing its request, and
// CDictionary::PointToInstance skips an interface whose total is 0.
CDictionaryBuffer::CDictionaryBuffer(HANDLE device) : device_(device), dictionaryId_(DICTIONARY_CONTROLLER) {
    raidPort_.fieldCount = DictionaryFieldTable::ControllerFieldCount(DICTIONARY_INTERFACE_RAID_PORT);
    miniport_.fieldCount = DictionaryFieldTable::ControllerFieldCount(DICTIONARY_INTERFACE_MINIPORT);
}

CConsolidatedError CDictionaryBuffer::Fill(CConsolidatedError& error) {
    Error running;
    GetData(running, device_, dictionaryId_, true, raidPort_.fieldCount, raidPort_.valueByteTotal,
            raidPort_.instanceCount, raidPort_.values, raidOnly_ != 0);
    instanceCount_ = raidPort_.instanceCount;
    // A RAID port failure also skips the miniport, so the first error is the one reported.
    if (raidOnly_ == 0 && Error::IsSuccessful(running)) {
        GetData(running, device_, dictionaryId_, false, miniport_.fieldCount, miniport_.valueByteTotal,
                miniport_.instanceCount, miniport_.values, false);
        if (Error::IsSuccessful(running)) {
            // The last interface fetched decides the overall count: with 1 instance from the RAID
            // port and 2 from the miniport, it becomes 2.
            instanceCount_ = miniport_.instanceCount;
        }
    }
    if (Error::IsError(running)) {
        error = running;
    }
    return running;
}

CConsolidatedError CDictionaryBuffer::GetData(CConsolidatedError& error, HANDLE device, DWORD dictionaryId,
                                              bool raidInterface, DWORD& fieldCount, DWORD& valueByteTotal,
                                              DWORD& instanceCount, WipedBuffer& values, bool raidOnly) {
    // The cached requests are read under the cache's lock, so a finalisation waits
    // until this fetch is done with them.
    std::lock_guard<std::recursive_mutex> guard(CDictionarySingleton::CacheLock());
    Error running;
    // Just errors of this type are converted; another exception, such as a failed make_unique,
    // goes on to the caller, with the lock released by the guard.
    try {
        fetch(running, device, dictionaryId, raidInterface, fieldCount, valueByteTotal, instanceCount, values,
              raidOnly);
    } catch (const CConsolidatedError& thrown) {
        // A reply getter found a reply invalid, or a descriptor copy failed.
        running = thrown;
    }
    if (Error::IsError(running)) {
        error = running;
    }
    return running;
}

void CDictionaryBuffer::fetch(CConsolidatedError& error, HANDLE device, DWORD dictionaryId,
                              bool raidInterface, DWORD& fieldCount, DWORD& valueByteTotal,
                              DWORD& instanceCount, WipedBuffer& values, bool raidOnly) {
    CDictionarySingleton* cache = CDictionarySingleton::GetInstance();
    if (Error::IsError(cache->Invoke(error, device, raidOnly))) {
        return;
    }
    CIoctlSupportedDictionaries* supported = cache->GetSupportedDictionaries(raidInterface);
    if (supported == nullptr) {
        error.SetStatus(
            Error::ERROR_TYPE_CODE, Error::IOCTL_ERROR_CALL_FAILED,
            "CDictionarySingleton instance returned null getting supported Raidport dictionaries in "
            "CDictionaryBuffer::GetData");
        return;
    }
    // The id is used as a bit in the mask: a mask of 0x06 contains id 0x02 but not 0x01. An
    // unsupported dictionary is no error; the untouched outputs are the caller's sign of it.
    if ((supported->GetSupportedMask() & dictionaryId) == 0) {
        return;
    }
    CIoctlDictionaryFields* fields = cache->GetDictionaryFields(raidInterface, dictionaryId);
    if (fields == nullptr) {
        error.SetStatus(Error::ERROR_TYPE_CODE, Error::IOCTL_ERROR_CALL_FAILED,
                        "CDictionarySingleton instance returned null getting Raidport fields in "
                        "CDictionaryBuffer::GetData");
        return;
    }

    DWORD count = fields->GetFieldCount();
    const DictionaryFieldDescriptor* descriptors = fields->GetDictionaryFieldsDataBuffer();
    // Sums the value bytes of one instance without the descriptors: values of 1, 4 and 16 bytes
    // give 21. The 64-bit sum keeps a large field count from wrapping it.
    std::uint64_t total = 0;
    for (DWORD index = 0; index < count; ++index) {
        total += DictionaryFieldTable::ValueSize(descriptors[index].sizeCode);
    }
    // The total is compared on its own first, so the narrowing cast in the second test sees no
    // value above the ceiling.
    DWORD instances = fields->GetInstanceCount();
    // The counts come from the driver: a request beyond the ceiling is refused
    // before anything is allocated for it.
    if (total > DictionaryValuesData::MAX_REQUEST_SIZE ||
        DictionaryValuesData::BufferSize(instances, count, static_cast<DWORD>(total)) >
            DictionaryValuesData::MAX_REQUEST_SIZE) {
        error.SetError(Error::DRIVER_ERROR_UNEXPECTED_RESPONSE,
                       "Dictionary fields reply asks for more values than a driver sends",
                       "Values request over the ceiling in CDictionaryBuffer::GetData");
        error.AddDebugInformation("InstanceCount = %u, FieldCount = %u, ValueBytes = %llu",
                                  static_cast<unsigned>(instances), static_cast<unsigned>(count),
                                  static_cast<unsigned long long>(total));
        return;
    }
    // Both counts are stored before the request is sent. If the send fails, they are already new
    // while the instance count and values are still the old ones.
    fieldCount = count;
    valueByteTotal = static_cast<DWORD>(total);

    auto request = std::make_unique<CIoctlDictionaryValues>(device, raidInterface, dictionaryId, instances,
                                                            fieldCount, valueByteTotal);
    // Must be on before Invoke, because the values offset is used below without another check.
    request->SetAutoVerify(true);
    // The descriptors belong to the cached fields request, which the lock held by GetData keeps in
    // place during this call.
    request->setDictionaryFields(descriptors);
    Error sent = request->Invoke();
    if (Error::IsError(sent)) {
        error = sent;
        error.AddDebugInformation(
            "Error on invoking DictionaryGetValues IOCTL for fields in CDictionaryBuffer::GetData");
        return;
    }
    // The count comes from the values reply, not from the fields reply used to size the request.
    instanceCount = request->GetInstanceCount();
    // An output buffer of 200 bytes with offset 40 leaves 160 bytes to copy; an offset past the
    // end would wrap the subtraction.
    DWORD offset = request->GetValuesOffset();
    // Verified: the values offset lies inside the buffer.
    if (!values.Assign(request->GetOutBuffer() + offset, request->GetOutBufferSize() - offset)) {
        error.SetError(Error::GENERAL_ERROR_OUT_OF_MEMORY, "Could not allocate memory for dictionary values",
                       "Could not allocate memory for values buffer in CDictionaryBuffer::GetData");
    }
}

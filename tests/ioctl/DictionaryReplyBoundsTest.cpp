// Replies of the dictionary requests must bound themselves: no count or offset
// is used before it is checked against the reply it came in.
#include "DictionaryTestDevice.h"

#include "ioctl/CIoctlDictionaryFields.h"
#include "ioctl/CIoctlDictionaryValues.h"
#include "sim/Faults.h"

#include <gtest/gtest.h>

namespace {

using Error = CConsolidatedError;
using Sim::Faults::Patch32;

// Size codes 0 and 2 mean 1 and 4 bytes, which is where the 5 value bytes in the requests below
// come from.
const DictionaryFieldDescriptor TYPE_AND_XOR[] = {{0x434F0004, 0}, {0x434F0006, 2}};

TEST(DictionaryReplyBounds, AFieldCountBeyondTheReplyFails) {
    struct Case {
        std::uint32_t fieldCount;
        DWORD code;
    };
    // 44 + 8 x 122 = 1020 fits the 1024-byte reply; 123 descriptors do not.
    const Case cases[] = {{9, Error::ERROR_NO_ERROR},
                          {122, Error::ERROR_NO_ERROR},
                          {123, Error::DRIVER_ERROR_UNEXPECTED_RESPONSE},
                          {0x20000000, Error::DRIVER_ERROR_UNEXPECTED_RESPONSE},
                          {0xFFFFFFFF, Error::DRIVER_ERROR_UNEXPECTED_RESPONSE}};
    // 0x20000000 is the count to watch: times 8 it is exactly 2 to the 32nd, so a 32-bit product
    // would wrap to 0 and the reply would seem to need just 44 bytes. The bound has to be computed
    // in a wider type or by division.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fieldCount);
        DictionaryTestDevice device;
        // Offset 40 of a fields reply holds its field count; the patch changes this word after the
        // driver has filled in the reply.
        device.machine.InjectFault(Patch32(Sim::DictionaryKind::RaidFields, 40, c.fieldCount));
        CIoctlDictionaryFields request(device.handle, true, DICTIONARY_CONTROLLER, 13);
        // With automatic verification Invoke itself returns the result of the reply check. Without
        // it the error would first appear in an accessor.
        request.SetAutoVerify(true);
        Error error = request.Invoke();
        EXPECT_EQ(static_cast<DWORD>(error.GetErrorCode()), c.code);
        if (c.code != Error::ERROR_NO_ERROR) {
            // A rejected reply leaves the request unperformed, and the accessor throws instead of
            // returning a pointer into unchecked data.
            EXPECT_FALSE(request.IsPerformed());
            EXPECT_THROW(request.GetDictionaryFieldsDataBuffer(), CConsolidatedError);
        }
    }
}

TEST(DictionaryReplyBounds, ValuesMustStartWhereTheRequestPutThemAndFitTheReply) {
    // Offset 40 of a values reply is the offset of the values and offset 44 the number of
    // instances. The first must equal what the request asked for, so 56 is refused although it
    // lies inside the reply.
    struct Case {
        const char* name;
        DWORD offset;
        std::uint32_t value;
        DWORD code;
    };
    // 2 fields of 1 and 4 bytes, 1 instance: values at 64, one record of 21 bytes, 85 in all.
    const Case cases[] = {
        {"sound", 44, 1, Error::ERROR_NO_ERROR},
        {"values offset moved", 40, 56, Error::DRIVER_ERROR_UNEXPECTED_RESPONSE},
        {"values offset past the reply", 40, 0xFFFFFFF0, Error::DRIVER_ERROR_UNEXPECTED_RESPONSE},
        {"two instances in room for one", 44, 2, Error::DRIVER_ERROR_UNEXPECTED_RESPONSE},
        {"instances that overflow 32 bits", 44, 0xFFFFFFFF, Error::DRIVER_ERROR_UNEXPECTED_RESPONSE},
        {"no instance", 44, 0, Error::ERROR_NO_ERROR},
    };
    // Two instances would need 64 + 2 x 21 = 106 bytes of the 85. With 0xFFFFFFFF instances a
    // 32-bit sum would wrap to 43 and appear to fit, so the product must not be taken in 32 bits.
    // Zero instances are valid and simply leave no record to read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DictionaryTestDevice device;
        device.machine.InjectFault(Patch32(Sim::DictionaryKind::RaidValues, c.offset, c.value));
        CIoctlDictionaryValues request(device.handle, true, DICTIONARY_CONTROLLER, 1, 2, 5);
        EXPECT_EQ(request.GetInBufferSize(), 85u);
        // The call passes no count: the array must hold at least as many descriptors as the
        // constructor was told, here 2.
        request.setDictionaryFields(TYPE_AND_XOR);
        request.SetAutoVerify(true);
        Error error = request.Invoke();
        EXPECT_EQ(static_cast<DWORD>(error.GetErrorCode()), c.code);
        if (c.code == Error::ERROR_NO_ERROR) {
            EXPECT_EQ(request.GetValues(), request.GetOutBuffer() + 64);
        } else {
            EXPECT_THROW(request.GetValues(), CConsolidatedError);
        }
    }
}

TEST(DictionaryReplyBounds, AValuesRequestWhoseSizeOverflowsIsNotSent) {
    DictionaryTestDevice device;
    // (512 + 8) x 0x00800000 instances alone pass 4 GB.
    CIoctlDictionaryValues request(device.handle, true, DICTIONARY_CONTROLLER, 0x00800000, 1, 512);
    // The true size is 4,362,076,216 bytes. Kept in 32 bits it would shrink to 67,108,920, so
    // BufferSize has to return a wider type.
    EXPECT_EQ(DictionaryValuesData::BufferSize(0x00800000, 1, 512), 520ull * 0x00800000 + 56);
    request.setDictionaryFields(TYPE_AND_XOR);
    Error error = request.Invoke();
    EXPECT_EQ(error.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
    EXPECT_EQ(device.machine.Log().size(), 0u);
    // The request is refused before its input buffer is allocated, not when it is sent.
    EXPECT_EQ(request.GetInBuffer(), nullptr);
}

// 8,000,000 instances of one 512-byte field: 4,160,000,056 bytes, within 32 bits
// but far above the ceiling. Neither buffer is allocated, nothing is sent, and
// an explicit output allocation is refused as well; the ceiling itself passes.
TEST(DictionaryReplyBounds, AValuesRequestAboveTheCeilingIsNotBuilt) {
    DictionaryTestDevice device;
    ASSERT_EQ(DictionaryValuesData::BufferSize(8000000, 1, 512), 4160000056ull);
    CIoctlDictionaryValues request(device.handle, true, DICTIONARY_CONTROLLER, 8000000, 1, 512);
    request.setDictionaryFields(TYPE_AND_XOR);
    Error error = request.Invoke();
    EXPECT_EQ(error.GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
    EXPECT_EQ(request.AllocateOutputBuffer().GetErrorCode(), Error::DRIVER_ERROR_UNEXPECTED_RESPONSE);
    EXPECT_EQ(request.GetInBuffer(), nullptr);
    EXPECT_EQ(request.GetOutBuffer(), nullptr);
    EXPECT_EQ(device.machine.Log().size(), 0u);

    // (48 + 16) x 262,143 + 64 = 16 MiB exactly.
    ASSERT_EQ(DictionaryValuesData::BufferSize(262143, 2, 48), DictionaryValuesData::MAX_REQUEST_SIZE);
    CIoctlDictionaryValues largest(device.handle, true, DICTIONARY_CONTROLLER, 262143, 2, 48);
    // A size equal to the limit is accepted, so the comparison must refuse only larger ones.
    EXPECT_TRUE(Error::IsSuccessful(largest.AllocateOutputBuffer()));
    EXPECT_EQ(largest.GetOutBufferSize(), DictionaryValuesData::MAX_REQUEST_SIZE);
}

TEST(DictionaryReplyBounds, TheValuesSizeFollowsTheFormula) {
    // (v + 8n) x instances + 8n + 48
    EXPECT_EQ(DictionaryValuesData::BufferSize(3, 2, 5), 127u);
    // With no instances the value bytes drop out and 8 x 9 + 48 = 120 remain.
    EXPECT_EQ(DictionaryValuesData::BufferSize(0, 9, 787 - 72), 120u);
    EXPECT_EQ(DictionaryValuesData::BufferSize(1, 0, 0), 48u);
    // Sizes and offsets depend on the constructor's numbers alone, so no device is needed.
    CIoctlDictionaryValues request(nullptr, true, DICTIONARY_CONTROLLER, 3, 2, 5);
    // The values follow the 48 fixed bytes and two 8-byte descriptors.
    EXPECT_EQ(request.GetRequestedValuesOffset(), 64u);
    EXPECT_EQ(request.GetMinimumReply(), 127u);
}

} // namespace

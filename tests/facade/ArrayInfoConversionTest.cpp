// The facade's array record from the C API's array record.
#include "ConversionCases.h"

#include "facade/ManagedArrayInfo.h"
#include "facade/ManagedConversions.h"

#include "api/KraArrayInfo.h"

namespace {

using N = _KRA_ArrayInfo;
using M = AxoData::managed_ArrayInfo;

// CheckNumbers and CheckTexts take a plain function pointer, and this wrapper picks the ToManaged
// that accepts the array record.
std::shared_ptr<M> convert(const N& native) {
    return AxoData::ToManaged(native);
}

// A field's place in the list decides its value: arrayHandle is filled with 0x81 bytes,
// controllerHandle with 0x82 bytes and so on. Two fields swapped by the conversion therefore both
// fail.
TEST(ArrayInfoConversion, Numbers) {
    ConversionCases::CheckNumbers<N, M>(convert, {
                                                     AXO_NUMBER(arrayHandle, arrayHandle),
                                                     AXO_NUMBER(controllerHandle, controllerHandle),
                                                     AXO_NUMBER(state, state),
                                                     AXO_NUMBER(totalSize, totalSize),
                                                     AXO_NUMBER(freeSize, freeSize),
                                                     AXO_NUMBER(writeCachePolicy, writeCachePolicy),
                                                     AXO_NUMBER(numDisks, numDisks),
                                                     AXO_NUMBER(numVolumes, numVolumes),
                                                     AXO_NUMBER(minDiskSize, minDiskSize),
                                                 });
}

// The name must come out whole, cut at a zero byte, and without its last character when no
// terminator fits.
TEST(ArrayInfoConversion, Texts) {
    ConversionCases::CheckTexts<N, M>(convert, {AXO_TEXT(name, name)});
}

} // namespace

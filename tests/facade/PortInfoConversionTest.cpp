// The facade's port record from the C API's port record.
#include "ConversionCases.h"

#include "facade/ManagedConversions.h"
#include "facade/ManagedPortInfo.h"

#include "api/KraPortInfo.h"

namespace {

using N = _KRA_PortInfo;
using M = AxoData::managed_PortInfo;

// Checks that each number of the native port record arrives in the matching field of the facade's
// record. The table pairs native paths with managed ones, and convert hands the shared check one
// callable with the exact signature it is run through.
std::shared_ptr<M> convert(const N& native) {
    return AxoData::ToManaged(native);
}

TEST(PortInfoConversion, Numbers) {
    ConversionCases::CheckNumbers<N, M>(
        convert, {
                     AXO_NUMBER(portHandle, portHandle),
                     AXO_NUMBER(portAddress.scsiAddress.host, portAddress->scsiAddress->host),
                     AXO_NUMBER(portAddress.scsiAddress.bus, portAddress->scsiAddress->bus),
                     AXO_NUMBER(portAddress.scsiAddress.target, portAddress->scsiAddress->target),
                     AXO_NUMBER(portAddress.scsiAddress.lun, portAddress->scsiAddress->lun),
                     AXO_NUMBER(numPhys, numPhys),
                     AXO_NUMBER(localDeviceType, localDeviceType),
                     AXO_NUMBER(localDeviceHandle, localDeviceHandle),
                     AXO_NUMBER(connectedToPort, connectedToPort),
                 });
}

} // namespace

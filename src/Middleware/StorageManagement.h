// The one object through which the system uses the management middleware: the
// five management areas joined by deriving from all of them.
#pragma once

#include "ArrayManagement.h"
#include "ControllerManagement.h"
#include "DriveManagement.h"
#include "GenericManagement.h"
#include "VolumeManagement.h"

namespace ZUL {

class StorageManagement : public ControllerManagement,
                          public ArrayManagement,
                          public VolumeManagement,
                          public DriveManagement,
                          public GenericManagement {
public:
    // Touches no device.
    StorageManagement();
    // Deleting through any base destroys the whole object.
    ~StorageManagement() override;
};

} // namespace ZUL

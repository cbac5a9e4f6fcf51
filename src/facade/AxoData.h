// Everything an application of the library includes: the data source and its
// actions, the records its dictionaries hold, their enumerations, the error
// record and the C API's error record that the data source's constructor throws.
#pragma once

#include "ActionParameters.h"
#include "AxoDataSource.h"
#include "AxoError.h"
#include "InvalidHandle.h"
#include "ManagedArrayInfo.h"
#include "ManagedControllerInfo.h"
#include "ManagedEndDeviceInfo.h"
#include "ManagedEnumerations.h"
#include "ManagedNestedRecords.h"
#include "ManagedPhyInfo.h"
#include "ManagedPortInfo.h"
#include "ManagedRaidInfo.h"
#include "ManagedStorageFilterInfo.h"
#include "ManagedSystemInfo.h"
#include "ManagedVolumeInfo.h"
#include "ResultDictionary.h"

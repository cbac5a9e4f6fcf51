// Keeps the volume names of a session unique: the first volume (in walk order)
// whose name repeats an earlier one is renamed in the driver, and the session
// then takes the content of a fresh population, so that it shows the new name.
#pragma once

#include "errors/CConsolidatedError.h"
#include "model/Session.h"

#include <string>

// The name a duplicate gets: shorter than 16 characters, "_" appended; 16
// characters, the first dropped and "_" appended, except that 16 underscores
// end in "1" instead.
std::string AlteredVolumeName(const std::string& name);

// Writes at most one name per call. A failed write adds "Unable to set volume
// action for setSerialNo", a failed population "Unable to Populate() session";
// the session is left as it was then.
CConsolidatedError ensureUniqueVolumeSerials(Session* session);

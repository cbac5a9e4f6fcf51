// Prints the session that one population of the machine builds.
#pragma once

// Populates a session, prints its result, flags and controllers, and destroys it.
void PrintSession();

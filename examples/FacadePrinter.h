// Prints the picture of the machine as the application receives it.
#pragma once

// Constructs an AxoDataSource and prints what Load returns: every record under
// its handle, the system and storage-filter info, and the errors under key 0
// with their codes and texts. Closes the data source. Returns Load's result.
bool PrintThroughDataSource();

/*
 * Defines out of line the defaulted constructor and destructor of StorageManagement.
 */
#include "StorageManagement.h"

namespace ZUL {

StorageManagement::StorageManagement() = default;

StorageManagement::~StorageManagement() = default;

} // namespace ZUL

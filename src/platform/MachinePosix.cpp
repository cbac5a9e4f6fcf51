/*
 * Supplies the empty machine as default, built on first use.
 */
#include "Machine.h"

namespace Platform {

Machine& DefaultMachine() {
    static EmptyMachine machine;
    return machine;
}

} // namespace Platform

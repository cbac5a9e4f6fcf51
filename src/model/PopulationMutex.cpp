#include "PopulationMutex.h"

namespace Model {

namespace {
// Non-recursive: a population never starts another one on its own thread.
std::mutex populationMutex;
} // namespace

std::mutex& PopulationMutex() {
    return populationMutex;
}

} // namespace Model

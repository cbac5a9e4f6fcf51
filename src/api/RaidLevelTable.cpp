#include "RaidLevelTable.h"

namespace {

constexpr std::uint32_t stripSizes4kBTo128kB =
    StripSize4kB | StripSize8kB | StripSize16kB | StripSize32kB | StripSize64kB | StripSize128kB;

// The values are positional and must follow the field order of RaidLevelTableRow. The driver code
// does not identify a row: Raid1, Raid10 and RaidMebo all have 1.
constexpr RaidLevelTableRow rows[] = {
    {Raid0, 0, StripSize128kB, StripSize32kB, 1, 2, 32, 0, Raid0 | Raid5, stripSizes4kBTo128kB},
    {Raid1, 1, StripSize64kB, StripSize64kB, 2, 2, 2, 1, Raid0 | Raid5 | RaidMebo, StripSize64kB},
    {Raid10, 1, StripSize64kB, StripSize16kB, 2, 4, 4, 1, Raid5, stripSizes4kBTo128kB},
    {Raid5, 5, StripSize64kB, StripSize64kB, 1, 3, 32, 2, Raid5, stripSizes4kBTo128kB},
    {RaidMebo, 1, StripSize64kB, StripSize64kB, 2, 2, 2, 1, Raid1, StripSize64kB},
    {RaidSDR0, 0, StripSize128kB, StripSize16kB, 1, 1, 1, 0, 0, stripSizes4kBTo128kB},
};

} // namespace

std::span<const RaidLevelTableRow> RaidLevelTableRows() {
    return rows;
}

const RaidLevelTableRow* FindRaidLevelRow(std::uint32_t level) {
    for (const RaidLevelTableRow& row : rows) {
        if (row.level == level) {
            return &row;
        }
    }
    return nullptr;
}

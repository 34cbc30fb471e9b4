// Process-wide per-move counters: the search fills them, the move ordering
// and the late-move-reduction guard read them.
#pragma once

#include <cstdint>

namespace morvane {

struct MoveHistoryEntry {
    uint32_t alphaRaises;
    uint32_t cutoffs;
    uint32_t noCutoffs;
};

// Indexed [from][to].
extern MoveHistoryEntry MoveHistory[64][64];

void clearMoveHistory();

}  // namespace morvane

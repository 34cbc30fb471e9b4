// Process-wide per-move counters: the search fills them, the move ordering
// and the late-move-reduction guard read them.
#pragma once

#include <cstdint>

#include "movegen/raise_journal.h"

namespace morvane {

struct MoveHistoryEntry {
    uint32_t alphaRaises;
    uint32_t cutoffs;
    uint32_t noCutoffs;
};

// Indexed [from][to].
extern MoveHistoryEntry MoveHistory[64][64];

// No count raised by countAlphaRaise since the last clear is above this.
extern uint32_t AlphaRaisesPeak;

void clearMoveHistory();

// A quiet move raised alpha: its count goes up, in the journal too.
inline void countAlphaRaise(int from, int to) {
    // Journalled first: a full journal is emptied against the counts before this raise.
    raise_journal::record(from, to);
    const uint32_t count = ++MoveHistory[from][to].alphaRaises;
    if (count > AlphaRaisesPeak) AlphaRaisesPeak = count;
}

}  // namespace morvane

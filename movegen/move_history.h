// The per-move counts of one search: the search fills them, the move ordering
// and the late-move-reduction guard read them. Each search thread has its
// own; listings outside a search read an empty one.
#pragma once

#include <cstdint>

#include "movegen/raise_journal.h"

namespace morvane {

struct MoveHistoryEntry {
    uint32_t alphaRaises;
    uint32_t cutoffs;
    uint32_t noCutoffs;
};

class MoveHistory {
  public:
    // All counts zero: for listings whose order no search taught.
    static const MoveHistory& none();

    const MoveHistoryEntry& at(int from, int to) const { return entries[from][to]; }
    MoveHistoryEntry& at(int from, int to) { return entries[from][to]; }
    // No count raised by countAlphaRaise since the last clear is above this.
    uint32_t alphaRaisesPeak() const { return peak; }

    void clear();

    // A quiet move raised alpha: its count goes up, in the journal too.
    void countAlphaRaise(int from, int to) {
        // Journalled first: a full journal is emptied against the counts before this raise.
        if (journal.openCount > 0) {
            if (journal.length == RaiseJournal::Capacity) makeRoom();
            journal.entries[journal.length++] = uint16_t(from * 64 + to);
        }
        const uint32_t count = ++entries[from][to].alphaRaises;
        if (count > peak) peak = count;
    }

    uint32_t& raisesAt(int index) { return entries[index >> 6][index & 63].alphaRaises; }
    // Every open checkpoint the journal still serves takes a copy of the
    // counts as they were at its opening, and the journal starts again: when
    // it is full, and before the counts are cleared.
    void makeRoom();

    RaiseJournal journal;

  private:
    MoveHistoryEntry entries[64][64] = {};
    uint32_t peak = 0;
};

}  // namespace morvane

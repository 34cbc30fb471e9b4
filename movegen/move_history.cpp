#include "movegen/move_history.h"

#include <cstring>

namespace morvane {

const MoveHistory& MoveHistory::none() {
    static const MoveHistory empty{};
    return empty;
}

void MoveHistory::clear() {
    // A generator still open keeps the counts it was built with.
    if (journal.openCount > 0)
        makeRoom();
    else
        peak = 0;
    std::memset(entries, 0, sizeof(entries));
}

void MoveHistory::makeRoom() {
    // Walk back from now: each checkpoint's copy is the counts less the
    // raises journalled since its opening. Copied ones are the oldest.
    RaiseJournal& j = journal;
    for (int i = 0; i < 64 * 64; ++i) j.counts[i] = raisesAt(i);
    int end = j.length;
    for (int c = j.openCount - 1; c >= 0 && !j.open[c].copied; --c) {
        for (int k = end - 1; k >= j.open[c].start; --k) --j.counts[j.entries[k]];
        end = j.open[c].start;
        std::memcpy(j.copies[c], j.counts, sizeof j.counts);
        j.open[c].copied = true;
    }
    j.length = 0;
}

}  // namespace morvane

/*
 * Gives a generator the alphaRaises counts as they stood when its checkpoint opened. rewind()
 * takes back the raises journalled since, or loads the copy makeRoom() left, and restore()
 * reverses the same step, so no raise may be counted between the two.
 */
#include "movegen/raise_journal.h"

#include <cassert>

#include "movegen/move_history.h"

namespace morvane {

bool RaiseCheckpoint::open(MoveHistory& owner) {
    RaiseJournal& journal = owner.journal;
    if (journal.openCount == RaiseJournal::MostOpen) return false;
    history = &owner;
    slot = journal.openCount++;
    journal.open[slot] = {journal.length, false};
    return true;
}

void RaiseCheckpoint::close() {
    if (slot < 0) return;
    RaiseJournal& journal = history->journal;
    assert(slot == journal.openCount - 1 && "checkpoints close in the order opposite to their opening");
    slot = -1;
    // Outer checkpoints still hold start indexes into the journal, so closing an inner one keeps
    // its entries.
    if (--journal.openCount == 0) journal.length = 0;
}

void RaiseCheckpoint::rewind() {
    RaiseJournal& journal = history->journal;
    // makeRoom() emptied the journal, so start no longer applies.
    if (journal.open[slot].copied) {
        for (int i = 0; i < 64 * 64; ++i) {
            journal.saved[i] = history->raisesAt(i);
            history->raisesAt(i) = journal.copies[slot][i];
        }
        return;
    }
    for (int k = journal.length - 1; k >= journal.open[slot].start; --k)
        --history->raisesAt(journal.entries[k]);
}

void RaiseCheckpoint::restore() {
    RaiseJournal& journal = history->journal;
    if (journal.open[slot].copied) {
        for (int i = 0; i < 64 * 64; ++i) history->raisesAt(i) = journal.saved[i];
        return;
    }
    for (int k = journal.open[slot].start; k < journal.length; ++k) ++history->raisesAt(journal.entries[k]);
}

}  // namespace morvane

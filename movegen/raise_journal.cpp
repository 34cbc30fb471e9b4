#include "movegen/raise_journal.h"

#include <cassert>
#include <cstring>

#include "movegen/move_history.h"

namespace morvane {

namespace raise_journal {

uint16_t Entries[Capacity];
int Length = 0;
int OpenCount = 0;

namespace {

struct Checkpoint {
    int start;  // journal index at opening, while not copied
    bool copied;
};
Checkpoint Open[MostOpen];
// The counts at opening of the checkpoints that outlived a full journal.
uint32_t Copies[MostOpen][64 * 64];
// The current counts while a copied checkpoint replays.
uint32_t Saved[64 * 64];

uint32_t& raisesAt(int index) { return MoveHistory[index >> 6][index & 63].alphaRaises; }

}  // namespace

void makeRoom() {
    // Walk back from now: each checkpoint's copy is the counts less the
    // raises journalled since its opening. Copied ones are the oldest.
    static uint32_t counts[64 * 64];
    for (int i = 0; i < 64 * 64; ++i) counts[i] = raisesAt(i);
    int end = Length;
    for (int c = OpenCount - 1; c >= 0 && !Open[c].copied; --c) {
        for (int k = end - 1; k >= Open[c].start; --k) --counts[Entries[k]];
        end = Open[c].start;
        std::memcpy(Copies[c], counts, sizeof counts);
        Open[c].copied = true;
    }
    Length = 0;
}

}  // namespace raise_journal

using namespace raise_journal;

bool RaiseCheckpoint::open() {
    if (OpenCount == MostOpen) return false;
    slot = OpenCount++;
    Open[slot] = {Length, false};
    return true;
}

void RaiseCheckpoint::close() {
    if (slot < 0) return;
    assert(slot == OpenCount - 1 && "checkpoints close in the order opposite to their opening");
    slot = -1;
    if (--OpenCount == 0) Length = 0;
}

void RaiseCheckpoint::rewind() {
    if (Open[slot].copied) {
        for (int i = 0; i < 64 * 64; ++i) {
            Saved[i] = raisesAt(i);
            raisesAt(i) = Copies[slot][i];
        }
        return;
    }
    for (int k = Length - 1; k >= Open[slot].start; --k) --raisesAt(Entries[k]);
}

void RaiseCheckpoint::restore() {
    if (Open[slot].copied) {
        for (int i = 0; i < 64 * 64; ++i) raisesAt(i) = Saved[i];
        return;
    }
    for (int k = Open[slot].start; k < Length; ++k) ++raisesAt(Entries[k]);
}

}  // namespace morvane

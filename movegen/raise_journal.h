// The journal of alpha raises since the oldest open checkpoint. A generator
// that lists its quiet moves only when its captures did not cut off opens a
// checkpoint when it is built; the raises counted in the subtrees searched
// meanwhile are then taken back while it lists, so the quiet moves get the
// scores they had when the generator was built.
#pragma once

#include <cstdint>

namespace morvane {

namespace raise_journal {

constexpr int Capacity = 1 << 16;
// Checkpoints open at once: a search opens one per frame, at most 51.
constexpr int MostOpen = 64;

extern uint16_t Entries[Capacity];
extern int Length;
extern int OpenCount;

// Every open checkpoint the journal still serves takes a copy of the counts
// as they were at its opening, and the journal starts again: when it is
// full, and before the counts are cleared.
void makeRoom();

inline void record(int from, int to) {
    if (OpenCount == 0) return;
    if (Length == Capacity) makeRoom();
    Entries[Length++] = uint16_t(from * 64 + to);
}

}  // namespace raise_journal

// Opened and closed in nested order, as search frames are.
class RaiseCheckpoint {
  public:
    // False when too many are open; the caller then lists everything at once.
    bool open();
    void close();
    bool isOpen() const { return slot >= 0; }
    // Sets every alphaRaises count back to its value at open(), calls
    // list(), then puts the counts forward again.
    template <typename List>
    void replay(List list) {
        rewind();
        list();
        restore();
    }

  private:
    void rewind();
    void restore();
    int slot = -1;
};

}  // namespace morvane

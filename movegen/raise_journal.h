// The journal of alpha raises since the oldest open checkpoint. A generator
// that lists its quiet moves only when its captures did not cut off opens a
// checkpoint when it is built; the raises counted in the subtrees searched
// meanwhile are then taken back while it lists, so the quiet moves get the
// scores they had when the generator was built. Each journal belongs to the
// move history whose counts it takes back.
#pragma once

#include <cstdint>

namespace morvane {

class MoveHistory;

struct RaiseJournal {
    static constexpr int Capacity = 1 << 16;
    // Checkpoints open at once: a search opens one per frame, at most 51.
    static constexpr int MostOpen = 64;

    struct Checkpoint {
        int start;  // journal index at opening, while not copied
        bool copied;
    };

    uint16_t entries[Capacity];
    int length = 0;
    int openCount = 0;
    Checkpoint open[MostOpen];
    // The counts at opening of the checkpoints that outlived a full journal.
    uint32_t copies[MostOpen][64 * 64];
    // The current counts while a copied checkpoint replays.
    uint32_t saved[64 * 64];
    // Scratch of makeRoom.
    uint32_t counts[64 * 64];
};

// Opened and closed in nested order, as search frames are.
class RaiseCheckpoint {
  public:
    // False when too many are open; the caller then lists everything at once.
    bool open(MoveHistory& history);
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
    MoveHistory* history = nullptr;
    int slot = -1;
};

}  // namespace morvane

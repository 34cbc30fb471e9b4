// The moves other search threads are searching now, near the root: a thread
// that meets one of them at a node puts it off and searches the node's other
// moves first, so that threads split a node's moves instead of all searching
// the same one; when it comes back to the move, the tables mostly hold the
// other thread's result.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "board/types.h"

namespace morvane {

class BusyMoves {
  public:
    // A thread's mark on the move it searches; leave with it after.
    struct Mark {
        std::atomic<uint64_t>* entry = nullptr;
        uint64_t value = 0;
    };

    // Is the move of the position with this key being searched by a thread
    // other than `thread`?
    bool busyElsewhere(uint64_t positionKey, const Move& move, int thread) const {
        const uint64_t key = moveKey(positionKey, move);
        const uint64_t held = entries[slot(key)].load(std::memory_order_relaxed);
        return (held & ~OwnerBits) == (key & ~OwnerBits) && (held & OwnerBits) != owner(thread);
    }
    Mark enter(uint64_t positionKey, const Move& move, int thread) {
        const uint64_t key = moveKey(positionKey, move);
        Mark mark{&entries[slot(key)], (key & ~OwnerBits) | owner(thread)};
        mark.entry->store(mark.value, std::memory_order_relaxed);
        return mark;
    }
    // Another thread's mark on the same entry since stays.
    static void leave(const Mark& mark) {
        if (mark.entry && mark.entry->load(std::memory_order_relaxed) == mark.value)
            mark.entry->store(0, std::memory_order_relaxed);
    }
    void clear() {
        for (auto& entry : entries) entry.store(0, std::memory_order_relaxed);
    }

  private:
    static constexpr int Size = 4096;
    // Thread numbers up to 511 plus one: zero is no owner.
    static constexpr uint64_t OwnerBits = 0x1FF;

    static uint64_t moveKey(uint64_t positionKey, const Move& move) {
        return positionKey ^ (uint64_t(move.identity()) * 0x9E3779B97F4A7C15ULL);
    }
    static size_t slot(uint64_t key) { return size_t(key >> 52) & (Size - 1); }
    static uint64_t owner(int thread) { return uint64_t(thread + 1) & OwnerBits; }

    std::array<std::atomic<uint64_t>, Size> entries{};
};

}  // namespace morvane

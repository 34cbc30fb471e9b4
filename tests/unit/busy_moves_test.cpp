/*
 * Drives the busy-move table from a single test thread, passing thread numbers as plain arguments.
 * A search enters a key and move, gets a mark, and hands that mark back on leaving. Queries in
 * between skip the asking thread's own mark.
 */
#include "search/busy_moves.h"

#include <gtest/gtest.h>

#include <memory>

using namespace morvane;

namespace {

Move move(int from, int to) {
    Move m;
    m.from = int8_t(from);
    m.to = int8_t(to);
    return m;
}

}  // namespace

TEST(BusyMoves, AMoveIsBusyForOtherThreadsUntilItsSearchLeaves) {
    auto busy = std::make_unique<BusyMoves>();
    constexpr uint64_t Key = 0x0123456789ABCDEFull;
    const BusyMoves::Mark mark = busy->enter(Key, move(12, 28), 1);
    EXPECT_TRUE(busy->busyElsewhere(Key, move(12, 28), 0));
    EXPECT_TRUE(busy->busyElsewhere(Key, move(12, 28), 2));
    EXPECT_FALSE(busy->busyElsewhere(Key, move(12, 28), 1)) << "its own mark";
    EXPECT_FALSE(busy->busyElsewhere(Key, move(12, 20), 0)) << "another move";
    // Only bit 40 of the key differs, so comparing just the low 32 bits would wrongly report this
    // position as busy.
    EXPECT_FALSE(busy->busyElsewhere(Key ^ (1ull << 40), move(12, 28), 0)) << "another position";
    BusyMoves::leave(mark);
    EXPECT_FALSE(busy->busyElsewhere(Key, move(12, 28), 0));

    // A thread that took the entry over keeps its mark when the first leaves.
    const BusyMoves::Mark first = busy->enter(Key, move(6, 21), 3);
    const BusyMoves::Mark second = busy->enter(Key, move(6, 21), 4);
    BusyMoves::leave(first);
    // Asking as thread 3 proves the surviving mark is thread 4's, since a thread's own mark never
    // counts.
    EXPECT_TRUE(busy->busyElsewhere(Key, move(6, 21), 3));
    BusyMoves::leave(second);
    EXPECT_FALSE(busy->busyElsewhere(Key, move(6, 21), 3));
    // The highest thread number still has a mark of its own.
    busy->enter(Key, move(1, 18), 255);
    EXPECT_TRUE(busy->busyElsewhere(Key, move(1, 18), 0));
    EXPECT_FALSE(busy->busyElsewhere(Key, move(1, 18), 255));
    // The mark from enter was not kept, so only clear can free this entry.
    busy->clear();
    EXPECT_FALSE(busy->busyElsewhere(Key, move(1, 18), 0));
}

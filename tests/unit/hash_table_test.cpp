#include "search/hash_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <vector>
#endif

using namespace morvane;

namespace {

constexpr uint64_t KeyA = 0x1234567800000005ull;
// Same index as KeyA in a table of 2^10 items, another position.
constexpr uint64_t KeyB = 0x9999999900000005ull;
constexpr uint64_t KeyC = 0x0000000100000006ull;

PackedMove packed(int from, int to, int promotion = 0) {
    Move move;
    move.from = int8_t(from);
    move.to = int8_t(to);
    move.promotion = int8_t(promotion);
    return packMove(move);
}

struct HashFixture : ::testing::Test {
    MainHash main;
    QuiesceHash quiesce;
    void SetUp() override {
        ASSERT_TRUE(main.create(10));
        ASSERT_TRUE(quiesce.create(10));
    }
};

}  // namespace

TEST(PackedMoves, LayoutAndNoMove) {
    EXPECT_EQ(packed(12, 28), PackedMove(12 | (28 << 6)));
    EXPECT_EQ(packed(52, 60, Queen), PackedMove(52 | (60 << 6) | (Queen << 12)));
    EXPECT_EQ(packMove(NullMove), NoPackedMove);
    EXPECT_FALSE(isPackedMove(NoPackedMove));
    // a1a1 with a promotion still has no squares: no move
    EXPECT_FALSE(isPackedMove(PackedMove(Queen << 12)));
}

TEST(MateRebasing, MovesTowardZeroByPlyDifference) {
    struct Case {
        int stored, storedPly, ply, expected;
    } cases[] = {
        {32000 - 10, 3, 5, 32000 - 12}, {-(32000 - 10), 3, 5, -(32000 - 12)},
        {31949, 3, 5, 31949},           {-31949, 3, 5, -31949},
        {31950, 5, 3, 31952},           {120, 0, 40, 120},
    };
    for (const Case& c : cases) EXPECT_EQ(rebaseScore(c.stored, c.storedPly, c.ply), c.expected) << c.stored;
}

TEST_F(HashFixture, CreateSetsMaskAndInitialItems) {
    EXPECT_EQ(main.mask, 1023);
    EXPECT_EQ(main.size(), 1024);
    storeQuiesce(quiesce, KeyA, 10, 0, 1, Exact, packed(1, 2));
    storeMain(main, KeyA, 10, 4, 1, Exact, packed(1, 2));
    ASSERT_TRUE(main.create(10));
    ASSERT_TRUE(quiesce.create(10));
    EXPECT_EQ(main.load(KeyA).key, 0u);
    EXPECT_EQ(main.load(KeyA).bestMove, NoPackedMove);
    EXPECT_EQ(quiesce.load(KeyA).key, 0u);
    EXPECT_EQ(quiesce.load(KeyA).staticScore(), -32767);
    // A blank item reads the same to threads sharing the table.
    main.shared = quiesce.shared = true;
    EXPECT_EQ(main.load(KeyA).key, 0u);
    EXPECT_EQ(quiesce.load(KeyA).key, 0u);
    EXPECT_EQ(quiesce.load(KeyA).staticScore(), -32767);
    ASSERT_TRUE(main.create(12));
    EXPECT_EQ(main.mask, 4095);
}

TEST_F(HashFixture, MainProbeOutcomes) {
    storeMain(main, KeyA, 50, 6, 2, Lower, packed(12, 28));
    struct Case {
        const char* what;
        uint64_t key;
        int depth, ply, alpha, beta, expected;
    } cases[] = {
        {"wide window never cuts", KeyA, 6, 2, 10, 30, ProbeNoCutoff},
        {"other position misses", KeyB, 6, 2, 10, 11, ProbeMiss},
        {"deeper request only hits", KeyA, 7, 2, 10, 11, ProbeNoCutoff},
        {"root never cuts", KeyA, 6, 0, 10, 11, ProbeNoCutoff},
        {"lower bound at beta fails high", KeyA, 6, 2, 49, 50, ProbeFailHighCandidate},
        {"lower bound under beta hits", KeyA, 6, 2, 50, 51, ProbeNoCutoff},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probeMainItem(main, c.key, c.depth, c.ply, c.alpha, c.beta), c.expected) << c.what;

    storeMain(main, KeyC, -20, 3, 2, Upper, NoPackedMove);
    EXPECT_EQ(probeMainItem(main, KeyC, 3, 2, -20, -19), ProbeFailLow);
    EXPECT_EQ(probeMainItem(main, KeyC, 3, 2, -21, -20), ProbeNoCutoff);
}

TEST_F(HashFixture, MainProbeRebasesMatesBeforeComparing) {
    // mate found at ply 3 scores 32000 - 10; read at ply 5 it is 32000 - 12
    storeMain(main, KeyA, 32000 - 10, 4, 3, Lower, packed(1, 2));
    EXPECT_EQ(probeMainItem(main, KeyA, 4, 5, 32000 - 13, 32000 - 12), ProbeFailHighCandidate);
    EXPECT_EQ(probeMainItem(main, KeyA, 4, 5, 32000 - 12, 32000 - 11), ProbeNoCutoff);
}

TEST_F(HashFixture, UpperStoreRefusals) {
    // deeper item of another position survives
    storeMain(main, KeyA, 10, 8, 1, Exact, packed(1, 2));
    storeMain(main, KeyB, -50, 7, 1, Upper, NoPackedMove);
    EXPECT_EQ(main.load(KeyB).key, KeyA);

    // a bound whose score is not higher than the new one survives
    storeMain(main, KeyB, 10, 9, 1, Upper, NoPackedMove);
    EXPECT_EQ(main.load(KeyB).key, KeyA);
    storeMain(main, KeyB, 11, 9, 1, Upper, NoPackedMove);
    EXPECT_EQ(main.load(KeyB).key, KeyA);

    // same depth: an Upper store never replaces Exact or Lower
    ASSERT_TRUE(main.create(10));
    storeMain(main, KeyA, 100, 5, 1, Lower, packed(1, 2));
    storeMain(main, KeyB, 10, 5, 1, Upper, NoPackedMove);
    EXPECT_EQ(main.load(KeyB).key, KeyA);

    // a lower Upper score at a greater depth takes over and clears the moves
    storeMain(main, KeyB, 10, 6, 1, Upper, packed(3, 4));
    const HashItem item = main.load(KeyB);
    EXPECT_EQ(item.key, KeyB);
    EXPECT_EQ(item.bound, Upper);
    EXPECT_EQ(item.bestMove, NoPackedMove);
}

TEST_F(HashFixture, ExactStoreTakesOverAnotherPosition) {
    storeMain(main, KeyA, 10, 5, 1, Exact, packed(1, 2));
    storeRefutedMove(main, KeyA, packed(5, 6));
    markThreat(main, KeyA);
    storeMain(main, KeyB, 20, 5, 2, Exact, NoPackedMove);
    const HashItem item = main.load(KeyB);
    EXPECT_EQ(item.key, KeyB);
    EXPECT_EQ(item.score, 20);
    EXPECT_EQ(item.ply, 2);
    EXPECT_EQ(item.bestMove, NoPackedMove);
    EXPECT_EQ(item.refutedMove, NoPackedMove);
    EXPECT_EQ(item.threatMark, 0);
    // shallower stores are refused whatever the bound
    storeMainMove(main, KeyA, packed(7, 8), 4, 1, 30, 100);
    EXPECT_EQ(main.load(KeyA).key, KeyB);
}

TEST_F(HashFixture, ThreatMarkSurvivesStoresOfTheSamePosition) {
    storeMain(main, KeyA, 10, 5, 1, Exact, packed(1, 2));
    markThreat(main, KeyB);  // another key: nothing
    EXPECT_EQ(main.load(KeyA).threatMark, 0);
    markThreat(main, KeyA);
    storeMainMove(main, KeyA, packed(3, 4), 5, 1, 40, 30);
    EXPECT_EQ(main.load(KeyA).threatMark, 1);
    EXPECT_EQ(main.load(KeyA).bound, Lower);
    // the refuted move is written into whatever item lies at the index
    storeRefutedMove(main, KeyB, packed(9, 10));
    EXPECT_EQ(main.load(KeyA).refutedMove, packed(9, 10));
}

TEST_F(HashFixture, OlderMovesUpkeep) {
    const PackedMove m1 = packed(1, 2), m2 = packed(3, 4), m3 = packed(5, 6);
    auto store = [&](PackedMove m) { storeMainMove(main, KeyA, m, 5, 1, 10, 100); };
    auto moves = [&] {
        const HashItem item = main.load(KeyA);
        return std::array<PackedMove, 3>{item.bestMove, item.olderMoves[0], item.olderMoves[1]};
    };
    store(m1);
    EXPECT_EQ(moves(), (std::array<PackedMove, 3>{m1, 0, 0}));
    store(m2);
    EXPECT_EQ(moves(), (std::array<PackedMove, 3>{m2, m1, 0}));
    store(m2);  // same best move: unchanged
    EXPECT_EQ(moves(), (std::array<PackedMove, 3>{m2, m1, 0}));
    store(m3);
    EXPECT_EQ(moves(), (std::array<PackedMove, 3>{m3, m2, m1}));
    // the new best move m2 was olderMoves[0]: olderMoves[1] stays m1
    store(m2);
    EXPECT_EQ(moves(), (std::array<PackedMove, 3>{m2, m3, m1}));
    // an Upper store or a store without move keeps the list
    storeMain(main, KeyA, 5, 5, 1, Exact, NoPackedMove);
    storeMain(main, KeyA, 4, 6, 1, Upper, m1);
    EXPECT_EQ(moves(), (std::array<PackedMove, 3>{m2, m3, m1}));
}

TEST_F(HashFixture, QuiesceStoreRules) {
    storeQuiesce(quiesce, KeyA, 40, 0, 3, Lower, packed(1, 2));
    // an Upper store never overwrites Exact or Lower, even of another position
    storeQuiesce(quiesce, KeyB, -10, -2, 3, Upper, NoPackedMove);
    EXPECT_EQ(quiesce.load(KeyB).key, KeyA);
    storeQuiesce(quiesce, KeyA, -10, 0, 3, Upper, NoPackedMove);
    EXPECT_EQ(quiesce.load(KeyA).score, 40);

    // another position takes over with a negative depth; Upper keeps the move
    ASSERT_TRUE(quiesce.create(10));
    storeQuiesce(quiesce, KeyA, 5, 1, 2, Upper, NoPackedMove);
    QuiesceItem written = quiesce.load(KeyA);
    written.move = packed(1, 2);
    written.setStaticScore(77);
    quiesce.store(KeyA, written);
    storeQuiesce(quiesce, KeyB, 6, -3, 4, Upper, packed(3, 4));
    const QuiesceItem item = quiesce.load(KeyB);
    EXPECT_EQ(item.key, KeyB);
    EXPECT_EQ(item.staticScore(), -32767);
    EXPECT_EQ(item.move, packed(1, 2));
    EXPECT_TRUE(item.depthNegative());
}

TEST_F(HashFixture, QuiesceProbeOutcomes) {
    PackedMove move = 0xFFFF;
    EXPECT_EQ(probeQuiesceItem(quiesce, KeyA, 0, 2, 0, 1, false, move), ProbeNoCutoff);
    EXPECT_EQ(move, NoPackedMove);

    storeQuiesce(quiesce, KeyA, 40, -1, 3, Lower, packed(1, 2));
    // stored below the first quiescence ply: does not settle a node at depth 0
    EXPECT_EQ(probeQuiesceItem(quiesce, KeyA, 0, 3, 10, 11, false, move), ProbeNoCutoff);
    EXPECT_EQ(move, packed(1, 2));
    EXPECT_EQ(probeQuiesceItem(quiesce, KeyA, 0, 3, 10, 11, true, move), ProbeFailHigh);
    EXPECT_EQ(probeQuiesceItem(quiesce, KeyA, -1, 3, 10, 11, false, move), ProbeFailHigh);
    // wider windows settle too
    EXPECT_EQ(probeQuiesceItem(quiesce, KeyA, -1, 3, -100, 40, false, move), ProbeFailHigh);
    EXPECT_EQ(probeQuiesceItem(quiesce, KeyA, -1, 3, -100, 41, false, move), ProbeNoCutoff);

    // a Lower item without a move does not cut off
    storeQuiesce(quiesce, KeyB, 40, 0, 3, Lower, NoPackedMove);
    EXPECT_EQ(probeQuiesceItem(quiesce, KeyB, 0, 3, 10, 11, false, move), ProbeNoCutoff);

    ASSERT_TRUE(quiesce.create(10));
    storeQuiesce(quiesce, KeyA, -32000 + 10, 2, 3, Upper, NoPackedMove);
    // read at ply 5 the stored mate is two points nearer zero
    EXPECT_EQ(probeQuiesceItem(quiesce, KeyA, 2, 5, -32000 + 12, -32000 + 13, false, move), ProbeFailLow);
    EXPECT_EQ(probeQuiesceItem(quiesce, KeyA, 2, 5, -32000 + 11, -32000 + 12, false, move), ProbeNoCutoff);
}

TEST_F(HashFixture, AnItemHalfWrittenByAnotherThreadIsAMiss) {
    main.shared = true;
    quiesce.shared = true;
    storeMain(main, KeyA, 50, 6, 2, Lower, packed(12, 28));
    storeQuiesce(quiesce, KeyA, 40, 0, 3, Lower, packed(1, 2));
    ASSERT_EQ(probeMainItem(main, KeyA, 6, 2, 49, 50), ProbeFailHighCandidate);
    // Each data word in turn as another position's item left it.
    const uint64_t index = KeyA & uint64_t(uint32_t(main.mask));
    for (int word = 1; word < HashItem::Words; ++word) {
        uint64_t& stored = main.slots[index].words[word];
        const uint64_t before = stored;
        stored = before ^ 0x00000000FFFF0000ull;
        EXPECT_EQ(probeMainItem(main, KeyA, 6, 2, 49, 50), ProbeMiss) << word;
        EXPECT_NE(main.load(KeyA).key, KeyA) << word;
        stored = before;
    }
    EXPECT_EQ(probeMainItem(main, KeyA, 6, 2, 49, 50), ProbeFailHighCandidate);
    uint64_t& quiet = quiesce.slots[KeyA & uint64_t(uint32_t(quiesce.mask))].words[1];
    quiet += 1;
    PackedMove move = NoPackedMove;
    EXPECT_EQ(probeQuiesceItem(quiesce, KeyA, 0, 3, 0, 40, false, move), ProbeNoCutoff);
    EXPECT_EQ(move, NoPackedMove);
}

TEST_F(HashFixture, PairedTableKeepsWhatTheFirstSlotRefusesInTheSecond) {
    main.shared = true;
    main.age = 7;
    // KeyB shares KeyA's slot; KeyD lies in the other slot of its line.
    constexpr uint64_t KeyD = KeyA ^ 1;
    storeMain(main, KeyA, 10, 6, 1, Exact, packed(1, 2));
    storeMainMove(main, KeyB, packed(3, 4), 2, 1, 20, 100);
    EXPECT_EQ(main.load(KeyA).score, 10);
    EXPECT_EQ(main.load(KeyB).bestMove, packed(3, 4));
    EXPECT_EQ(probeMainItem(main, KeyB, 2, 1, 19, 20), ProbeFailHighCandidate);
    // Stores of either position go back to the slot that holds it.
    storeMain(main, KeyB, 25, 3, 1, Lower, packed(5, 6));
    EXPECT_EQ(main.load(KeyB).depth, 3);
    EXPECT_EQ(main.load(KeyB).olderMoves[0], packed(3, 4));
    markThreat(main, KeyB);
    EXPECT_EQ(main.load(KeyB).threatMark, 1);
    EXPECT_EQ(main.load(KeyA).threatMark, 0);
    // The second slot is the first of another key: its store takes it back.
    storeMain(main, KeyD, 30, 1, 1, Exact, NoPackedMove);
    EXPECT_EQ(main.load(KeyD).score, 30);
    EXPECT_NE(main.load(KeyB).key, KeyB);
    EXPECT_EQ(main.load(KeyA).score, 10);
    // A deeper item of an earlier search gives way in its own slot.
    ++main.age;
    storeMain(main, KeyB, 40, 1, 1, Upper, NoPackedMove);
    EXPECT_EQ(main.load(KeyB).score, 40);
    EXPECT_NE(main.load(KeyA).key, KeyA);
    EXPECT_EQ(main.load(KeyD).score, 30);
    // One thread: a key has its own slot only, as before.
    main.shared = false;
    EXPECT_EQ(main.load(KeyB).score, 40);
    storeMain(main, KeyA, 50, 6, 1, Exact, NoPackedMove);
    EXPECT_EQ(main.load(KeyA).score, 50);
    EXPECT_NE(main.load(KeyB).key, KeyB);
}

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// A table's pages are made when it is created or cleared, not at the
// search's first touch of each, where a large page may wait for the system
// to compact memory inside the search's time.
TEST(HashMemory, TablePagesAreMadeAtCreationAndClear) {
    // An older kernel refuses the request; an emulator may take it and do nothing.
    const long page = sysconf(_SC_PAGESIZE);
    void* probe = mmap(nullptr, size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    unsigned char probed = 0;
    const bool systemPopulates = madvise(probe, size_t(page), MADV_POPULATE_WRITE) == 0 &&
                                 mincore(probe, size_t(page), &probed) == 0 && (probed & 1) != 0;
    munmap(probe, size_t(page));
    if (!systemPopulates) GTEST_SKIP() << "this system makes pages only when they are touched";

    MainHash table;
    const int exponent = 20;  // 32 MB: large-page memory of its own
    const size_t bytes = (size_t(1) << exponent) * sizeof(MainHash::Slot);
    auto residentPages = [&] {
        std::vector<unsigned char> resident(bytes / size_t(page));
        if (mincore(table.slots.get(), bytes, resident.data()) != 0) return size_t(0);
        size_t count = 0;
        for (unsigned char flags : resident) count += flags & 1;
        return count;
    };
    ASSERT_TRUE(table.create(exponent));
    EXPECT_EQ(residentPages(), bytes / size_t(page));
    std::memset(static_cast<void*>(table.slots.get()), 0x5a, bytes);
    ASSERT_TRUE(table.create(exponent));
    EXPECT_EQ(residentPages(), bytes / size_t(page));
    const unsigned char* memory = reinterpret_cast<const unsigned char*>(table.slots.get());
    EXPECT_EQ(std::count(memory, memory + bytes, 0), std::ptrdiff_t(bytes));
}
#endif

// The table rules that need the position: the hash-move test of a fail-high,
// the threat mark, the quiescence hash move, and play without probing.
#include "search_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// Black to move; its knight can shuffle between f6 and g8.
constexpr const char* Shuffle = "4k3/8/7n/8/8/8/8/1N1QK3 b - - 0 1";

void storeCutoff(Player& player, const char* move, int score = 100) {
    player.storeMain<false>(score, 5, 1, Lower, findMove(player.board, move));
}

}  // namespace

TEST(HashProbe, QuietHashMoveMustNotLeadIntoARepeatOrAnUnwantedDraw) {
    auto fresh = playerAt(Shuffle, 5);
    fresh->iterationDepth = 5;
    storeCutoff(*fresh, "h6g8");
    EXPECT_EQ(fresh->probeMain<false>(5, 1, 99, 100), ProbeFailHigh);
    EXPECT_EQ(coordinates(fresh->plies[1].pv[1]), "h6g8");
    EXPECT_EQ(fresh->nodes, 1);  // the move was tried
    EXPECT_EQ(fresh->board.historyCount, 0);

    // Back to a position seen once already: no cutoff.
    auto repeat = playerAt(Shuffle, 5);
    for (const char* move : {"h6g8", "b1c3", "g8f6", "c3b1"}) play(repeat->board, move);
    storeCutoff(*repeat, "f6g8");
    EXPECT_EQ(repeat->probeMain<false>(5, 1, 99, 100), ProbeNoCutoff);

    // The hundredth half-move draws: a cutoff only when a draw is enough.
    auto fifty = playerAt("4k1n1/8/8/8/8/8/8/1N1QK3 b - - 99 80", 5);
    fifty->iterationDepth = 5;
    storeCutoff(*fifty, "g8f6");
    EXPECT_EQ(fifty->probeMain<false>(5, 1, 99, 100), ProbeNoCutoff);
    EXPECT_EQ(fifty->probeMain<false>(5, 1, -1, 0), ProbeFailHigh);
}

TEST(HashProbe, CaptureHashMoveCutsOffWithoutBeingTried) {
    auto player = playerAt("4k3/8/8/8/8/8/3q4/3QK3 w - - 0 1", 5);
    player->iterationDepth = 5;
    storeCutoff(*player, "d1d2", 600);
    EXPECT_EQ(player->probeMain<false>(5, 1, 599, 600), ProbeFailHigh);
    EXPECT_EQ(player->nodes, 0);
    EXPECT_EQ(player->probeMain<false>(5, 1, 600, 601), ProbeNoCutoff);
    EXPECT_EQ(player->probeMain<false>(5, 1, 500, 601), ProbeNoCutoff);  // not a null window
}

TEST(HashProbe, ThreatMarkedCutoffReachedByAReducedMoveAsksForAReSearch) {
    auto player = playerAt(Shuffle, 5);
    play(player->board, "h6g8");
    player->iterationDepth = 5;
    storeCutoff(*player, "d1d7", 300);
    EXPECT_EQ(player->alphaBeta(5, 1, 10, 11, false), 11);
    player->markThreat<false>();
    EXPECT_EQ(player->alphaBeta(5, 1, 10, 11, false), 11);
    player->board.history[0].searchReduced = 1;
    EXPECT_EQ(player->alphaBeta(5, 1, 10, 11, false), 10);
}

TEST(HashProbe, QuiescenceHashMoveFallsBackToAWorthwhileMainMove) {
    auto player = playerAt("4k3/8/8/8/8/3q4/p7/3QK3 w - - 0 1", 5);
    Move hashMove;
    EXPECT_EQ(player->probeQuiesce<false>(0, 2, 0, 1, Pawn, hashMove), ProbeNoCutoff);
    EXPECT_TRUE(hashMove.isEmpty());

    player->storeMain<false>(0, 3, 2, Exact, findMove(player->board, "d1d3"));
    EXPECT_EQ(player->probeQuiesce<false>(0, 2, 0, 1, Queen, hashMove), ProbeNoCutoff);
    EXPECT_EQ(coordinates(hashMove), "d1d3");
    // a queen is not worth it once only kings would do
    EXPECT_EQ(player->probeQuiesce<false>(0, 2, 0, 1, King, hashMove), ProbeNoCutoff);
    EXPECT_TRUE(hashMove.isEmpty());
    // a quiet main move is no quiescence move
    player->storeMain<false>(0, 4, 2, Exact, findMove(player->board, "e1f2"));
    EXPECT_EQ(player->probeQuiesce<false>(0, 2, 0, 1, Pawn, hashMove), ProbeNoCutoff);
    EXPECT_TRUE(hashMove.isEmpty());
    // in check every escape may come first
    auto check = playerAt("4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", 5);
    check->storeMain<false>(0, 4, 2, Exact, findMove(check->board, "e1f1"));
    EXPECT_EQ(check->probeQuiesce<false>(0, 2, 0, 1, Pawn, hashMove), ProbeNoCutoff);
    EXPECT_EQ(coordinates(hashMove), "e1f1");

    // the quiescence item's own move comes first and may settle the node
    player->storeQuiesce<false>(200, 0, 2, Lower, findMove(player->board, "d1d3"), player->board.hashKey);
    EXPECT_EQ(player->probeQuiesce<false>(0, 2, 150, 151, Pawn, hashMove), ProbeFailHigh);
    EXPECT_EQ(player->probeQuiesce<false>(0, 2, 200, 201, Pawn, hashMove), ProbeNoCutoff);
    EXPECT_EQ(coordinates(hashMove), "d1d3");
}

TEST(HashProbe, SearchWithoutProbingStillFindsTheLine) {
    auto player = playerAt("r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1");
    player->hashDisabled = true;
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, analysisTo(5)));
    EXPECT_EQ(result.score, MateScore - 5);
    EXPECT_EQ(pvText(result), (std::vector<std::string>{"f6a6", "f7f6", "e5f6", "g8g7", "a6a8"}));
}

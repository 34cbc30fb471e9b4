#include "board_fixture.h"

using namespace morvane;
using namespace morvane::testing;

// The shallow depths of the reference positions; the deep ones run in the slow suite.
TEST(Perft, ReferencePositionsToModestDepths) {
    const auto cases = readPerftCases();
    ASSERT_GT(cases.size(), 100u);
    for (const PerftCase& c : cases) {
        if (c.nodes > 2000000) continue;
        TestBoard board;
        board->ruleDrawsDisabled = true;
        board.load(c.fen.c_str());
        EXPECT_EQ(perft(board.board, c.depth), c.nodes) << c.fen << " depth " << c.depth;
    }
}

// Fifteen queens give about as many pseudo-legal moves as any set-up position
// can: the list still holds them with its terminator in place.
TEST(Perft, FifteenQueensFitTheList) {
    TestBoard board;
    board->ruleDrawsDisabled = true;
    board.load("2QQ1Kbk/Q4Qpp/2Q4Q/4Q3/1Q4Q1/3Q4/Q4Q2/2QQ3Q w - - 0 1");
    MovesGenerator generator(board.board);
    EXPECT_EQ(generator.count, 242);
    EXPECT_LE(generator.count, MaxListedMoves);
    EXPECT_LT(generator.moves[generator.count].to, 0);
    EXPECT_GT(perft(board.board, 2), 0u);
}

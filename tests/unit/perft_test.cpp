#include "board_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// The shallow depths of the reference positions, one test per position and
// depth; the deep ones run in the slow suite.
std::vector<PerftCase> shallowCases() {
    std::vector<PerftCase> cases;
    for (const PerftCase& c : readPerftCases())
        if (c.nodes <= 2000000) cases.push_back(c);
    return cases;
}

class ShallowPerft : public ::testing::TestWithParam<PerftCase> {};

}  // namespace

// The reference file is read at all: its first line with its deepest count.
TEST(Perft, ReferenceFileIsRead) {
    const auto cases = readPerftCases();
    ASSERT_GE(cases.size(), 6u);
    EXPECT_EQ(cases[5].fen, InitialFen);
    EXPECT_EQ(cases[5].depth, 6);
    EXPECT_EQ(cases[5].nodes, 119060324u);
}

TEST_P(ShallowPerft, MatchesReferenceCount) {
    const PerftCase& c = GetParam();
    Board board;
    board.ruleDrawsDisabled = true;
    load(board, c.fen.c_str());
    EXPECT_EQ(perft(board, c.depth), c.nodes) << c.fen << " depth " << c.depth;
}

INSTANTIATE_TEST_SUITE_P(Reference, ShallowPerft, ::testing::ValuesIn(shallowCases()),
                         [](const ::testing::TestParamInfo<PerftCase>& test) {
                             return "case" + std::to_string(test.index) + "_depth" +
                                    std::to_string(test.param.depth);
                         });

// The position of the most legal moves known (218, nine queens): the list
// still holds them with its terminator in place.
TEST(Perft, MostMovesFitTheList) {
    Board board;
    board.ruleDrawsDisabled = true;
    load(board, "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
    MovesGenerator generator(board);
    EXPECT_EQ(generator.count, 218);
    EXPECT_LE(generator.count, MaxListedMoves);
    EXPECT_LT(generator.moves[generator.count].to, 0);
    EXPECT_EQ(perft(board, 1), 218u);
}

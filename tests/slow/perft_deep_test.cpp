// The deep reference counts, one test per position and depth so that they
// run in parallel. Counts above 200 million are left out for time.
#include "board_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// The lower bound is exclusive and the upper inclusive: a case of exactly 2000000 nodes is left
// out, one of exactly 200000000 is kept.
std::vector<PerftCase> deepCases() {
    std::vector<PerftCase> cases;
    for (const PerftCase& c : readPerftCases())
        if (c.nodes > 2000000 && c.nodes <= 200000000) cases.push_back(c);
    return cases;
}

class DeepPerft : public ::testing::TestWithParam<PerftCase> {};

}  // namespace

TEST_P(DeepPerft, MatchesReferenceCount) {
    const PerftCase& c = GetParam();
    Board board;
    // Perft counts every legal move sequence, so a line must not end early at a draw by rule, or
    // the total would fall short.
    board.ruleDrawsDisabled = true;
    load(board, c.fen.c_str());
    EXPECT_EQ(perft(board, c.depth), c.nodes) << c.fen << " depth " << c.depth;
}

INSTANTIATE_TEST_SUITE_P(Reference, DeepPerft, ::testing::ValuesIn(deepCases()),
                         [](const ::testing::TestParamInfo<PerftCase>& test) {
                             // The index counts within the filtered list and keeps names unique
                             // where depths repeat: the first case, at depth 6, becomes
                             // "case0_depth6".
                             return "case" + std::to_string(test.index) + "_depth" +
                                    std::to_string(test.param.depth);
                         });

namespace {

// Chosen by depth alone, from 5 up, with no limit on the node count.
std::vector<PerftCase> deep960Cases() {
    std::vector<PerftCase> cases;
    for (const PerftCase& c : readPerftCases("perft960.epd"))
        if (c.depth > 4) cases.push_back(c);
    return cases;
}

// A separate fixture, since a TEST_P runs with every list instantiated for its fixture: sharing
// DeepPerft would also run these positions without chess960.
class DeepPerft960 : public ::testing::TestWithParam<PerftCase> {};

}  // namespace

TEST_P(DeepPerft960, MatchesReferenceCount) {
    const PerftCase& c = GetParam();
    Board board;
    board.ruleDrawsDisabled = true;
    board.chess960 = true;
    load(board, c.fen.c_str());
    EXPECT_EQ(perft(board, c.depth), c.nodes) << c.fen << " depth " << c.depth;
}

INSTANTIATE_TEST_SUITE_P(Reference, DeepPerft960, ::testing::ValuesIn(deep960Cases()),
                         [](const ::testing::TestParamInfo<PerftCase>& test) {
                             return "case" + std::to_string(test.index) + "_depth" +
                                    std::to_string(test.param.depth);
                         });

// The evaluation's faster forms against the plain ones, over every position of
// the perft trees and of random games: the bit-count builds of the terms and
// the pawn-structure table (whose items the walks hit and replace often).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"
#include "movegen/moves_generator.h"
#include "unit/eval_fixture.h"

using namespace morvane;
using morvane::testing::load;

namespace {

// Each entry is the text before the first ';', or the whole line if it has none. A file that fails
// to open gives an empty list, which the count check in PerftTreesAgree then turns into a failure.
std::vector<std::string> perftPositions() {
    std::vector<std::string> fens;
    std::ifstream in(std::string(MORVANE_TEST_DATA) + "/perft.epd");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        fens.push_back(line.substr(0, line.find(';')));
    }
    return fens;
}

std::string fenOf(const Board& board) {
    char text[128];
    board.toFen(text);
    return text;
}

// Both forms of each term, for both colours.
void expectVariantsAgree(const Board& board) {
    const int balance = pawnStructure(board, White) - pawnStructure(board, Black);
    // The plain pawn and shelter functions are the reference here, so the same check serves
    // whichever table lookup produced the terms.
    auto expectTerms = [&](const PawnTerms& terms) {
        EXPECT_EQ(terms.balance, balance) << fenOf(board);
        for (int colour : {Black, White})
            for (int kingSide = 0; kingSide < 2; ++kingSide)
                EXPECT_EQ(terms.shelter[colour][kingSide], kingShelter(board, colour, kingSide == 1))
                    << fenOf(board);
    };
    // Static, so entries stored for one position are still there when later calls look up others,
    // across both tests.
    static PawnTable table;
    expectTerms(table.terms(board));
    // The Fast forms run only where the processor has the instruction; the plain table lookup has
    // been checked by then.
    if (!hasBitCountInstruction()) return;
    expectTerms(table.termsFast(board));
    for (int colour : {Black, White}) {
        // Each form fills its own tally besides returning a score, so a wrong entry shows even
        // when the totals match.
        MobilityTally plain, fast;
        EXPECT_EQ(mobility(board, colour, plain), mobilityFast(board, colour, fast)) << fenOf(board);
        for (int kind = 0; kind < MobilityKinds; ++kind) {
            EXPECT_EQ(plain.mobility[kind], fast.mobility[kind]) << fenOf(board);
            EXPECT_EQ(plain.tropism[kind], fast.tropism[kind]) << fenOf(board);
        }
        EXPECT_EQ(pawnStructure(board, colour), pawnStructureFast(board, colour)) << fenOf(board);
    }
}

template <class Visit>
void walk(Board& board, int depth, Visit& visit) {
    visit(board);
    if (depth == 0) return;
    MovesGenerator moves(board);
    for (Move* m = &moves.nextMove(); !m->isEmpty(); m = &moves.nextMove()) {
        const Move move = *m;
        if (board.makeMove(move)) walk(board, depth - 1, visit);
        // Runs after a refused move too, since makeMove leaves it to be taken back even when it
        // returns false.
        board.unmakeMove();
    }
}

// On success the move stays on the board. False means the game is over or no listed move was
// accepted.
bool playRandomMove(Board& board, std::mt19937& random) {
    if (isGameOver(board.state)) return false;
    std::vector<Move> list;
    MovesGenerator moves(board);
    for (Move* m = &moves.nextMove(); !m->isEmpty(); m = &moves.nextMove()) list.push_back(*m);
    std::shuffle(list.begin(), list.end(), random);
    for (const Move& move : list) {
        if (board.makeMove(move)) return true;
        board.unmakeMove();
    }
    return false;
}

TEST(EvaluationVariants, PerftTreesAgree) {
    int compared = 0;
    auto visit = [&](Board& board) {
        expectVariantsAgree(board);
        ++compared;
    };
    for (const std::string& fen : perftPositions()) {
        Board root;
        ASSERT_TRUE(root.setFromFen(fen.c_str())) << fen;
        root.ruleDrawsDisabled = true;
        walk(root, 2, visit);
        if (::testing::Test::HasFailure()) return;
    }
    // Keeps the test from passing on few or no positions.
    EXPECT_GT(compared, 10000);
}

TEST(EvaluationVariants, RandomGamesAgree) {
    std::mt19937 random(20261222);
    int compared = 0;
    for (int game = 0; game < 100; ++game) {
        Board play;
        load(play, InitialFen);
        // The move comes first, so the initial position itself is not compared.
        for (int ply = 0; ply < 300 && playRandomMove(play, random); ++ply) {
            expectVariantsAgree(play);
            ++compared;
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(compared, 5000);
}

}  // namespace

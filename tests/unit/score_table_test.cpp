// The table of main scores against the evaluation done afresh: over the
// transpositions of perft trees and of random games (with their promotions)
// it answers what the position's own evaluation says, and a promoted piece
// never takes the score of the same squares held by pieces in their own slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "eval/evaluate.h"
#include "movegen/moves_generator.h"
#include "unit/eval_fixture.h"

using namespace morvane;
using morvane::testing::fenOf;
using morvane::testing::load;
using morvane::testing::play;
using morvane::testing::squareOf;

namespace {

// One table shared by every position a test visits, so its items are hit
// by transpositions and replaced by other keys; the oracle has its own pawn
// table and no score table.
struct Oracle {
    std::unique_ptr<EvalTables> kept = std::make_unique<EvalTables>();
    std::unique_ptr<PawnTable> pawns = std::make_unique<PawnTable>();
    int compared = 0;

    // Only a position in play is evaluated: a draw by rule leaves the turn unpassed.
    void expectAgrees(const Board& board) {
        if (isGameOver(board.state)) return;
        ASSERT_EQ(kept->scores.evaluateMain(board, kept->pawns), evaluateMain(board, *pawns)) << fenOf(board);
        ++compared;
    }
};

void walk(Board& board, int depth, Oracle& oracle) {
    oracle.expectAgrees(board);
    if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
    MovesGenerator moves(board);
    for (Move* m = &moves.nextMove(); !m->isEmpty(); m = &moves.nextMove()) {
        const Move move = *m;
        if (board.makeMove(move)) walk(board, depth - 1, oracle);
        board.unmakeMove();
    }
}

TEST(ScoreTable, PerftTreesAgree) {
    Oracle oracle;
    std::ifstream in(std::string(MORVANE_TEST_DATA) + "/perft.epd");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::string fen = line.substr(0, line.find(';'));
        Board root;
        root.ruleDrawsDisabled = true;
        load(root, fen);
        const ScoreTable::SearchScope fromRoot(oracle.kept->scores, root);
        walk(root, 3, oracle);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(oracle.compared, 100000);
}

TEST(ScoreTable, RandomGamesWithPromotionsAgree) {
    Oracle oracle;
    std::mt19937 random(20270104);
    int promotedPositions = 0;
    for (int game = 0; game < 200; ++game) {
        Board play;
        load(play, InitialFen);
        // Every other game as one search from the start, the others without.
        std::optional<ScoreTable::SearchScope> fromStart;
        if (game % 2) fromStart.emplace(oracle.kept->scores, play);
        for (int ply = 0; ply < 400 && !isGameOver(play.state); ++ply) {
            std::vector<Move> list;
            MovesGenerator moves(play);
            for (Move* m = &moves.nextMove(); !m->isEmpty(); m = &moves.nextMove()) list.push_back(*m);
            std::shuffle(list.begin(), list.end(), random);
            bool moved = false;
            for (const Move& move : list) {
                if ((moved = play.makeMove(move))) break;
                play.unmakeMove();
            }
            if (!moved) break;
            // A short tree from each position brings back positions seen before.
            walk(play, 1, oracle);
            if (::testing::Test::HasFatalFailure()) return;
            if (!piecesInOwnSlots(play)) ++promotedPositions;
        }
    }
    EXPECT_GT(promotedPositions, 100);
}

// The same squares, once with a knight of the starting set on b8 and once
// with one just promoted there: the keys are equal, the scores are not.
TEST(ScoreTable, PromotedPieceKeepsItsOwnScore) {
    Board native, promoted;
    load(native, "1N2k3/7p/8/8/8/7N/7P/4K3 w - - 0 1");
    play(native, "h3g1");
    load(promoted, "4k3/1P5p/8/8/8/8/7P/4K1N1 w - - 0 1");
    play(promoted, "b7b8n");
    ASSERT_EQ(native.hashKey, promoted.hashKey);
    EXPECT_TRUE(piecesInOwnSlots(native));
    EXPECT_FALSE(piecesInOwnSlots(promoted));
    PawnTable pawns;
    const int nativeScore = evaluateMain(native, pawns), promotedScore = evaluateMain(promoted, pawns);
    ASSERT_NE(nativeScore, promotedScore);

    auto tables = std::make_unique<EvalTables>();
    EXPECT_EQ(tables->scores.evaluateMain(native, tables->pawns), nativeScore);
    EXPECT_EQ(tables->scores.evaluateMain(promoted, tables->pawns), promotedScore);
    EXPECT_EQ(tables->scores.evaluateMain(native, tables->pawns), nativeScore);

    // The same within searches from the positions before the last move.
    auto searched = std::make_unique<EvalTables>();
    native.unmakeMove();
    promoted.unmakeMove();
    {
        const ScoreTable::SearchScope fromRoot(searched->scores, native);
        play(native, "h3g1");
        EXPECT_EQ(searched->scores.evaluateMain(native, searched->pawns), nativeScore);
    }
    {
        const ScoreTable::SearchScope fromRoot(searched->scores, promoted);
        play(promoted, "b7b8n");
        EXPECT_EQ(searched->scores.evaluateMain(promoted, searched->pawns), promotedScore);
    }
}

// A root with a piece out of its own slots (a third knight, set up in a
// pawn slot): the positions of its search are tested in full, and kept again
// once that knight is taken.
TEST(ScoreTable, SearchFromARootWithAPieceOutOfItsSlots) {
    Board root;
    load(root, "4k2r/8/8/8/8/8/8/NN2K2N b - - 0 1");
    ASSERT_FALSE(piecesInOwnSlots(root));
    Oracle oracle;
    const ScoreTable::SearchScope fromRoot(oracle.kept->scores, root);
    walk(root, 3, oracle);
    play(root, "h8h1");
    EXPECT_TRUE(piecesInOwnSlots(root));
}

// Placed piece by piece, with the pawn slots full, a third knight lands in a
// bishop's slot, where the mobility count passes it by: which knight that is
// depends on the order. Searches from either board test their positions in
// full, and neither takes the other's score.
TEST(ScoreTable, SearchFromARootWithAKnightInABishopSlot) {
    auto placed = [](Board& board, std::initializer_list<const char*> knights) {
        board.clearForEdit(White);
        auto place = [&](const char* square, int type, int colour) {
            ASSERT_TRUE(
                board.placePiece(PieceEntry{int8_t(squareOf(square)), -1, int8_t(type), uint8_t(colour)}));
        };
        for (const char* square : {"a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2"})
            place(square, Pawn, White);
        for (const char* square : knights) place(square, Knight, White);
        place("e1", King, White);
        place("e8", King, Black);
    };
    Board first, second;
    placed(first, {"b1", "g1", "c3"});
    placed(second, {"c3", "g1", "b1"});
    ASSERT_EQ(first.hashKey, second.hashKey);
    PawnTable pawns;
    const int firstScore = evaluateMain(first, pawns), secondScore = evaluateMain(second, pawns);
    ASSERT_NE(firstScore, secondScore);
    auto tables = std::make_unique<EvalTables>();
    {
        const ScoreTable::SearchScope fromRoot(tables->scores, first);
        EXPECT_EQ(tables->scores.evaluateMain(first, tables->pawns), firstScore);
    }
    {
        const ScoreTable::SearchScope fromRoot(tables->scores, second);
        EXPECT_EQ(tables->scores.evaluateMain(second, tables->pawns), secondScore);
    }
}

// A set-up with Black to move has the key of the same squares with White to
// move: the table tells them apart by the side to move.
TEST(ScoreTable, SideToMoveTellsEqualKeysApart) {
    Board white, black;
    load(white, "4k3/8/3p4/8/8/2N5/8/4K3 w - - 0 1");
    load(black, "4k3/8/3p4/8/8/2N5/8/4K3 b - - 0 1");
    ASSERT_EQ(white.hashKey, black.hashKey);
    PawnTable pawns;
    auto tables = std::make_unique<EvalTables>();
    EXPECT_EQ(tables->scores.evaluateMain(white, tables->pawns), evaluateMain(white, pawns));
    EXPECT_EQ(tables->scores.evaluateMain(black, tables->pawns), evaluateMain(black, pawns));
}

}  // namespace

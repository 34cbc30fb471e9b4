#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/placement_tables.h"
#include "eval/evaluate.h"
#include "movegen/moves_generator.h"
#include "unit/eval_fixture.h"

using namespace morvane;
using morvane::testing::load;
using morvane::testing::mirrorFen;

namespace {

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

// Where a colour holds more pieces of a kind than its list slots, which of
// them the mobility and queen-distance terms see depends on the order the
// pieces were placed in, and that order flips with the board.
bool hasOverflowingKind(const Board& board) {
    for (const SideInfo& side : board.sides) {
        const uint8_t* n = side.typeCounts;
        if (n[2 * Pawn] > 8 || n[2 * Knight] > 2 || n[2 * Bishop] + n[2 * Bishop + 1] > 2 ||
            n[2 * Rook] > 2 || n[2 * Queen] > 1)
            return true;
    }
    return false;
}

// Rooks are summed in ascending square order with doublings in between, and
// the mirror reverses the order of rooks on different ranks.
bool rookOrderMatters(const Board& board, const Board& mirror) {
    for (int colour : {Black, White}) {
        const uint64_t rooks = board.sides[colour].byType[Rook];
        if (std::popcount(rooks) < 2) continue;
        if (rookFiles(board, colour) != rookFiles(mirror, opposite(colour))) return true;
    }
    return false;
}

struct SymmetryCheck {
    Board original;
    Board mirrored;
    int compared = 0;
    int rookOrder = 0;
    int overflow = 0;

    void expectMirrorAlike(const std::string& fen);
    void report() const {
        std::printf("compared %d, rook order %d, overflowing kinds %d\n", compared, rookOrder, overflow);
    }
};

void SymmetryCheck::expectMirrorAlike(const std::string& fen) {
    ASSERT_TRUE(original.setFromFen(fen.c_str())) << fen;
    ASSERT_TRUE(mirrored.setFromFen(mirrorFen(fen).c_str())) << mirrorFen(fen);
    const int score = evaluate(original);
    const int mirrorScore = evaluate(mirrored);
    if (score != mirrorScore) {
        if (hasOverflowingKind(original)) {
            ++overflow;
            return;
        }
        if (rookOrderMatters(original, mirrored)) {
            ++rookOrder;
            return;
        }
    }
    ++compared;
    EXPECT_EQ(score, mirrorScore) << fen << "  mirrored: " << mirrorFen(fen);
}

// The Board's running placement sums against the tables read afresh.
void expectPlacementSums(const Board& board) {
    for (int colour : {Black, White})
        for (int set = 0; set < 2; ++set) {
            int sum = 0;
            for (const PieceEntry& piece : board.pieces[colour])
                if (piece.type != NoPiece) sum += placementValue(set, piece.type, colour, piece.square);
            ASSERT_EQ(board.sides[colour].placement[set], sum)
                << fenOf(board) << " colour " << colour << " set " << set;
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
        board.unmakeMove();
    }
}

// Plays one random legal move, captures first when preferCaptures; false when
// there is none or the game is over.
bool playRandomMove(Board& board, std::mt19937& random, bool preferCaptures) {
    if (isGameOver(board.state)) return false;
    std::vector<Move> list;
    MovesGenerator moves(board);
    for (Move* m = &moves.nextMove(); !m->isEmpty(); m = &moves.nextMove()) list.push_back(*m);
    std::shuffle(list.begin(), list.end(), random);
    if (preferCaptures)
        std::stable_partition(list.begin(), list.end(), [](const Move& m) { return m.captured >= 0; });
    for (const Move& move : list) {
        if (board.makeMove(move)) return true;
        board.unmakeMove();
    }
    return false;
}

TEST(EvaluationSymmetry, MirrorFenFlipsEveryField) {
    EXPECT_EQ(mirrorFen("r3k2r/8/8/3pP3/8/8/8/R3K1R1 w Qkq d6 3 40"),
              "r3k1r1/8/8/8/3Pp3/8/8/R3K2R b KQq d3 3 40");
}

TEST(EvaluationSymmetry, PerftTreesScoreAlikeMirrored) {
    SymmetryCheck check;
    auto visit = [&](Board& board) {
        expectPlacementSums(board);
        check.expectMirrorAlike(fenOf(board));
    };
    for (const std::string& fen : perftPositions()) {
        Board root;
        ASSERT_TRUE(root.setFromFen(fen.c_str())) << fen;
        root.ruleDrawsDisabled = true;
        walk(root, 2, visit);
        expectPlacementSums(root);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(check.compared, 10000);
    check.report();
}

TEST(EvaluationSymmetry, RandomGamesScoreAlikeMirrored) {
    SymmetryCheck check;
    std::mt19937 random(20261222);
    for (int game = 0; game < 160; ++game) {
        Board play;
        load(play, InitialFen);
        const bool preferCaptures = game % 2 == 1;
        for (int ply = 0; ply < 400 && playRandomMove(play, random, preferCaptures); ++ply) {
            expectPlacementSums(play);
            // A rule draw keeps the mover to move, so its text names the wrong side.
            if (play.state >= DrawRepetition && play.state <= DrawFiftyMoves) break;
            check.expectMirrorAlike(fenOf(play));
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(check.compared, 10000);
    check.report();
}

}  // namespace

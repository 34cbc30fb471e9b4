#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <utility>

#include "eval/eval_tables.h"
#include "unit/eval_fixture.h"

using namespace morvane;
using morvane::testing::load;

namespace {

struct FenScore {
    const char* fen;
    int score;
};

// Scores worked out by hand from the rules, for the side to move.
TEST(Evaluate, HandWorkedPositions) {
    const FenScore cases[] = {
        // only the tempo differs
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 5},
        // knights only, late game: mobility and tempo alone
        {"4k3/8/8/3n4/8/8/8/1N2K3 w - - 0 1", 1},
        {"4k3/8/8/3n4/8/8/8/1N2K3 b - - 0 1", 9},
        {"4k3/8/8/8/8/1n6/8/N3K3 w - - 0 1", -3},
        {"4k3/8/8/8/8/1n6/8/N3K3 b - - 0 1", 13},
        // pawns only: late placement, isolated pawns, neither passed
        {"4k3/8/8/3p4/8/8/4P3/4K3 w - - 0 1", -1},
        {"4k3/8/8/3p4/8/8/4P3/4K3 b - - 0 1", 11},
        // rook against two pawns: late king escorting and stopping the
        // pawns, passed and supported pawns, the missing fianchetto bishop
        {"7r/8/8/2k5/8/1P6/P7/4K3 w - - 0 1", -309},
        {"7r/8/8/2k5/8/1P6/P7/4K3 b - - 0 1", 319},
        // middlegame: scaled king safety with shield and queen tropism,
        // the fianchetto, a rook on an open file
        {"r2q2k1/5ppp/8/8/8/6P1/3Q1PBP/6K1 w - - 0 1", -168},
        {"r2q2k1/5ppp/8/8/8/6P1/3Q1PBP/6K1 b - - 0 1", 178},
        // racing passed pawns, late kings behind and ahead of them
        {"8/3K1k2/7P/8/8/8/1p6/8 b - - 0 1", 41},
        {"8/5P2/8/K7/8/1p6/8/1k6 b - - 0 1", -41},
        {"8/5P2/8/K7/8/1p6/8/1k6 w - - 0 1", 51},
    };
    for (const FenScore& c : cases) {
        Board b;
        ASSERT_TRUE(b.setFromFen(c.fen)) << c.fen;
        EXPECT_EQ(evaluate(b), c.score) << c.fen;
    }
}

TEST(Evaluate, FinishedGames) {
    const FenScore cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},       // stalemate
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},        // bare kings
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 100 80", 0},   // fifty moves
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", -32000},  // mated
    };
    for (const FenScore& c : cases) {
        Board b;
        ASSERT_TRUE(b.setFromFen(c.fen)) << c.fen;
        ASSERT_TRUE(isGameOver(b.state)) << c.fen;
        EXPECT_EQ(evaluate(b), c.score) << c.fen;
    }
    Board repeated;
    load(repeated, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    repeated.state = DrawRepetition;
    EXPECT_EQ(evaluate(repeated), 0);
}

// A repeated position halves the score by a shift: odd negatives round down.
TEST(Evaluate, RepeatedPositionHalvesTheScore) {
    const FenScore cases[] = {
        {"8/3K1k2/7P/8/8/8/1p6/8 b - - 0 1", 20},   // 41
        {"8/5P2/8/K7/8/1p6/8/1k6 b - - 0 1", -21},  // -41
        {"4k3/8/8/8/8/1n6/8/N3K3 w - - 0 1", -2},   // -3
    };
    for (const FenScore& c : cases) {
        Board b;
        ASSERT_TRUE(b.setFromFen(c.fen)) << c.fen;
        b.repetitionPeak = 2;
        EXPECT_EQ(evaluate(b), c.score) << c.fen;
        b.repetitionPeak = 3;
        EXPECT_EQ(evaluate(b), c.score) << c.fen;
    }
}

// The same through a real repetition: both kings step away and back.
TEST(Evaluate, RepetitionReachedByMovesHalvesTheScore) {
    Board b;
    ASSERT_TRUE(b.setFromFen("4k3/8/8/8/8/1n6/8/N3K3 w - - 0 1"));
    const int e1 = 4, d1 = 3, e8 = 60, d8 = 59;
    for (auto [from, to] : {std::pair{e1, d1}, {e8, d8}, {d1, e1}, {d8, e8}}) {
        Move move;
        move.from = int8_t(from);
        move.to = int8_t(to);
        ASSERT_TRUE(b.makeMove(move));
    }
    ASSERT_EQ(b.repetitionPeak, 2);
    EXPECT_EQ(evaluate(b), -2);  // -3 unhalved
}

struct TermCase {
    const char* fen;
    int colour;
    int value;
};

TEST(Evaluate, MobilityCountsSafeNearSquares) {
    const TermCase cases[] = {
        {"4k3/8/8/8/3B4/8/8/4K3 w - - 0 1", White, 0},      // bishop, four safe squares
        {"4k3/8/5p2/8/3B4/8/8/4K3 w - - 0 1", White, 2},    // three: e5 is attacked
        {"4k3/8/8/8/8/8/8/N3K3 w - - 0 1", White, 1},       // knight in the corner
        {"4k3/8/8/8/p7/3p4/8/N3K3 w - - 0 1", White, -12},  // both its squares attacked
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", White, 1},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", White, 1},   // e1 is occupied
        {"4k3/8/8/8/8/8/8/Q2QK3 w - - 0 1", White, 0},  // the second queen is not counted
        {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", Black, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", White, 0},
    };
    for (const TermCase& c : cases) {
        Board b;
        ASSERT_TRUE(b.setFromFen(c.fen)) << c.fen;
        MobilityTally tally;
        EXPECT_EQ(mobility(b, c.colour, tally), c.value) << c.fen;
    }
    Board b;
    load(b, "4k3/8/8/8/3B4/8/8/R3K3 w - - 0 1");
    MobilityTally tally;
    mobility(b, White, tally);
    EXPECT_EQ(tally.mobility[Bishop - Knight], 0);
    EXPECT_EQ(tally.mobility[Rook - Knight], 1);
    EXPECT_EQ(tally.tropism[Bishop - Knight], 2);  // d4 to e8: distance 4
    EXPECT_EQ(tally.tropism[Rook - Knight], 0);    // a1 to e8: distance 7
}

TEST(Evaluate, KingSafetyOfTheCastledKing) {
    const TermCase cases[] = {
        // full shield: only the queen's distance and the knight's tropism
        {"4k3/8/8/8/5n2/8/5PPP/3Q2K1 w - - 0 1", White, -9},
        {"4k3/8/8/8/5n2/6P1/5P1P/3Q2K1 w - - 0 1", White, -13},  // g-pawn pushed
        {"4k3/8/8/8/8/8/8/3Q2K1 w - - 0 1", White, -53},         // no shield
        {"4k3/8/8/8/8/6p1/5PPP/3Q2K1 w - - 0 1", White, -13},    // storm on g3
        {"4k3/8/8/8/8/8/5PPP/5K1R w - - 0 1", White, -10},       // trapped rook
        {"4k3/8/8/8/8/7b/5PPP/6K1 w - - 0 1", White, -18},       // bishop on h3 and its tropism
        {"4k3/8/8/8/5n2/8/8/3QK3 w - - 0 1", White, -1},         // no wing: no tropism
        {"4k3/8/8/8/8/6K1/8/3Q4 w - - 0 1", White, -3},          // off the first two ranks
        {"4k3/8/8/8/8/8/PPP5/1K6 w - - 0 1", White, 0},          // queen side
        {"4k3/8/8/8/8/2b5/PPP5/1K6 w - - 0 1", White, -18},      // bishop on c3
        {"4k3/8/8/8/8/8/PPP5/RK6 w - - 0 1", White, -10},        // rook in the corner
        {"4k3/8/8/8/8/8/PPP5/1RK5 w - - 0 1", White, -10},       // rook beside the king
        {"3q2k1/5ppp/8/8/8/8/8/4K3 b - - 0 1", Black, -3},
        {"6k1/5p1p/6p1/8/8/8/8/4K3 b - - 0 1", Black, -4},
    };
    for (const TermCase& c : cases) {
        Board b;
        ASSERT_TRUE(b.setFromFen(c.fen)) << c.fen;
        MobilityTally enemyTally;
        mobility(b, opposite(c.colour), enemyTally);
        EXPECT_EQ(kingSafety(b, c.colour, enemyTally), c.value) << c.fen;
    }
}

TEST(Evaluate, PawnStructureOfOneColour) {
    const TermCase cases[] = {
        {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", White, 10},     // two passed pawns side by side
        {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", White, -18},    // doubled and isolated, the rear one not passed
        {"4k3/8/8/8/1P6/8/P7/4K3 w - - 0 1", White, 0},     // passed, but no neighbour either side
        {"4k3/8/3p4/4p3/8/8/8/4K3 b - - 0 1", Black, 31},   // e5 passed and supported from d6
        {"4k3/8/8/3p4/8/8/4P3/4K3 w - - 0 1", White, -10},  // the enemy pawn stands in the span
    };
    for (const TermCase& c : cases) {
        Board b;
        ASSERT_TRUE(b.setFromFen(c.fen)) << c.fen;
        EXPECT_EQ(pawnStructure(b, c.colour), c.value) << c.fen;
    }
}

// Rooks are taken in ascending square order, and each doubling applies to
// the sum so far.
TEST(Evaluate, RookFilesDoubleTheRunningSum) {
    const TermCase cases[] = {
        {"r4r1k/8/8/8/8/8/8/6K1 b - - 0 1", Black, 32},  // (8 + 8) * 2
        {"r6k/5r2/8/8/8/8/8/6K1 b - - 0 1", Black, 24},  // f7 first: 8 * 2 + 8
        {"r5k1/p7/8/8/8/8/8/6K1 b - - 0 1", Black, 4},   // own pawn on the file
        {"r5k1/8/8/8/8/8/P7/6K1 b - - 0 1", Black, 0},   // enemy pawn on the file
        {"6k1/8/8/8/8/8/8/R4RK1 w - - 0 1", White, 32},
    };
    for (const TermCase& c : cases) {
        Board b;
        ASSERT_TRUE(b.setFromFen(c.fen)) << c.fen;
        EXPECT_EQ(rookFiles(b, c.colour), c.value) << c.fen;
    }
}

// One side cannot mate: scores by hand, for the side to move.
TEST(Evaluate, OneSidedEndings) {
    const FenScore cases[] = {
        // two bishops: 690, then the drive (centre -10, kings 7 apart)
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 686},
        {"2b1kb2/8/8/8/8/8/8/4K3 b - - 0 1", 686},
        // bishop and knight: the corners of the bishop's shade
        {"k7/8/2K5/8/3N4/8/8/2B5 w - - 0 1", 680},
        {"8/8/8/3N4/8/2K5/8/k1B5 w - - 0 1", 712},
        {"k7/8/2K5/8/3N4/8/8/3B4 w - - 0 1", 712},
        {"8/8/8/3N4/8/2K5/8/k2B4 w - - 0 1", 680},
        // rook against minors, whichever colour has the rook
        {"1n2k3/8/8/8/8/8/8/R3K3 w - - 0 1", 176},
        {"r3k3/8/8/8/8/8/8/2B1K3 w - - 0 1", -166},
        {"1n2k1n1/8/8/8/8/8/8/R3K3 w - - 0 1", 11},
        // king and pawn: rook pawn blocked, a clear win, the opposition
        {"k7/8/8/P7/8/8/8/4K3 w - - 0 1", 30},
        {"3k4/8/3K4/3P4/8/8/8/8 w - - 0 1", 130},
        {"3k4/8/3K4/3P4/8/8/8/8 b - - 0 1", -130},
        {"8/4k3/8/8/2K1P3/8/8/8 b - - 0 1", -30},
        {"8/4k3/8/8/2K1P3/8/8/8 w - - 0 1", 119},
        // rook pawn and the bishop of the wrong shade, then the right one
        {"1k6/8/8/P7/8/8/4K3/2B5 w - - 0 1", 30},
        {"1k6/8/8/P7/8/8/4K3/3B4 w - - 0 1", 462},
        // a pawn against a minor
        {"7k/8/8/4P3/8/8/8/K6b w - - 0 1", 10},
        {"7k/4P3/8/8/8/8/8/K6b w - - 0 1", 102},
        {"7k/4P3/8/8/8/8/8/K6b b - - 0 1", -62},
        {"7k/8/4P3/8/8/8/8/K5b1 w - - 0 1", 61},
        {"7k/8/4P3/8/8/8/8/K6b w - - 0 1", 11},
        // two pawns and a knight against a bishop: the minor counts 160
        {"4k2b/8/8/8/8/8/PP6/1N2K3 w - - 0 1", 381},
    };
    for (const FenScore& c : cases) {
        Board b;
        ASSERT_TRUE(b.setFromFen(c.fen)) << c.fen;
        ASSERT_NE(b.hasMatingMaterial[White], b.hasMatingMaterial[Black]) << c.fen;
        EXPECT_EQ(evaluate(b), c.score) << c.fen;
    }
}

// Two knights cannot mate, so evaluate does not come here; called directly,
// the edge of 650 is below 660: 10, then the drive.
TEST(Evaluate, TwoKnightsThroughTheImbalanceTerm) {
    Board b;
    ASSERT_TRUE(b.setFromFen("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1"));
    EXPECT_FALSE(b.hasMatingMaterial[White]);
    EXPECT_FALSE(b.hasMatingMaterial[Black]);
    EXPECT_EQ(evaluateImbalance(b), 6);
    Board corner;
    load(corner, "7k/8/8/8/8/8/8/1N2KN2 w - - 0 1");
    EXPECT_EQ(evaluateImbalance(corner), 10);
}

TEST(Evaluate, TablesHoldTheirEndValues) {
    EXPECT_EQ(FullNonPawnMaterial, 3305);
    EXPECT_EQ(FileCount[0], 0);
    EXPECT_EQ(FileCount[0xFF], 8);
    EXPECT_EQ(FileCount[0x81], 2);
    // the weak king's centre table is indexed by board square
    EXPECT_EQ(CentreTable[0], -14);
    EXPECT_EQ(CentreTable[makeSquare(3, 3)], 10);
    EXPECT_EQ(CentreTable[makeSquare(1, 6)], -8);
    EXPECT_EQ(BishopKnightCorner[0], 16);
    EXPECT_EQ(BishopKnightCorner[63], 16);
    EXPECT_EQ(BishopKnightCorner[7], -16);
    EXPECT_EQ(BishopKnightCorner[56], -16);
}

}  // namespace

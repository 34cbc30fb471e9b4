/*
 * Checks the text that formatSan writes for a move against fixed expectations, and that asking for
 * it disturbs nothing. Positions are loaded from FEN and moves are looked up from coordinate text,
 * so the formatter gets the move as the engine itself lists it. One test walks a table of
 * positions, one plays a game up to the brink of a repetition, and the last hands in moves that
 * are not listed and expects a refusal.
 */
#include "record/san.h"

#include <gtest/gtest.h>

#include <cstring>

#include "unit/record_fixture.h"

using namespace morvane;
using morvane::testing::listedMove;
using morvane::testing::load;
using morvane::testing::playGame;

namespace {

// The move is given by its two squares plus a lower-case promotion letter: "e7d8q" must come out
// as "exd8=Q+".
struct SanCase {
    const char* fen;
    const char* move;
    const char* san;
};

// With queens on e4, h4 and h1, h4e1 needs file and rank, since h1 shares its file and e4 its
// rank; e4e1 needs only the file. The draw-rule rows each leave a king and one minor piece against
// a bare king.
const SanCase SanCases[] = {
    // disambiguation by file, by rank, by both; a pinned knight is no rival
    {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
    {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", "R5a3"},
    {"1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1", "h4e1", "Qh4e1"},
    {"1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1", "e4e1", "Qee1"},
    {"k7/8/8/3b4/8/5N2/8/1N5K w - - 0 1", "b1d2", "Nd2"},
    // pawns: captures keep their file, en passant included; promotions
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
    {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a8=Q+"},
    {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", "a8=N"},
    {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "e4e5", "e5"},
    // castling, plain, checking and mating
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "O-O-O+"},
    {"4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O#"},
    // marks: mate, check, and none for a stalemate; letters upper case for Black
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#"},
    {"6k1/8/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8+"},
    {"7k/8/8/6Q1/8/8/8/K7 w - - 0 1", "g5g6", "Qg6"},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "b8c6", "Nc6"},
    {"4k3/8/8/8/8/8/4q3/K7 b - - 0 1", "e2e1", "Qe1+"},
    // a check that ends the game by a draw rule is still marked
    {"8/7k/8/8/4n3/8/8/1BK5 w - - 0 1", "b1e4", "Bxe4+"},
    {"8/k1P5/8/7K/8/8/8/8 w - - 0 1", "c7c8n", "c8=N+"},
    {"k7/1r6/8/8/4B3/8/8/7K w - - 0 1", "e4b7", "Bxb7+"},
};

TEST(FormatSan, WritesEachCaseAndLeavesTheBoardAsFound) {
    for (const SanCase& c : SanCases) {
        Board game;
        load(game, c.fen);
        const Move move = listedMove(game, c.move);
        // A negative target means the lookup found no such move. The assertion ends the whole
        // test, so later rows do not run.
        ASSERT_GE(move.to, 0) << c.fen << " " << c.move;
        char before[128], after[128];
        ASSERT_TRUE(game.toFen(before));
        const uint64_t keyBefore = game.hashKey;
        const int historyBefore = game.historyCount;

        // Zeroed because the test goes on after a refusal, and the comparison then needs a
        // terminated string.
        char san[SanBufferSize] = {};
        EXPECT_TRUE(formatSan(game, move, san)) << c.fen << " " << c.move;
        EXPECT_STREQ(san, c.san) << c.fen << " " << c.move;

        ASSERT_TRUE(game.toFen(after));
        EXPECT_STREQ(after, before);
        EXPECT_EQ(game.hashKey, keyBefore);
        EXPECT_EQ(game.historyCount, historyBefore);
    }
}

TEST(FormatSan, ACheckThatRepeatsThePositionKeepsItsMark) {
    Board game;
    load(game, "7k/8/8/8/8/8/R7/7K w - - 0 1");
    // The rook starts on a2, not a1, so that no position has occurred three times yet. Rook a8
    // against king h8 arose after plies 1 and 5; the next a1a8 makes it three.
    playGame(game, {"a2a8", "h8h7", "a8a1", "h7h8", "a1a8", "h8h7", "a8a1", "h7h8"});
    ASSERT_FALSE(isGameOver(game.state));
    const Move check = listedMove(game, "a1a8");
    char san[SanBufferSize];
    ASSERT_TRUE(formatSan(game, check, san));
    EXPECT_STREQ(san, "Ra8+");
    // Playing the move proves that this check really does end the game.
    ASSERT_TRUE(game.makeMove(check));
    game.updateGameEnd();
    EXPECT_EQ(game.state, DrawRepetition);
}

TEST(FormatSan, RefusesUnlistedMovesWithoutWriting) {
    Board game;
    load(game, nullptr);
    Move fromEmpty;
    fromEmpty.from = makeSquare(4, 3);  // e4
    fromEmpty.to = makeSquare(4, 4);
    // Both squares match a listed move and only the capture differs, so comparing squares alone
    // would accept it.
    Move wrongCapture = listedMove(game, "e2e4");
    wrongCapture.captured = 3;
    Move wrongSide;
    wrongSide.from = makeSquare(4, 6);  // e7, Black's pawn with White to move
    wrongSide.to = makeSquare(4, 4);
    for (const Move& move : {NullMove, fromEmpty, wrongCapture, wrongSide}) {
        char san[SanBufferSize];
        // The filler exposes any write, even a lone terminator at the start.
        std::memset(san, '?', sizeof san);
        EXPECT_FALSE(formatSan(game, move, san)) << int(move.from) << "-" << int(move.to);
        for (char c : san) EXPECT_EQ(c, '?');
    }
}

}  // namespace

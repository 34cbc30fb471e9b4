/*
 * Parses coordinate moves against a position, plays the accepted ones and formats them back to
 * text. The parser lower-cases its input in place, and that changed text is what the formatted
 * move must equal. Rejected input ends its row after the result and text checks. The last test
 * covers moves too incomplete to format and a null text.
 */
#include "driver/coordinate_move.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"

using namespace morvane;

namespace {

// A null FEN makes setFromFen load the initial position.
constexpr const char* Start = nullptr;
// Black has just played d7d5 beside the White pawn on e5.
constexpr const char* EnPassant = "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3";
constexpr const char* Promotion = "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1";
// No piece stands between the kings and rooks or on the a-file, so both castlings and the capture
// a1a8 are possible.
constexpr const char* Castling = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";

}  // namespace

TEST(CoordinateMove, ParsesAgainstThePosition) {
    struct Case {
        const char* fen;
        const char* text;
        bool accepted;
        const char* lowered;  // the text after parsing
        int promotion;
        // Compared with captured >= 0, so a negative value means no capture; en passant e5d6
        // counts as one although d6 is empty.
        bool captures;
    };
    // A pawn reaching the last rank needs its piece letter: "b7b8" is refused, while "b7b8Q" is
    // accepted and lowered to "b7b8q".
    const Case cases[] = {
        {Start, "e2e4", true, "e2e4", NoPiece, false},
        {Start, "E2E4", true, "e2e4", NoPiece, false},
        {Start, "g1f3", true, "g1f3", NoPiece, false},
        {Start, "e2e5", false, "e2e5", NoPiece, false},
        {Start, "e7e5", false, "e7e5", NoPiece, false},  // not the side to move
        {Start, "e3e4", false, "e3e4", NoPiece, false},  // empty square
        {Start, "e0e4", false, "e0e4", NoPiece, false},
        {Start, "e2e9", false, "e2e9", NoPiece, false},
        {Start, "i2i4", false, "i2i4", NoPiece, false},
        {Start, "e2", false, "e2", NoPiece, false},
        {EnPassant, "e5d6", true, "e5d6", NoPiece, true},
        {EnPassant, "e5e6", true, "e5e6", NoPiece, false},
        {Promotion, "b7b8", false, "b7b8", NoPiece, false},
        {Promotion, "b7b8q", true, "b7b8q", Queen, false},
        {Promotion, "b7b8Q", true, "b7b8q", Queen, false},
        {Promotion, "b7b8n", true, "b7b8n", Knight, false},
        {Promotion, "b7b8r", true, "b7b8r", Rook, false},
        {Promotion, "b7b8b", true, "b7b8b", Bishop, false},
        {Castling, "e1g1", true, "e1g1", NoPiece, false},
        {Castling, "e1c1", true, "e1c1", NoPiece, false},
        {Castling, "a1a8", true, "a1a8", NoPiece, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen ? c.fen : "start") + " " + c.text);
        Board board;
        ASSERT_TRUE(board.setFromFen(c.fen)) << (c.fen ? c.fen : "initial position");
        // A fresh writable copy, since the parser changes the characters it is given.
        std::string text = c.text;
        Move move;
        EXPECT_EQ(parseCoordinateMove(text.data(), board, move), c.accepted);
        EXPECT_EQ(text, c.lowered);
        if (!c.accepted) continue;
        EXPECT_EQ(move.promotion, c.promotion);
        EXPECT_EQ(move.captured >= 0, c.captures);
        // What parses plays, and prints back as it was written.
        EXPECT_TRUE(board.makeMove(move));
        char buffer[CoordinateBufferSize];
        ASSERT_TRUE(formatCoordinateMove(move, buffer, true));
        EXPECT_EQ(std::string(buffer), "move " + text);
        // Reuses the buffer that holds the longer "move " form, so the shorter text must bring its
        // own terminator.
        ASSERT_TRUE(formatCoordinateMove(move, buffer, false));
        EXPECT_EQ(std::string(buffer), text);
    }
}

TEST(CoordinateMove, NothingToFormatForAnEmptyMove) {
    char buffer[CoordinateBufferSize] = "untouched";
    EXPECT_FALSE(formatCoordinateMove(Move{}, buffer, true));
    Move fromOnly;
    fromOnly.from = 12;
    // A start square alone is not enough; without a destination the move is still refused.
    EXPECT_FALSE(formatCoordinateMove(fromOnly, buffer, false));
    // Both refusals must leave the caller's buffer as it was.
    EXPECT_STREQ(buffer, "untouched");
    Move move;
    EXPECT_FALSE(parseCoordinateMove(nullptr, Board(), move));
}

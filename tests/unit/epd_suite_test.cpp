// EPD lines as test suites write them, and the moves of their bm and am
// operations as people write them.
#include "driver/epd_suite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "driver/coordinate_move.h"
#include "record/san_reader.h"

using namespace morvane;

namespace {

// Checks parseEpdLine and readSan against tables of literal text, each row holding its input and
// the expected outcome. The first test compares the parsed FEN, id and move lists, the second
// checks that refused lines give a fitting reason, and the third resolves single move texts on a
// board set up from a FEN. The parser keeps bm and am moves as written, such as "Rd8#", while
// readSan turns text into a Move that is compared in coordinates.
TEST(EpdSuite, ReadsLinesInTheSuitesUsualForms) {
    struct Case {
        const char* line;
        const char* fen;
        const char* id;
        std::vector<std::string> best, avoid;
    } cases[] = {
        // the common form: four fields, bm in SAN, a quoted id
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#; id \"BR.001\";",
         "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
         "BR.001",
         {"Rd8#"},
         {}},
        // two solutions, a comment holding a semicolon, no last semicolon
        {"rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Nxh4 Nh4; c0 \"a; b\"; id \"Q.2\"",
         "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1",
         "Q.2",
         {"Nxh4", "Nh4"},
         {}},
        // the clocks as numbers, am, tabs, a carriage return
        {"4r1k1/3q1ppp/8/8/8/8/2Q2PPP/3R2K1 w - - 3 40\tam Rxd7;  id \"P\";\r",
         "4r1k1/3q1ppp/8/8/8/8/2Q2PPP/3R2K1 w - - 3 40",
         "P",
         {},
         {"Rxd7"}},
        // Black to move, an en-passant square, no id
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 bm dxe3;", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "", {"dxe3"}, {}},
    };
    for (const Case& c : cases) {
        // A fresh entry for each line, so moves or an id from the row before cannot satisfy this
        // one.
        EpdEntry entry;
        std::string reason;
        // A refused line ends the whole test here, because the fields compared below would mean
        // nothing.
        ASSERT_TRUE(parseEpdLine(c.line, entry, reason)) << c.line << ": " << reason;
        // A line without clocks gets "0 1" appended, while "3 40" in the third row is kept.
        EXPECT_EQ(entry.fen, c.fen);
        EXPECT_EQ(entry.id, c.id);
        EXPECT_EQ(entry.bestMoves, c.best) << c.line;
        EXPECT_EQ(entry.avoidMoves, c.avoid) << c.line;
    }
}

// Each row pairs a line with a fragment of the reason expected for refusing it.
TEST(EpdSuite, RefusesLinesItCannotSolveAndSaysWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w", "fewer than the four fields"},
        {"6k1/5ppp/8/8 w - - bm Rd8;", "is refused"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - id \"x\";", "no bm or am"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Qd8; id \"x\";", "bm Qd8 is no legal move"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm; id \"x\";", "bm without a move"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8; id \"x;", "not closed"},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K9 w - - bm Rd8;", "is refused"},
        {"4k3/8/8/8/8/8/8/4K2r b - - bm Rh2;", "is refused"},  // the side not to move in check
        // two rooks can reach d1: the text must say which
        {"6k1/8/8/8/8/8/8/R3R1K1 w - - bm Rd1;", "fits more than one legal move"},
    };
    for (const auto& [line, why] : cases) {
        EpdEntry entry;
        std::string reason;
        EXPECT_FALSE(parseEpdLine(line, entry, reason)) << line;
        // Only a fragment has to occur, so the wording around it may change. An empty reason
        // fails, since no fragment is found in it.
        EXPECT_NE(reason.find(why), std::string::npos) << line << ": " << reason;
    }
}

// Covers short, over-specified and coordinate spellings. Castling must be written as castling:
// "Kg1" from e1 finds no move, though "O-O" gives e1g1. A promotion must name its piece: "a8"
// finds none, "a8=Q" gives a7a8q.
TEST(SanReader, ReadsTheWaysAMoveIsWritten) {
    struct Case {
        const char* fen;
        const char* text;
        const char* move;  // in coordinates; empty: no move, "?": ambiguous
    } cases[] = {
        {"6k1/8/8/8/8/8/8/R3R1K1 w - - 0 1", "Rad1", "a1d1"},
        {"6k1/8/8/8/8/8/8/R3R1K1 w - - 0 1", "Re1d1", "e1d1"},
        {"6k1/8/8/8/8/8/8/R3R1K1 w - - 0 1", "Rd1", "?"},
        {"6k1/8/8/8/8/8/8/R3R1K1 w - - 0 1", "Ra8+", "a1a8"},
        {"6k1/8/8/8/8/8/8/R3R1K1 w - - 0 1", "Ra2!?", "a1a2"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Kg1", ""},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8=Q", "a7a8q"},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "axb8N+", "a7b8n"},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8", ""},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6 e.p.", "e5d6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6ep", "e5d6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "e5d6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e6", "e5e6"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "Be6", ""},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "", ""},
    };
    for (const Case& c : cases) {
        Board board;
        ASSERT_TRUE(board.setFromFen(c.fen)) << c.fen;
        Move move;
        const SanReading reading = readSan(board, c.text, move);
        // As a std::string, the comparison with "?" is by content, not by pointer.
        const std::string want = c.move;
        if (want.empty()) {
            // The move is left unchecked here and in the ambiguous case; only the reading counts.
            EXPECT_EQ(reading, SanReading::NoMove) << c.fen << " " << c.text;
        } else if (want == "?") {
            EXPECT_EQ(reading, SanReading::Ambiguous) << c.fen << " " << c.text;
        } else {
            // Stops the test unless a move was found, so that the formatting below never works on
            // an unfilled one.
            ASSERT_EQ(reading, SanReading::Found) << c.fen << " " << c.text;
            char text[CoordinateBufferSize];
            formatCoordinateMove(move, text, false);
            EXPECT_EQ(std::string(text), want) << c.fen << " " << c.text;
        }
    }
}

}  // namespace

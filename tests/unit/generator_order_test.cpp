// List order, scores and flags of the generators: the set oracles see which
// moves are listed, these cases pin where each one stands (ties in the
// selection go to the later move, and the escapes are handed out as listed).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "movegen/caps_generator.h"
#include "movegen/checks_generator.h"
#include "movegen/escape_generator.h"
#include "movegen/move_history.h"
#include "unit/movegen_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// Runs one move generator per table row on a fixed position and compares its whole list, turned
// into one string, with a literal. The kind in the row picks the generator; the position is loaded
// and the row's moves are played before it is built, since it reads the board as it then stands. A
// single string comparison means that a changed order, score or flag of any listed move fails the
// row.
enum class Kind { Moves, Caps, Checks, Escape };

// Each listed move as text=score, then h for MoveFlagHash, d for
// MoveFlagDiscovered, l for MoveFlagLegal.
std::string describe(const Move* moves, int count) {
    std::ostringstream text;
    for (int i = 0; i < count; ++i) {
        const Move& move = moves[i];
        // The space goes before every move but the first, so an empty list gives an empty string.
        text << (i ? " " : "") << moveText(move) << "=" << move.score;
        // The flags are tested one by one, so a move can carry several letters, in the order h, d,
        // l.
        if (move.flags & MoveFlagHash) text << "h";
        if (move.flags & MoveFlagDiscovered) text << "d";
        if (move.flags & MoveFlagLegal) text << "l";
    }
    return text.str();
}

struct OrderCase {
    const char* name;
    const char* fen;
    std::vector<const char*> played;  // moves made before generating
    Kind kind;
    int minVictimType;     // captures and checks lists
    const char* hashMove;  // full list; empty for none
    // Must match the output of describe to the character, single spaces included.
    const char* expected;
};

// The capture scores fit 10000000 + victim - capturer + half the victim when taking back: with a
// pawn at 100 and a bishop at 335, a8d5 gets 10000000 + 100 - 335 + 50 = 9999815. In the full list
// a promotion adds the new piece to 5000000, so b7b8r is 5000505 even as hash move, while the
// castling hash move rises from 100000 to 3000000.
const OrderCase OrderCases[] = {
    {"queen pushes first, then captures by slot; taking back earns half the victim",
     "B3k3/6P1/2p5/8/4P3/2N5/8/4K3 w - - 0 1",
     {"c3d5", "c6d5"},
     Kind::Caps,
     1,
     "",
     "g7g8q=5000000 e4d5=10000050 a8d5=9999815"},
    {"a discovering knight lists every target, flagged, in table order",
     "k7/8/8/8/8/8/6N1/K6B w - - 0 1",
     {},
     Kind::Checks,
     1,
     "",
     "g2e3=0d g2f4=0d g2h4=0d g2e1=0d"},
    {"direct rook checks lowest square first, then the castling whose rook checks",
     "r3k3/8/8/8/8/8/8/3K4 b q - 0 1",
     {},
     Kind::Checks,
     1,
     "",
     "a8a1=0 a8d8=0 e8c8=0"},
    {"interpositions by slot, lowest square first, then king moves in table order",
     "q3k3/8/1P6/8/5R2/8/3P4/B3N2K w - - 0 1",
     {},
     Kind::Escape,
     0,
     "",
     "b6b7=0l e1g2=0l e1f3=0l f4f3=0l f4e4=0l h1g1=0l h1h2=0l"},
    {"a promotion hash move keeps its band and gets no hash mark",
     "7k/1P6/8/8/8/8/8/K7 w - - 0 1",
     {},
     Kind::Moves,
     0,
     "b7b8r",
     "b7b8q=5000975 b7b8r=5000505 b7b8b=5000335 b7b8n=5000325 a1a2=100000 a1b2=100000 a1b1=100000"},
    {"a castling hash move is a quiet hash move",
     "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
     {},
     Kind::Moves,
     0,
     "e1g1",
     "h1g1=100000 h1f1=100000 h1h2=100000 h1h3=100000 h1h4=100000 h1h5=100000 h1h6=100000 h1h7=100000 "
     "h1h8=100000 e1d1=100000 e1d2=100000 e1e2=100000 e1f2=100000 e1f1=100000 e1g1=3000000h e1c1=100000"},
};

}  // namespace

TEST(GeneratorOrder, ListsMovesInTheirPlaceWithTheirScoresAndFlags) {
    auto history = std::make_unique<MoveHistory>();
    for (const OrderCase& test : OrderCases) {
        Board position;
        loadForPerft(position, test.fen);
        Board& board = position;
        // Each text is resolved on the board left by the move before it, so the order counts. A
        // refused move ends the whole test, later rows included.
        for (const char* text : test.played) ASSERT_TRUE(board.makeMove(moveFromText(board, text))) << text;
        // Declared outside the switch because each generator dies with its case block; the text
        // outlives it.
        std::string listed;
        switch (test.kind) {
            case Kind::Moves: {
                // Looks at the first character, so hashMove must never be a null pointer.
                Move hash = *test.hashMove ? moveFromText(board, test.hashMove) : NullMove;
                MovesGenerator moves(board, *history, 1, 0, hash);
                moves.generate();  // the quiet moves too, which a search node lists late
                listed = describe(moves.moves, moves.count);
                break;
            }
            case Kind::Caps: {
                CapsGenerator caps(board, test.minVictimType, 0);
                listed = describe(caps.moves, caps.count);
                break;
            }
            case Kind::Checks: {
                // Declared before checks, which takes its address, so that it is destroyed after
                // it.
                CapsGenerator caps(board, test.minVictimType, 0);
                ChecksGenerator checks(&caps, board, 0, MoveHistory::none(), test.minVictimType);
                listed = describe(checks.moves, checks.count);
                break;
            }
            case Kind::Escape: {
                EscapeGenerator escapes(NullMove, board, 1, 0);
                escapes.listAll();
                listed = describe(escapes.moves, escapes.count);
                break;
            }
        }
        // A mismatch is reported under the row's name and the remaining rows still run.
        EXPECT_EQ(listed, test.expected) << test.name;
    }
}

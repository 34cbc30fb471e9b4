#include "board_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

Move moveOf(const char* text, int captured = -1, int promotion = 0) {
    Move move;
    move.from = int8_t(squareOf(text));
    move.to = int8_t(squareOf(text + 2));
    move.captured = int8_t(captured);
    move.promotion = int8_t(promotion);
    return move;
}

uint16_t pack(const char* text, int promotion = 0) {
    return uint16_t(squareOf(text) | (squareOf(text + 2) << 6) | (promotion << 12));
}

// The generated move, or one built by hand where a double check lists king moves only.
bool isLegal(Board& board, const char* text) {
    const uint8_t target = board.squares[squareOf(text + 2)];
    Move move = moveOf(text, isEmptyCode(target) ? -1 : codeIndex(target));
    MovesGenerator generator(board);
    for (int i = 0; i < generator.count; ++i)
        if (generator.moves[i].from == move.from && generator.moves[i].to == move.to)
            move = generator.moves[i];
    const bool accepted = board.makeMove(move);
    board.unmakeMove();
    return accepted;
}

}  // namespace

TEST(Attacks, DefendingKingIsTransparent) {
    Board board;
    load(board, "4r2k/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(board.isAttacked(Black, squareOf("e2")));
    Board stepped;
    load(stepped, "4r2k/8/8/8/8/8/4K3/8 w - - 0 1");
    EXPECT_TRUE(stepped.isAttacked(Black, squareOf("e1")));
    EXPECT_FALSE(stepped.makeMove(findMove(stepped, "e2e1")));
    stepped.unmakeMove();
    // Pieces of the attacker's own side still block.
    Board blocked;
    load(blocked, "4r2k/4n3/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(blocked.isAttacked(Black, squareOf("e2")));
    EXPECT_TRUE(blocked.isAttacked(Black, squareOf("d5")));  // the knight
    Board pawns;
    load(pawns, "7k/8/8/3p4/8/8/8/K7 w - - 0 1");
    EXPECT_TRUE(pawns.isAttacked(Black, squareOf("c4")));
    EXPECT_TRUE(pawns.isAttacked(Black, squareOf("e4")));
    EXPECT_FALSE(pawns.isAttacked(Black, squareOf("d4")));
    EXPECT_FALSE(pawns.isAttacked(Black, squareOf("c6")));
}

TEST(Attacks, CheckersAndDiscoveredAttackers) {
    // Three checkers are counted, two recorded; setup refuses such a position.
    Board board;
    board.clearForEdit(White);
    for (auto [square, type, colour] : {std::tuple{"e1", King, White},
                                        {"h8", King, Black},
                                        {"b4", Bishop, Black},
                                        {"d3", Knight, Black},
                                        {"a1", Rook, Black}})
        ASSERT_TRUE(
            board.placePiece(PieceEntry{int8_t(squareOf(square)), -1, int8_t(type), uint8_t(colour)}));
    EXPECT_EQ(board.countCheckers(Black, squareOf("e1")), 3);
    EXPECT_FALSE(board.finishSetup());

    // A rook behind a white bishop on the e-file: moving the bishop uncovers it.
    Board line;
    load(line, "4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1");
    const int rook = codeIndex(line.squares[squareOf("e8")]);
    EXPECT_EQ(line.discoveredAttacker(White, squareOf("e2")), -1);  // still blocked
    EXPECT_EQ(line.revealedAttacker(Black, squareOf("e1"), squareOf("e2")), -1);
    // Imagine e2 empty: the rook reaches the king; without it in the slider mask it does not.
    const uint64_t keep = ~squareBit(squareOf("e2"));
    EXPECT_EQ(line.maskedDiscoveredAttacker(White, squareOf("e2"), keep, 0, ~uint64_t(0)), rook);
    EXPECT_EQ(line.maskedDiscoveredAttacker(White, squareOf("e2"), keep, 0, ~squareBit(squareOf("e8"))), -1);
    EXPECT_EQ(
        line.maskedDiscoveredAttacker(White, squareOf("e2"), keep, squareBit(squareOf("e5")), ~uint64_t(0)),
        -1);

    Board open;
    load(open, "4r2k/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(open.discoveredAttacker(White, squareOf("e4")), codeIndex(open.squares[squareOf("e8")]));
    EXPECT_EQ(open.discoveredAttacker(White, squareOf("d2")), -1);
    EXPECT_EQ(open.revealedAttacker(Black, squareOf("e1"), squareOf("e4")),
              codeIndex(open.squares[squareOf("e8")]));
    EXPECT_EQ(open.revealedAttacker(Black, squareOf("e4"), squareOf("e1")), -1);  // e1 is not between
}

TEST(Attacks, LegalityOfMadeMoves) {
    const struct {
        const char* fen;
        const char* move;
        bool legal;
    } cases[] = {
        {"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", false},  // pinned knight
        {"r6k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", true},
        {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", true},   // moving along the pin line
        {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e8", true},   // taking the pinner
        {"7k/8/8/r2pP2K/8/8/8/8 w - d6 0 1", "e5d6", false},  // en passant opens the fifth rank
        {"7k/8/8/3pP2K/8/8/8/8 w - d6 0 1", "e5d6", true},
        // double check: only the king may move, a capture of one checker does not help
        {"4r2k/8/8/8/1b6/8/8/R3K3 w - - 0 1", "a1e1", false},
        {"4r2k/8/8/8/1b6/8/3R4/4K3 w - - 0 1", "d2b4", false},
        {"4r2k/8/8/8/1b6/8/8/4K3 w - - 0 1", "e1f2", true},
        // single check by the bishop on b4: block on d2 or c3, or take it; elsewhere illegal
        {"7k/8/8/8/1b6/8/8/3RK3 w - - 0 1", "d1d2", true},
        {"7k/8/8/8/1b6/8/5R2/4K3 w - - 0 1", "f2c2", false},
        {"7k/8/8/8/1b6/8/8/2R1K3 w - - 0 1", "c1c3", true},
        {"7k/8/8/8/1b6/8/5R2/4K3 w - - 0 1", "f2f1", false},
        {"7k/8/8/8/1b6/8/8/1R2K3 w - - 0 1", "b1b4", true},
        {"7k/8/8/8/1b6/8/3N4/4K3 w - - 0 1", "d2c4", false},  // the blocker leaves
        // a knight check cannot be blocked, only the knight taken
        {"7k/8/8/8/8/3n4/8/R3K3 w - - 0 1", "a1a3", false},
        {"7k/8/8/8/8/3n4/8/3RK3 w - - 0 1", "d1d3", true},
        // the checker taken by a pinned piece
        {"4r2k/8/8/8/1b6/8/3R4/4K3 w - - 0 1", "d2d1", false},
        // en passant of the checking pawn: pinned through its origin, or opening a line through the victim
        {"4r2k/8/8/3pP3/4K3/8/8/8 w - d6 0 1", "e5d6", false},
        {"7k/5b2/8/3pP3/2K5/8/8/8 w - d6 0 1", "e5d6", false},
        {"7k/8/8/3pP3/2K5/8/8/8 w - d6 0 1", "e5d6", true},
    };
    for (const auto& c : cases) {
        Board board;
        load(board, c.fen);
        EXPECT_EQ(isLegal(board, c.move), c.legal) << c.fen << " " << c.move;
    }
}

TEST(Attacks, PseudoLegalMoves) {
    Board start;
    load(start, InitialFen);
    EXPECT_TRUE(start.isPseudoLegal(moveOf("e2e4")));
    EXPECT_FALSE(start.isPseudoLegal(moveOf("e7e5")));  // not the mover's piece
    EXPECT_FALSE(start.isPseudoLegal(moveOf("e2e5")));
    EXPECT_FALSE(start.isPseudoLegal(moveOf("f1c4")));  // blocked slider
    EXPECT_FALSE(start.isPseudoLegal(moveOf("e1e2")));  // own piece
    EXPECT_FALSE(start.isPseudoLegal(Move{}));

    Board moved;
    load(moved, "4k3/1P6/8/8/8/4P3/8/4K2R w K - 0 1");
    EXPECT_FALSE(moved.isPseudoLegal(moveOf("e3e5")));
    EXPECT_FALSE(moved.isPseudoLegal(moveOf("b7b8")));  // a promotion is required
    EXPECT_TRUE(moved.isPseudoLegal(moveOf("b7b8", -1, Queen)));
    EXPECT_FALSE(moved.isPseudoLegal(moveOf("b7b8", -1, King)));
    EXPECT_FALSE(moved.isPseudoLegal(moveOf("e3e4", -1, Queen)));
    EXPECT_FALSE(moved.isPseudoLegal(moveOf("e1e2", -1, Queen)));

    Board castle;
    load(castle, "4k3/8/8/8/8/8/8/4KB1R w K - 0 1");
    EXPECT_TRUE(castle.isPseudoLegal(moveOf("e1g1")));  // f1 is makeMove's business
    Board noRight;
    load(noRight, "4k3/8/8/8/8/8/8/4K2R w - - 0 1");
    EXPECT_FALSE(noRight.isPseudoLegal(moveOf("e1g1")));

    // Captures must name the piece taken; a king is never taken.
    Board captures;
    load(captures, "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    const int pawn = codeIndex(captures.squares[squareOf("d5")]);
    EXPECT_TRUE(captures.isPseudoLegal(moveOf("e4d5", pawn)));
    EXPECT_FALSE(captures.isPseudoLegal(moveOf("e4d5")));
    EXPECT_FALSE(captures.isPseudoLegal(moveOf("e4e5", pawn)));
}

TEST(Attacks, DecodePackedMove) {
    Board board;
    load(board, InitialFen);
    Move move;
    move.flags = 0x1234;
    board.decodePackedMove(move, pack("g1f3"));
    EXPECT_EQ(move.identity(), moveOf("g1f3").identity());
    EXPECT_EQ(move.flags, 0x1200 | MoveFlagFromHash);
    board.decodePackedMove(move, pack("d1d2"));  // own piece on the destination
    EXPECT_EQ(move.from, -1);
    EXPECT_EQ(move.to, -1);
    board.decodePackedMove(move, pack("e2e5"));
    EXPECT_EQ(move.to, -1);
    board.decodePackedMove(move, pack("d1e8"));  // a king on the destination
    EXPECT_EQ(move.to, -1);

    // En passant: only a pawn moving diagonally onto the square takes the pawn.
    Board ep;
    load(ep, "4k3/8/8/3pP3/8/8/8/2B1K3 w - d6 0 1");
    ep.decodePackedMove(move, pack("e5d6"));
    EXPECT_EQ(move.captured, ep.enPassantIndex);
    Board slider;
    load(slider, "4k3/8/8/3pP3/1B6/8/8/4K3 w - d6 0 1");
    slider.decodePackedMove(move, pack("b4d6"));
    EXPECT_EQ(move.identity(), moveOf("b4d6").identity());
    // A stored promotion piece is decoded as given.
    Board promote;
    load(promote, "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    promote.decodePackedMove(move, pack("b7b8", Knight));
    EXPECT_EQ(move.promotion, Knight);
}

#include "movegen/exchange.h"

#include <gtest/gtest.h>

#include "movegen/move_fill.h"
#include "movegen/pawn_steps.h"
#include "unit/movegen_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

int balanceOfMover(const Board& board) {
    return board.sides[board.sideToMove].material - board.sides[opposite(board.sideToMove)].material;
}

struct ExchangeCase {
    const char* name;
    const char* fen;
    const char* move;
    int expected;
};

// Results are net material for the mover (the base is its balance).
const ExchangeCase ExchangeCases[] = {
    {"queen takes a pawn guarded by a pawn", "4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", 100 - 975},
    {"push to the last rank under an enemy rook", "7r/P7/8/4k3/8/8/8/4K3 w - - 0 1", "a7a8q", 875 - 975},
    {"a knight promotion counts as a queen", "7r/P7/8/4k3/8/8/8/4K3 w - - 0 1", "a7a8n", 875 - 975},
    {"capture promotion retaken by a knight", "r3k3/1Pn5/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 505 + 875 - 975},
    {"the rook behind joins through the emptied square", "3r3k/8/8/3r4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 505},
    {"a bishop pinned to its king", "4k3/8/8/8/1b3p2/8/3B4/4K3 w - - 0 1", "d2f4", IllegalExchange},
    {"a king move", "4k3/8/8/8/8/8/3n4/4K3 w - - 0 1", "e1d2", IllegalExchange},
    {"a capture that uncovers a check ends the exchange", "4k3/2p5/3p4/8/4N3/8/8/4R2K w - - 0 1", "e4d6",
     100},
    {"without the uncovering rook the knight is lost", "4k3/2p5/3p4/8/4N3/8/8/7K w - - 0 1", "e4d6",
     100 - 330},
    {"both kings next to the square take no part", "8/8/8/3K1k2/4n3/8/8/4R3 w - - 0 1", "e1e4", 330},
    {"a pinned defender does not recapture", "4k3/8/3pr3/8/1B6/8/8/4R1K1 w - - 0 1", "b4d6", 100},
    {"a king retakes an undefended piece", "8/8/4k3/4n3/8/8/8/4R1K1 w - - 0 1", "e1e5", 330 - 505},
    {"a king may not retake a defended piece", "8/8/4k3/4n3/3P4/8/8/4R1K1 w - - 0 1", "e1e5", 330},
    {"a slider behind a blocker does not retake", "4r1k1/4b3/8/4n3/8/8/8/4R1K1 w - - 0 1", "e1e5", 330},
    {"en passant is even even when retaken", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
    // No enemy piece on any line or step to the square.
    {"an unguarded piece is won outright", "4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", 330},
    {"a push to an unguarded last rank gains the queen", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 875},
    {"a quiet move to an unguarded square", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a5", 0},
    {"a pinned knight to an unguarded square", "4k3/8/8/b7/8/8/3N4/4K3 w - - 0 1", "d2f3", IllegalExchange},
    {"an enemy rook behind the capturer retakes", "4k3/8/8/3p4/8/8/3R3K/3r4 w - - 0 1", "d2d5", 100 - 505},
    {"a guard behind the mover keeps the king off", "8/8/4k3/4n3/8/8/4R3/4R1K1 w - - 0 1", "e2e5", 330},
    {"a king retakes when the guard's line is shut", "8/8/4k3/4p3/8/3Np3/8/4R1K1 w - - 0 1", "d3e5",
     100 - 330},
    {"a king may not retake what a rook guards", "8/8/4k3/4p3/8/3N4/8/4R1K1 w - - 0 1", "d3e5", 100},
    {"the knight retakes before the rook; the queen joins behind", "3rk3/8/1n6/3p4/8/8/3R4/3Q2K1 w - - 0 1",
     "d2d5", 100 - 505 + 330},
};

}  // namespace

TEST(StaticExchange, ResolvesTheTableOfCases) {
    for (const ExchangeCase& test : ExchangeCases) {
        Board position;
        loadForPerft(position, test.fen);
        Board& board = position;
        Move move = moveFromText(board, test.move);
        EXPECT_EQ(staticExchange(board, balanceOfMover(board), move), test.expected) << test.name;
    }
}

TEST(StaticExchange, AgreesWithTheExchangePlayedOutOverLists) {
    // Every move of the perft trees, from the mover's balance and from bases
    // that make either side stop early.
    int positions = 0;
    walkPerftSuite(LightWalk, [&](Board& board, const std::string&) {
        for (const Move& move : pseudoLegalMoves(board)) {
            for (int offset : {0, -300, 300}) {
                const int base = balanceOfMover(board) + offset;
                ASSERT_EQ(staticExchange(board, base, move), staticExchangeByLists(board, base, move))
                    << fenOf(board) << " " << moveText(move) << " " << offset;
            }
        }
        ++positions;
    });
    EXPECT_GT(positions, 1000);
}

TEST(StaticExchange, AgreesWithTheListsForMovesNoGeneratorMakes) {
    // Every piece of the side to move to every square not its own, lines
    // shut or not, in the suite's positions.
    for (const PerftLine& line : perftLines()) {
        Board position;
        loadForPerft(position, line.fen);
        Board& board = position;
        const int side = board.sideToMove;
        for (int slot = 0; slot < KingSlot; ++slot) {
            const PieceEntry& piece = board.pieces[side][slot];
            if (piece.type == NoPiece) continue;
            for (int to = 0; to < 64; ++to) {
                const uint8_t code = board.squares[to];
                if (to == piece.square ||
                    (!isEmptyCode(code) && (codeColour(code) == side || codeType(code) == King)))
                    continue;
                Move move;
                const bool promotes = piece.type == Pawn && isBackRank(to);
                fillMove(move, piece.square, to, isEmptyCode(code) ? -1 : codeIndex(code),
                         promotes ? Queen : 0);
                const int base = balanceOfMover(board);
                ASSERT_EQ(staticExchange(board, base, move), staticExchangeByLists(board, base, move))
                    << line.fen << " " << moveText(move);
            }
        }
    }
}

TEST(StaticExchange, StopsAsSoonAsTheScoreFavoursTheSideThatMayStop) {
    // From a base 200 below the balance the mover is ahead after the first
    // recapture and stops there; from 1000 above, its first capture leaves it
    // behind and the opponent stops.
    Board position;
    loadForPerft(position, "3r3k/8/8/3r4/8/8/3R4/3RK3 w - - 0 1");
    Move move = moveFromText(position, "d2d5");
    EXPECT_EQ(staticExchange(position, -200, move), 200);
    EXPECT_EQ(staticExchange(position, 1000, move), -495);
}

TEST(StaticExchange, AnswersZeroOutsideNormalPositions) {
    // After castling the state is Castled; the queen's losing capture reads 0.
    Board position;
    loadForPerft(position, "3qk3/8/8/8/3P4/4P3/8/4K2R w K - 0 1");
    Board& board = position;
    ASSERT_TRUE(board.makeMove(moveFromText(board, "e1g1")));
    ASSERT_EQ(board.state, Castled);
    EXPECT_EQ(staticExchange(board, balanceOfMover(board), moveFromText(board, "d8d4")), 0);
    board.unmakeMove();
}

TEST(IsSafeExchange, PassesEqualTradesUntestedAndReportsLosses) {
    struct Case {
        const char* fen;
        const char* move;
        bool safe;
        int value;  // written only when the move is judged unsafe
    } cases[] = {
        // knight for bishop and bishop for knight: 330 against 330
        {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", "e3d5", true, 7},
        {"4k3/8/8/3n4/8/8/6B1/4K3 w - - 0 1", "g2d5", true, 7},
        // a king capture always passes the quick test, defended or not
        {"4k3/8/8/2p5/3pK3/8/8/8 w - - 0 1", "e4d4", true, 7},
        // rook takes a knight guarded by a pawn: evaluated
        {"4k3/8/4p3/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", false, 330 - 505},
        {"4k3/8/8/2p5/3p4/8/8/3QK3 w - - 0 1", "d1d4", false, 100 - 975},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true, 7},
    };
    for (const Case& test : cases) {
        Board position;
        loadForPerft(position, test.fen);
        int value = 7;
        EXPECT_EQ(isSafeExchange(position, moveFromText(position, test.move), value), test.safe) << test.fen;
        EXPECT_EQ(value, test.value) << test.fen;
    }
}

TEST(ExposesKing, SeesOnlyLinesThroughTheEmptiedSquare) {
    // White king e1, White knight e4, Black rook e8.
    Board position;
    loadForPerft(position, "4r1k1/8/8/8/4N3/8/8/4K3 w - - 0 1");
    Board& board = position;
    uint64_t empty = ~board.allOccupancy();
    uint64_t rooks = board.sides[Black].byType[Rook];
    EXPECT_TRUE(exposesKing(board, White, 28, empty, rooks));   // e4
    EXPECT_FALSE(exposesKing(board, White, 27, empty, rooks));  // d4: no line to the king
    EXPECT_FALSE(exposesKing(board, White, 28, empty, 0));      // no slider given
    // a piece still standing on e2 shields the king
    EXPECT_FALSE(exposesKing(board, White, 28, empty & ~squareBit(12), rooks));
}

TEST(RecaptureExchange, AnswersZeroWithoutAMoveOrAfterCastling) {
    Board position;
    loadForPerft(position, "4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    Board& board = position;
    Move first = moveFromText(board, "e1e2");
    int count = 5;
    EXPECT_EQ(recaptureExchange(board, 0, first, count), 0);
    EXPECT_EQ(first.to, -1);
    EXPECT_EQ(first.from, -1);
    EXPECT_EQ(count, 0);

    ASSERT_TRUE(board.makeMove(moveFromText(board, "e1g1")));
    ASSERT_EQ(board.state, Castled);
    count = 5;
    EXPECT_EQ(recaptureExchange(board, 0, first, count), 0);
    EXPECT_EQ(first.to, -1);
    EXPECT_EQ(count, 0);
    board.unmakeMove();
}

TEST(RecaptureExchange, FindsTheCheapestRecaptureAndCountsTheSequence) {
    // exd5 takes the knight; c6 and e6 can retake, c4 defends once.
    Board position;
    loadForPerft(position, "4k3/8/2p1p3/3n4/2P1P3/8/8/4K3 w - - 0 1");
    Board& board = position;
    ASSERT_TRUE(board.makeMove(moveFromText(board, "e4d5")));
    Move first;
    int count = 0;
    int balance = board.sides[White].material - board.sides[Black].material;
    EXPECT_EQ(recaptureExchange(board, balance, first, count), -100);
    EXPECT_EQ(moveText(first), "c6d5");
    EXPECT_EQ(first.captured, codeIndex(board.squares[35]));
    EXPECT_EQ(count, 3);
    board.unmakeMove();
}

TEST(RecaptureExchange, StopsAtOnceWhenThePlayerStaysAhead) {
    // White is a rook up; losing the pawn on d5 still leaves it ahead.
    Board position;
    loadForPerft(position, "4k3/8/2p5/3n4/4P3/8/8/R3K3 w - - 0 1");
    Board& board = position;
    ASSERT_TRUE(board.makeMove(moveFromText(board, "e4d5")));
    Move first;
    int count = 0;
    EXPECT_EQ(recaptureExchange(board, 0, first, count), 505 - 100);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(first.to, -1);
    board.unmakeMove();
}

TEST(RecaptureExchange, CountsAPawnThatRetakesOnTheLastRankAsAQueen) {
    Board position;
    loadForPerft(position, "4k3/8/8/8/8/2R5/1p6/4K3 w - - 0 1");
    Board& board = position;
    ASSERT_TRUE(board.makeMove(moveFromText(board, "c3c1")));
    Move first;
    int count = 0;
    int balance = board.sides[White].material - board.sides[Black].material;
    EXPECT_EQ(recaptureExchange(board, balance, first, count), -505 - 875);
    EXPECT_EQ(moveText(first), "b2c1q");
    EXPECT_EQ(count, 1);
    board.unmakeMove();
}

#include "board_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

struct FenCase {
    const char* text;
    bool accepted;
    const char* written;  // toFen afterwards; nullptr when not checked
    int state;
};

}  // namespace

TEST(Fen, AcceptsRejectsAndWritesBack) {
    const FenCase cases[] = {
        {InitialFen, true, InitialFen, Normal},
        {"  \t\r\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, InitialFen, Normal},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", DrawMaterial},
        {"4k3/8/8/8/8/8/8/4K2R b K", true, "4k3/8/8/8/8/8/8/4K2R b K - 0 1", Normal},
        // stale rights and en-passant squares are dropped, not refused
        {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", true, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", Normal},
        {"4k3/8/8/8/8/8/8/3K3R w KQkq - 0 1", true, "4k3/8/8/8/8/8/8/3K3R w - - 0 1", Normal},
        {"4k3/8/8/8/8/8/8/R3K2R w KKQQ - 0 1", true, "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", Normal},
        {"4k3/8/8/8/8/8/8/R3K2R w KX - 0 1", false, nullptr, Unset},
        {"rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 2", true,
         "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 2", Normal},
        {"rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e 0 2", false, nullptr, Unset},  // no digit
        {"rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq d6 0 2", true,
         "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2", Normal},  // no pawn made it
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", false, nullptr, Unset},                // side to move
        {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", false, nullptr, Unset},                // ends inside the placement
        {"4k3/8/8/8/8/8 8/4K3 w - - 0 1", false, nullptr, Unset},                // space inside the placement
        {"4k3/8/8/8/8/8/8/4X3 w - - 0 1", false, nullptr, Unset},
        // impossible positions: ranks that do not hold eight squares, too
        // many pieces or pawns, pawns on an edge rank
        {"4k4/8/8/8/8/8/8/4K3 w - - 0 1", false, nullptr, Unset},
        {"4k3/8/8/8/8/8/7/4K3 w - - 0 1", false, nullptr, Unset},
        {"4k3/8/8/8/8/8/44/4K3 w - - 0 1", true, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", DrawMaterial},
        {"4k3/8/8/8/8/8/9/4K3 w - - 0 1", false, nullptr, Unset},
        {"4k3/8/8/8/8/8/08/4K3 w - - 0 1", false, nullptr, Unset},
        {"4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", false, nullptr, Unset},  // nine ranks
        {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", false, nullptr, Unset},
        {"4k3/8/8/8/8/8/88/4K3 w - - 0 1", false, nullptr, Unset},
        {"4k3/8/8/8/8/8/8x4K3 w - - 0 1", false, nullptr, Unset},
        {"4k3/8/8/8/N7/PPPPPPPP/RNBQKBNR/RB6 w - - 0 1", false, nullptr, Unset},  // seventeen
        {"4k3/8/8/8/4P3/8/PPPPPPPP/4K3 w - - 0 1", false, nullptr, Unset},        // nine pawns
        {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", false, nullptr, Unset},
        {"p3k3/8/8/8/8/8/8/4K3 w - - 0 1", false, nullptr, Unset},
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", false, nullptr, Unset},
        {"4k3/8/8/8/8/8/8/4K2p b - - 0 1", false, nullptr, Unset},
        // promotions: each piece beyond the initial set takes a pawn
        {"4k3/8/8/8/8/QQ6/PPPPPPP1/4K3 w - - 0 1", true, nullptr, Normal},
        {"4k3/8/8/8/8/QQ6/PPPPPPPP/4K3 w - - 0 1", false, nullptr, Unset},
        {"4k3/8/8/8/8/8/PPPPPPPP/B1B1K3 w - - 0 1", false, nullptr, Unset},  // two dark bishops
        {"4k3/8/8/8/8/8/PPPPPPP1/B1B1K3 w - - 0 1", true, nullptr, Normal},
        {"4k3/8/8/8/8/8/PPPPPPPP/BB2K3 w - - 0 1", true, nullptr, Normal},  // one of each shade
        {"4k3/8/8/8/8/nnn5/8/4K3 w - - 0 1", true, nullptr, Normal},
        {"4k3/8/8/8/8/8/pppppppp/nnn1K3 w - - 0 1", false, nullptr, Unset},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", false, nullptr, Unset},         // no White king
        {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", false, nullptr, Unset},      // two White kings
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", false, nullptr, Unset},     // side not to move in check
        {"4k3/8/8/8/1b6/8/8/4K2r w - - 0 1", true, nullptr, Check},     // two checkers
        {"4k3/8/8/8/1b6/3n4/8/r3K3 w - - 0 1", false, nullptr, Unset},  // three checkers
        // three checkers are refused even where a draw rule would end the game
        {"4k3/8/8/8/1b6/3n4/8/r3K3 w - - 120 1", false, nullptr, Unset},
        {"8/8/8/8/8/3n1n2/2n5/4K2k w - - 0 1", false, nullptr, Unset},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 100 1", true, nullptr, DrawFiftyMoves},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 99 1", true, "4k3/8/8/8/8/8/8/R3K3 w - - 99 1", Normal},
        // a five-digit halfmove field: four digits, the fifth is the fullmove number
        {"4k3/8/8/8/8/8/8/R3K3 w - - 00123 9", true, "4k3/8/8/8/8/8/8/R3K3 w - - 12 3", Normal},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 7 42", true, "4k3/8/8/8/8/8/8/R3K3 w - - 7 42", Normal},
        {"R3k3/8/4K3/8/8/8/8/8 b - - 0 1", true, nullptr, Checkmate},
        {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", true, nullptr, Stalemate},
    };
    for (const FenCase& c : cases) {
        Board board;
        EXPECT_EQ(board.setFromFen(c.text), c.accepted) << c.text;
        EXPECT_EQ(board.state, c.state) << c.text;
        if (c.written) {
            EXPECT_EQ(fenOf(board), c.written) << c.text;
        }
    }
}

// The en-passant field must describe a double step that just happened.
TEST(Fen, EnPassantFieldMustMatchAJustMadeDoubleStep) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", true},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", true},
        // no such double step: the square is dropped
        {"4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1", false},    // rank 6 with Black to move
        {"4k3/8/3p4/3pP3/8/8/8/4K3 w - d6 0 1", false},  // target occupied
        {"4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1", false},  // start square occupied
        {"4k3/8/8/3nP3/8/8/8/4K3 w - d6 0 1", false},    // not a pawn behind the target
        {"4k3/8/8/3PP3/8/8/8/4K3 w - d6 0 1", false},    // the mover's own pawn
        {"4k3/8/8/8/8/8/3p4/4K3 w - d1 0 1", false},     // shifted square holds a pawn, wrong rank
    };
    for (const auto& c : cases) {
        Board board;
        EXPECT_TRUE(board.setFromFen(c.text)) << c.text;
        EXPECT_EQ(board.enPassantIndex >= 0, c.accepted) << c.text;
    }
    // A field that names no square is refused.
    for (const char* text : {"4k3/8/8/3pP3/8/8/8/4K3 w - i6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - d 0 1"}) {
        Board refused;
        EXPECT_FALSE(refused.setFromFen(text)) << text;
    }
    Board board;
    load(board, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(board.enPassantIndex, 3);
    EXPECT_EQ(fenOf(board), "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
}

// A Board as constructed has its tables and a history; one pointed away
// from either refuses a set-up instead of reading through a null pointer.
TEST(Fen, PlainBoardSetsUpButNotWithoutTablesOrHistory) {
    Board plain;
    EXPECT_TRUE(plain.setFromFen(InitialFen));
    EXPECT_TRUE(plain.makeMove(findMove(plain, "e2e4")));
    Board noHistory(nullptr);
    EXPECT_FALSE(noHistory.setFromFen(InitialFen));
    EXPECT_EQ(noHistory.state, Unset);
    Board noTables;
    noTables.lineTables = nullptr;
    EXPECT_FALSE(noTables.setFromFen(InitialFen));
}

TEST(Fen, NullTextLoadsTheInitialPosition) {
    Board board;
    ASSERT_TRUE(board.setFromFen(nullptr));
    EXPECT_EQ(board.sideToMove, White);
    EXPECT_EQ(fenOf(board), InitialFen);
    for (int colour : {Black, White}) {
        EXPECT_TRUE(board.castlingRightAvailable(colour, 0));
        EXPECT_TRUE(board.castlingRightAvailable(colour, 1));
    }
}

TEST(Fen, PieceSlots) {
    // e2 pawn in slot 4 with unmovedFlag; a second e-pawn takes the first free pawn slot.
    Board board;
    load(board, "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1");
    const PieceEntry& e3 = board.pieces[White][codeIndex(board.squares[squareOf("e3")])];
    const PieceEntry& e2 = board.pieces[White][codeIndex(board.squares[squareOf("e2")])];
    EXPECT_EQ(e3.index, 4);  // rank 3 is read before rank 2
    EXPECT_EQ(e3.flags & UnmovedFlag, 0);
    EXPECT_EQ(e2.index, 0);
    EXPECT_NE(e2.flags & UnmovedFlag, 0);

    // Eight pawns with a doubled file: the second e-pawn takes the first free
    // pawn slot, and the f-pawn after it the next one.
    Board doubled;
    load(doubled, "4k3/8/8/8/4P3/8/PPPPPP1P/4K3 w - - 0 1");
    EXPECT_EQ(codeIndex(doubled.squares[squareOf("e4")]), 4);
    EXPECT_EQ(codeIndex(doubled.squares[squareOf("e2")]), 5);
    EXPECT_EQ(codeIndex(doubled.squares[squareOf("f2")]), 6);
    EXPECT_EQ(doubled.strayPawnSlots, 0);

    // Bishop shades: c1 dark, f1 light.
    Board bishops;
    load(bishops, "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1");
    EXPECT_EQ(bishops.sides[White].typeCounts[6], 1);
    EXPECT_EQ(bishops.sides[White].typeCounts[7], 1);
}

// Fischer random castling fields: file letters and KQkq read, X-FEN written
// (a file letter only for a rook with another beyond it on its wing), and
// the castling squares each right names.
TEST(Fen, FischerRandomCastlingFields) {
    const struct {
        const char* text;
        const char* written;                // the castling field written back; nullptr: refused
        int whiteKingSide, whiteQueenSide;  // castling rook squares kept
    } cases[] = {
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1", "KQkq", 6, 0},
        {"rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w KQkq - 0 1", "KQkq", 6, 0},
        {"4k1rr/8/8/8/8/8/8/4K1RR w Gg - 0 1", "Gg", 6, -1},
        {"4k1rr/8/8/8/8/8/8/4K1RR w Kk - 0 1", "Kk", 7, -1},
        {"rr2k3/8/8/8/8/8/8/RR2K3 w Bb - 0 1", "Bb", -1, 1},
        {"2r3kr/8/8/8/8/8/8/2R3KR w HCc - 0 1", "KQq", 7, 2},
        {"4k3/8/8/8/8/8/8/4K3 w A - 0 1", "-", -1, -1},        // no rook on the file: dropped
        {"4k3/8/8/8/8/8/8/R5K1 b KQ - 0 1", "Q", -1, 0},       // no rook on the king side: dropped
        {"4k3/8/8/8/8/8/8/R3K2R w HAX - 0 1", nullptr, 0, 0},  // not a castling letter
        {"4k3/8/8/8/8/8/8/RR2K3 w AB - 0 1", nullptr, 0, 0},   // two rights on one wing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Board board;
        board.chess960 = true;
        const bool accepted = board.setFromFen(c.text);
        ASSERT_EQ(accepted, c.written != nullptr);
        if (!accepted) continue;
        char fen[128];
        ASSERT_TRUE(board.toFen(fen));
        std::string field = fen;
        field = field.substr(field.find(' ') + 3);
        EXPECT_EQ(field.substr(0, field.find(' ')), c.written);
        EXPECT_EQ(board.castlingRightAvailable(White, 0) ? board.castlingRooks[White][0] : -1,
                  c.whiteKingSide);
        EXPECT_EQ(board.castlingRightAvailable(White, 1) ? board.castlingRooks[White][1] : -1,
                  c.whiteQueenSide);
        // What it writes reads back to the same position and key.
        Board again;
        again.chess960 = true;
        ASSERT_TRUE(again.setFromFen(fen));
        EXPECT_EQ(again.hashKey, board.hashKey);
        char fenAgain[128];
        ASSERT_TRUE(again.toFen(fenAgain));
        EXPECT_STREQ(fenAgain, fen);
    }
    // Normal chess keeps its letters, and refuses file letters.
    Board normal;
    EXPECT_FALSE(normal.setFromFen("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1"));
    ASSERT_TRUE(normal.setFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    char fen[128];
    ASSERT_TRUE(normal.toFen(fen));
    EXPECT_STREQ(fen, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
}

// Every position a game reaches is accepted again from its FEN, however
// strange: random games promote often, take much and end in every way. The
// set-up checks refuse only what no game has.
TEST(Fen, EveryPositionOfRandomGamesIsAccepted) {
    uint64_t seed = 0x9e3779b97f4a7c15ULL;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    int positions = 0, promotions = 0;
    for (int game = 0; game < 60; ++game) {
        Board board;
        board.ruleDrawsDisabled = true;
        load(board, InitialFen);
        for (int ply = 0; ply < 600 && !isGameOver(board.state); ++ply) {
            std::vector<Move> legal;
            MovesGenerator generator(board);
            for (int i = 0; i < generator.count; ++i) {
                const bool accepted = board.makeMove(generator.moves[i]);
                board.unmakeMove();
                if (accepted) legal.push_back(generator.moves[i]);
            }
            if (legal.empty()) break;
            // Pawn moves first half the time, so games reach promotions.
            std::vector<Move> pawnMoves;
            for (const Move& move : legal)
                if (codeType(board.squares[move.from]) == Pawn) pawnMoves.push_back(move);
            const std::vector<Move>& pool = (!pawnMoves.empty() && next() % 2 == 0) ? pawnMoves : legal;
            const Move move = pool[next() % pool.size()];
            promotions += move.promotion > 0;
            ASSERT_TRUE(board.makeMove(move));
            const std::string fen = fenOf(board);
            Board again;
            again.ruleDrawsDisabled = true;
            ASSERT_TRUE(again.setFromFen(fen.c_str())) << fen;
            EXPECT_EQ(fenOf(again), fen);
            ++positions;
        }
    }
    EXPECT_GT(positions, 6000);
    EXPECT_GT(promotions, 50);
}

// Past the fifty-move rule (perft and the UCI GUI's games play on) the clock
// survives the moves tried by the end-of-game test: its undo keeps more than
// a byte.
TEST(Fen, LongHalfmoveClockSurvivesTheEndOfGameTest) {
    Board board;
    board.ruleDrawsDisabled = true;
    load(board, "8/8/8/6k1/8/3K4/R7/8 w - - 300 290");
    EXPECT_EQ(fenOf(board), "8/8/8/6k1/8/3K4/R7/8 w - - 300 290");
}

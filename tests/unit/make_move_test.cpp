#include <cstdlib>

#include "board/predicted_key.h"
#include "board/zobrist.h"
#include "board_fixture.h"
#include "unit/movegen_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// Makes the move, reports acceptance, and always unmakes it.
bool accepts(Board& board, const char* text) {
    const bool accepted = board.makeMove(findMove(board, text));
    board.unmakeMove();
    return accepted;
}

void playAll(Board& board, std::initializer_list<const char*> moves) {
    for (const char* move : moves) play(board, move);
}

}  // namespace

TEST(MakeMove, DoubleStepRecordsEnPassantKeyUntilTheNextMove) {
    Board board;
    load(board, InitialFen);
    const uint64_t initial = board.hashKey;
    const uint64_t pawnKeys = pieceKey(squareOf("e2"), White, Pawn) ^ pieceKey(squareOf("e4"), White, Pawn);
    play(board, "e2e4");
    EXPECT_EQ(board.enPassantIndex, 4);
    EXPECT_EQ(board.hashKey, initial ^ pawnKeys ^ enPassantKey(squareOf("e4"), White) ^ Zobrist.sideKey);
    play(board, "g8f6");
    EXPECT_EQ(board.enPassantIndex, -1);
    EXPECT_EQ(board.hashKey, initial ^ pawnKeys ^ pieceKey(squareOf("g8"), Black, Knight) ^
                                 pieceKey(squareOf("f6"), Black, Knight));
    board.unmakeMove();
    board.unmakeMove();
    EXPECT_EQ(board.hashKey, initial);

    // A null move removes the en-passant key too, and its undo restores it.
    play(board, "d2d4");
    const uint64_t afterDouble = board.hashKey;
    UndoInfo undo;
    board.makeNullMove(undo);
    EXPECT_EQ(board.enPassantIndex, -1);
    EXPECT_EQ(board.hashKey, afterDouble ^ enPassantKey(squareOf("d4"), White) ^ Zobrist.sideKey);
    board.unmakeNullMove(undo);
    EXPECT_EQ(board.hashKey, afterDouble);
    EXPECT_EQ(board.enPassantIndex, 3);
}

TEST(MakeMove, CastlingIsRefusedUnlessEveryConditionHolds) {
    const struct {
        const char* fen;
        bool accepted;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", true},
        {"4k3/8/8/8/8/8/8/4KB1R w K - 0 1", false},   // f1 occupied
        {"4k3/8/8/8/8/8/8/4K1NR w K - 0 1", false},   // g1 occupied
        {"4k3/8/8/8/8/8/8/4K1nR w K - 0 1", false},   // g1 holds an enemy piece
        {"4k3/4r3/8/8/8/8/8/4K2R w K - 0 1", false},  // in check
        {"4k3/5r2/8/8/8/8/8/4K2R w K - 0 1", false},  // f1 attacked
        {"4k3/6r1/8/8/8/8/8/4K2R w K - 0 1", false},  // g1 attacked: the legality test
        {"4k3/7r/8/8/8/8/8/4K2R w K - 0 1", true},    // only the rook attacked
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", true},
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", false},  // b1 occupied
        {"4k3/1r6/8/8/8/8/8/R3K3 w Q - 0 1", true},  // b1 attacked does not matter
    };
    for (const auto& c : cases) {
        Board board;
        load(board, c.fen);
        // Built by hand: in check the generator lists no castling at all.
        Move move;
        move.from = int8_t(squareOf("e1"));
        move.to = int8_t(squareOf(codeType(board.squares[squareOf("a1")]) == Rook ? "c1" : "g1"));
        EXPECT_EQ(board.makeMove(move), c.accepted) << c.fen;
        board.unmakeMove();
        EXPECT_EQ(fenOf(board), c.fen);
    }

    // The h1 rook moved away and back: no right, no castling.
    Board moved;
    load(moved, "4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    playAll(moved, {"h1h2", "e8d8", "h2h1", "d8e8"});
    EXPECT_FALSE(accepts(moved, "e1g1"));

    // Castled: both pieces on their squares, rights gone, state Castled.
    Board castled;
    load(castled, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const uint64_t before = castled.hashKey;
    play(castled, "e1g1");
    EXPECT_EQ(codeType(castled.squares[squareOf("f1")]), Rook);
    EXPECT_EQ(codeType(castled.squares[squareOf("g1")]), King);
    EXPECT_EQ(castled.state, Castled);
    EXPECT_FALSE(castled.castlingRightAvailable(White, 0));
    EXPECT_FALSE(castled.castlingRightAvailable(White, 1));
    EXPECT_EQ(castled.hashKey,
              before ^ castleKey(White, 0) ^ castleKey(White, 1) ^ Zobrist.sideKey ^
                  pieceKey(squareOf("e1"), White, King) ^ pieceKey(squareOf("g1"), White, King) ^
                  pieceKey(squareOf("h1"), White, Rook) ^ pieceKey(squareOf("f1"), White, Rook));
    castled.unmakeMove();
    EXPECT_EQ(fenOf(castled), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
}

TEST(MakeMove, CastlingKeysWhenRightsAreLost) {
    // Capturing the h8 rook removes Black's king-side right once.
    Board board;
    load(board, "r3k2r/8/8/8/8/8/8/4K2R w Kkq - 0 1");
    const uint64_t before = board.hashKey;
    play(board, "h1h8");
    EXPECT_FALSE(board.castlingRightAvailable(Black, 0));
    EXPECT_TRUE(board.castlingRightAvailable(Black, 1));
    EXPECT_EQ(board.hashKey, before ^ castleKey(White, 0) ^ castleKey(Black, 0) ^ Zobrist.sideKey ^
                                 pieceKey(squareOf("h1"), White, Rook) ^
                                 pieceKey(squareOf("h8"), White, Rook) ^
                                 pieceKey(squareOf("h8"), Black, Rook));

    // Only the moving corner rook's right goes; a king move takes both.
    Board rook;
    load(rook, "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    const uint64_t start = rook.hashKey;
    play(rook, "a1a2");
    EXPECT_EQ(rook.hashKey ^ start, castleKey(White, 1) ^ Zobrist.sideKey ^
                                        pieceKey(squareOf("a1"), White, Rook) ^
                                        pieceKey(squareOf("a2"), White, Rook));
    Board king;
    load(king, "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    play(king, "e1f1");
    EXPECT_EQ(king.hashKey ^ start, castleKey(White, 0) ^ castleKey(White, 1) ^ Zobrist.sideKey ^
                                        pieceKey(squareOf("e1"), White, King) ^
                                        pieceKey(squareOf("f1"), White, King));
}

TEST(MakeMove, EnPassantCapture) {
    Board board;
    load(board, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    play(board, "e5d6");
    EXPECT_TRUE(isEmptyCode(board.squares[squareOf("d5")]));
    EXPECT_EQ(codeType(board.squares[squareOf("d6")]), Pawn);
    EXPECT_EQ(board.sides[Black].material, 0);

    // Both pawns leave the fifth rank: the king on a5 would face the rook.
    Board pinned;
    load(pinned, "4k3/8/8/K2pP2r/8/8/8/8 w - d6 0 1");
    EXPECT_FALSE(accepts(pinned, "e5d6"));
    Board free;
    load(free, "4k3/8/8/K2pP3/7r/8/8/8 w - d6 0 1");
    EXPECT_TRUE(accepts(free, "e5d6"));
}

TEST(MakeMove, PromotionKeepsTheSlotAndCountsMaterial) {
    Board board;
    load(board, "8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
    const int slot = codeIndex(board.squares[squareOf("e7")]);
    const int16_t material = board.sides[White].material;
    play(board, "e7e8n");
    EXPECT_EQ(board.pieces[White][slot].type, Knight);
    EXPECT_EQ(board.squares[squareOf("e8")], squareCode(slot, Knight, White));
    EXPECT_EQ(board.sides[White].material, material - 100 + 325);
    EXPECT_EQ(board.halfmoveClock, 0);
    board.unmakeMove();
    EXPECT_EQ(board.pieces[White][slot].type, Pawn);
    EXPECT_EQ(board.sides[White].material, material);

    // A queen promoted from slot 3 reads 0x3B on its square.
    Board queen;
    load(queen, "8/3P4/8/8/8/8/k7/4K3 w - - 0 1");
    play(queen, "d7d8q");
    EXPECT_EQ(queen.squares[squareOf("d8")], 0x3B);
}

TEST(MakeMove, ThirdOccurrenceIsADrawByRepetition) {
    Board board;
    load(board, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    playAll(board, {"a1a2", "e8d8", "a2a1", "d8e8"});
    EXPECT_EQ(board.repetitionPeak, 2);
    EXPECT_EQ(board.state, Normal);
    playAll(board, {"a1a2", "e8d8", "a2a1"});
    EXPECT_EQ(board.state, Normal);
    play(board, "d8e8");
    EXPECT_EQ(board.state, DrawRepetition);
    EXPECT_EQ(board.sideToMove, Black);  // the turn does not pass
    EXPECT_FALSE(board.makeMove(findMove(board, "e8d8")));
    board.unmakeMove();
    EXPECT_EQ(board.state, DrawRepetition);
    board.unmakeMove();
    EXPECT_EQ(board.state, Normal);
    EXPECT_EQ(board.sideToMove, Black);
    EXPECT_EQ(board.repetitionPeak, 2);

    // An irreversible move in between starts the count again.
    Board pawn;
    load(pawn, "4k3/8/8/8/8/8/4P3/R3K3 w - - 0 1");
    playAll(pawn, {"a1a2", "e8d8", "a2a1", "d8e8", "e2e3", "e8d8"});
    EXPECT_EQ(pawn.repetitionPeak, 1);
    playAll(pawn, {"a1a2", "d8e8", "a2a1", "e8d8", "a1a2"});
    EXPECT_EQ(pawn.repetitionPeak, 2);
    EXPECT_EQ(pawn.state, Normal);
}

TEST(MakeMove, FiftyMoveRule) {
    Board quiet;
    load(quiet, "4k3/8/8/8/8/8/8/R3K3 w - - 99 1");
    play(quiet, "a1a2");
    EXPECT_EQ(quiet.state, DrawFiftyMoves);
    EXPECT_EQ(quiet.sideToMove, White);
    quiet.unmakeMove();
    EXPECT_EQ(quiet.state, Normal);
    EXPECT_EQ(quiet.halfmoveClock, 99);

    // The hundredth half-move gives check: play goes on, the next one ends it.
    Board check;
    load(check, "4k3/8/8/8/8/8/8/R3K3 w - - 99 1");
    play(check, "a1a8");
    EXPECT_EQ(check.state, Check);
    EXPECT_EQ(check.sideToMove, Black);
    play(check, "e8e7");
    EXPECT_EQ(check.state, DrawFiftyMoves);

    // A capture resets the clock.
    Board capture;
    load(capture, "4k3/8/8/8/8/8/p7/R3K3 w - - 99 1");
    play(capture, "a1a2");
    EXPECT_EQ(capture.state, Normal);
    EXPECT_EQ(capture.halfmoveClock, 0);
}

TEST(MakeMove, DrawByMaterialOnlyForBareKingsAndALoneMinor) {
    // The knight takes the last Black piece: a lone knight cannot mate.
    Board board;
    load(board, "4k3/8/8/8/8/1N6/3b4/4K3 w - - 0 1");
    EXPECT_EQ(board.state, Check);
    play(board, "b3d2");
    EXPECT_EQ(board.state, DrawMaterial);

    const struct {
        const char* fen;
        bool draw;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},     {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", true},    {"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", false},   // bishops on opposite shades
        {"4k1b1/8/8/8/8/8/8/4KB2 w - - 0 1", false},  // on the same shade
        {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", false},  {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        Board b;
        load(b, c.fen);
        EXPECT_EQ(b.state == DrawMaterial, c.draw) << c.fen;
    }
    // Without a draw the flags still say neither side can mate.
    Board bishops;
    load(bishops, "4kb2/8/8/8/8/8/8/4KB2 w - - 0 1");
    EXPECT_EQ(bishops.hasMatingMaterial[White], 0);
    EXPECT_EQ(bishops.hasMatingMaterial[Black], 0);
    Board pair;
    load(pair, "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1");
    EXPECT_EQ(pair.hasMatingMaterial[White], 1);

    // Perft counts ignore the rules.
    Board counting;
    counting.ruleDrawsDisabled = true;
    load(counting, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(counting.state, Normal);
}

TEST(MakeMove, LateGameFlagAfterACaptureAndItsUndo) {
    // Black keeps a rook and two knights once its queen is taken.
    Board capture;
    load(capture, "r3k3/1n6/2n5/8/8/8/8/qR2K3 w - - 0 1");
    ASSERT_EQ(capture.lateGame[White], 0);
    play(capture, "b1a1");
    EXPECT_EQ(capture.lateGame[White], 1);
    playAll(capture, {"e8e7", "a1a2"});
    EXPECT_EQ(capture.lateGame[White], 1);
    capture.unmakeMove();
    capture.unmakeMove();
    EXPECT_EQ(capture.lateGame[White], 1);
    capture.unmakeMove();
    EXPECT_EQ(capture.lateGame[White], 0);
}

// A copy takes the moves that led to its position into storage of its own:
// its repetition test sees them, and its moves leave the original alone.
TEST(MakeMove, CopyKeepsTheHistoryInItsOwnStorage) {
    Board game;
    load(game, nullptr);
    for (const char* move : {"g1f3", "g8f6", "f3g1"}) play(game, move);
    Board copy = game;
    ASSERT_NE(copy.history, game.history);
    play(copy, "f6g8");
    EXPECT_EQ(copy.repetitionPeak, 2);  // the initial position, again
    EXPECT_EQ(game.historyCount, 3);
    EXPECT_EQ(game.repetitionPeak, 1);

    Board assigned;
    assigned = copy;
    EXPECT_NE(assigned.history, copy.history);
    for (int i = 0; i < 4; ++i) assigned.unmakeMove();
    EXPECT_EQ(fenOf(assigned), InitialFen);
    EXPECT_EQ(copy.historyCount, 4);
}

TEST(MakeMove, HistoryFullRefusesAndRestores) {
    Board board;
    board.ruleDrawsDisabled = true;
    load(board, "4k1n1/8/8/8/8/8/8/4K1N1 w - - 0 1");
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < HistorySize - 1; ++i) play(board, shuffle[i % 4]);
    ASSERT_EQ(board.historyCount, HistorySize - 1);
    const Board before = board;
    const std::string fen = fenOf(board);
    EXPECT_FALSE(board.makeMove(findMove(board, "f6g8")));
    EXPECT_EQ(board.state, Unset);
    board.unmakeMove();
    EXPECT_EQ(board.historyCount, HistorySize - 1);
    EXPECT_EQ(board.hashKey, before.hashKey);
    EXPECT_EQ(board.state, before.state);
    EXPECT_EQ(fenOf(board), fen);
    // The end-of-game test has no room to try a move and leaves the state alone.
    board.updateGameEnd();
    EXPECT_EQ(board.state, before.state);
    board.unmakeMove();
    EXPECT_EQ(board.historyCount, HistorySize - 2);
    play(board, "f3g1");

    // A game that goes on starts its history afresh at the same position.
    const std::string here = fenOf(board);
    ASSERT_TRUE(board.restartHistory());
    EXPECT_EQ(board.historyCount, 0);
    EXPECT_EQ(fenOf(board), here);
    EXPECT_TRUE(board.ruleDrawsDisabled);
    play(board, "f6g8");
}

// A king carrying the unmoved flag off its home square (only an edited board
// can produce one) gets no castling candidates, and a hand-made castling fails.
TEST(MakeMove, CastlingOnlyFromTheHomeSquare) {
    Board board;
    load(board, "4k3/8/8/8/8/8/8/5K1R w - - 0 1");
    board.pieces[White][KingSlot].flags |= UnmovedFlag;
    board.pieces[White][codeIndex(board.squares[squareOf("h1")])].flags |= UnmovedFlag;
    MovesGenerator generator(board);
    for (int i = 0; i < generator.count; ++i)
        EXPECT_NE(std::abs(generator.moves[i].to - generator.moves[i].from), 2);
    Move castle;
    castle.from = int8_t(squareOf("f1"));
    castle.to = int8_t(squareOf("f1") + 2);
    EXPECT_FALSE(board.makeMove(castle));
    board.unmakeMove();
    EXPECT_EQ(fenOf(board), "4k3/8/8/8/8/8/8/5K1R w K - 0 1");
}

TEST(MakeMove, EndOfGameAfterAMove) {
    Board mate;
    load(mate, "4k3/8/4K3/8/8/8/8/R7 w - - 0 1");
    play(mate, "a1a8");
    EXPECT_EQ(mate.state, Check);
    mate.updateGameEnd();
    EXPECT_EQ(mate.state, Checkmate);
    EXPECT_EQ(mate.history[mate.historyCount - 1].stateAfter, Checkmate);
    EXPECT_FALSE(mate.makeMove(findMove(mate, "e8d8")));  // the game is over
    mate.unmakeMove();
    EXPECT_EQ(mate.state, Checkmate);

    Board stalemate;
    load(stalemate, "k7/8/8/8/8/8/1Q6/7K w - - 0 1");
    play(stalemate, "b2b6");
    stalemate.updateGameEnd();
    EXPECT_EQ(stalemate.state, Stalemate);

    Board goesOn;
    load(goesOn, InitialFen);
    play(goesOn, "e2e4");
    goesOn.updateGameEnd();
    EXPECT_EQ(goesOn.state, Normal);
    EXPECT_EQ(fenOf(goesOn), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
}

// White's army decides White's mating material and Black's late-game flag at
// setup; the Black pawn keeps every case clear of the draw rules.
TEST(MakeMove, MatingMaterialAndLateGameByArmy) {
    const struct {
        const char* fen;
        int mating;    // hasMatingMaterial[White]
        int lateGame;  // lateGame[Black]
    } cases[] = {
        {"4k3/p7/8/8/8/8/8/3QK3 w - - 0 1", 1, 1},      // a lone queen
        {"4k3/p7/8/8/8/8/4P3/3QK3 w - - 0 1", 1, 1},    // with a pawn
        {"4k3/p7/8/8/8/8/3Q4/3QK3 w - - 0 1", 1, 1},    // two queens alone
        {"4k3/p7/8/8/8/8/8/1N1QK3 w - - 0 1", 1, 0},    // queen and knight
        {"4k3/p7/8/8/8/8/8/R2QK3 w - - 0 1", 1, 0},     // queen and rook
        {"4k3/p7/8/8/8/8/8/R1B1KB2 w - - 0 1", 1, 0},   // rook and the bishop pair
        {"4k3/p7/8/8/8/8/3B4/R1B1K3 w - - 0 1", 1, 1},  // rook, two dark bishops
        {"4k3/p7/8/8/8/8/8/RN2K1N1 w - - 0 1", 1, 1},   // rook and two knights
        {"4k3/p7/8/8/8/8/8/RNB1K1N1 w - - 0 1", 1, 0},  // rook and three minors
        {"4k3/p7/8/8/8/8/8/RN2K2R w - - 0 1", 1, 1},    // two rooks and a knight
        {"4k3/p7/8/8/8/8/8/RNB1K2R w - - 0 1", 1, 0},   // two rooks and two minors
        {"4k3/p7/8/8/8/8/8/1NB1KBN1 w - - 0 1", 1, 1},  // minors only
        {"4k3/p7/8/8/8/8/8/1N2K1N1 w - - 0 1", 0, 1},   // two knights cannot mate
        {"4k3/p7/8/8/8/8/3B4/2B1K3 w - - 0 1", 0, 1},   // bishops on one shade
        {"4k3/p7/8/8/8/8/8/1NB1K3 w - - 0 1", 1, 1},    // knight and bishop
        {"4k3/p7/8/8/8/8/4P3/4K3 w - - 0 1", 1, 1},     // a pawn
    };
    for (const auto& c : cases) {
        Board board;
        load(board, c.fen);
        EXPECT_EQ(board.hasMatingMaterial[White], c.mating) << c.fen;
        EXPECT_EQ(board.lateGame[Black], c.lateGame) << c.fen;
        EXPECT_EQ(board.lateGame[White], 1) << c.fen;  // Black has a pawn only
    }
}

// The keys predicted for a prefetch are those makeMove reaches, over the
// perft trees: the pawn key always, the hash key unless the move castles,
// loses a castling right or leaves an en-passant pawn.
TEST(MakeMove, PredictedKeysAreTheKeysReached) {
    int checked = 0;
    walkPerftSuite(LightWalk, [&](Board& board, const std::string& fen) {
        for (Move move : pseudoLegalMoves(board)) {
            move.flags = 0;
            const PredictedKeys predicted = predictedKeysAfter(board, move);
            bool rights[4];
            for (int i = 0; i < 4; ++i) rights[i] = board.castlingRightAvailable(i / 2, i % 2);
            const bool castles =
                codeType(board.squares[move.from]) == King && std::abs(move.to - move.from) == 2;
            if (board.makeMove(move)) {
                ASSERT_EQ(predicted.pawn, board.pawnKey) << fen << " " << moveText(move);
                bool rightsKept = true;
                for (int i = 0; i < 4; ++i)
                    rightsKept &= rights[i] == board.castlingRightAvailable(i / 2, i % 2);
                if (!castles && rightsKept && board.enPassantIndex < 0) {
                    ASSERT_EQ(predicted.hash, board.hashKey) << fen << " " << moveText(move);
                    ++checked;
                }
            }
            board.unmakeMove();
        }
    });
    EXPECT_GT(checked, 100000);
}

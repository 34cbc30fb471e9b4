// Seeded random games: every make is checked against values recomputed from
// scratch, every unmake against a copy taken before the move.
#include <algorithm>
#include <cstring>
#include <random>

#include "board/consistency.h"
#include "board/zobrist.h"
#include "board_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

::testing::AssertionResult sameBoard(const Board& a, const Board& b) {
#define SAME(field) \
    if (!(a.field == b.field)) return ::testing::AssertionFailure() << #field " differs";
    SAME(checkers[0]) SAME(checkers[1]) SAME(hasMatingMaterial[0]) SAME(hasMatingMaterial[1]);
    SAME(lateGame[0]) SAME(lateGame[1]) SAME(checkCount) SAME(enPassantIndex) SAME(state) SAME(sideToMove);
    SAME(occupancy[0]) SAME(occupancy[1]) SAME(hashKey) SAME(halfmoveClock) SAME(historyCount);
    SAME(fullmoveNumber) SAME(repetitionPeak);
    for (int c = 0; c < 2; ++c) {
        const SideInfo& x = a.sides[c];
        const SideInfo& y = b.sides[c];
        if (std::memcmp(x.typeCounts, y.typeCounts, sizeof(x.typeCounts)) || x.pieceCount != y.pieceCount ||
            std::memcmp(x.byType, y.byType, sizeof(x.byType)) || x.pawnsByFile != y.pawnsByFile ||
            x.material != y.material || x.placement[0] != y.placement[0] || x.placement[1] != y.placement[1])
            return ::testing::AssertionFailure() << "sides differ";
    }
    if (std::memcmp(a.pieces, b.pieces, sizeof(a.pieces)))
        return ::testing::AssertionFailure() << "pieces differ";
    if (std::memcmp(a.squares, b.squares, sizeof(a.squares)))
        return ::testing::AssertionFailure() << "squares differ";
#undef SAME
    return ::testing::AssertionSuccess();
}

// The key from scratch: pieces, the castling rights lost since setup, the
// recorded en-passant pawn and the side key once per move made. Setup adds no
// en-passant key, yet the first move removes the key of a pawn set by FEN.
uint64_t keyFromScratch(const Board& board, const bool (&rightsAtSetup)[2][2], int movesMade,
                        uint64_t setupEnPassantKey) {
    uint64_t key = movesMade > 0 ? setupEnPassantKey : 0;
    for (int c = 0; c < 2; ++c)
        for (const PieceEntry& e : board.pieces[c])
            if (e.type) key ^= pieceKey(e.square, c, e.type);
    for (int c = 0; c < 2; ++c)
        for (int side = 0; side < 2; ++side)
            if (rightsAtSetup[c][side] && !board.castlingRightAvailable(c, side)) key ^= castleKey(c, side);
    if (board.enPassantIndex >= 0) {
        const int c = opposite(board.sideToMove);
        key ^= enPassantKey(board.pieces[c][board.enPassantIndex].square, c);
    }
    if (movesMade & 1) key ^= Zobrist.sideKey;
    return key;
}

uint16_t pack(const Move& m) { return uint16_t(m.from | (m.to << 6) | (m.promotion << 12)); }

}  // namespace

// Seeded random games from the given starts, under Fischer random rules when
// chess960 is set, until moveTarget random moves have been played.
static void playRandomGames(const std::vector<const char*>& starts, bool chess960, int moveTarget,
                            unsigned seed) {
    std::mt19937 random(seed);
    int randomMoves = 0;
    // Assigned, not constructed, at each use: assignment copies the history
    // entries in use and allocates nothing, where a new copy allocates a
    // whole history.
    Board before;
    Board copy;
    for (int game = 0; randomMoves < moveTarget; ++game) {
        Board board;
        board.chess960 = chess960;
        load(board, starts[game % starts.size()]);
        Board& b = board;
        b.ruleDrawsDisabled = game % 3 == 0;  // also play past draws
        bool rights[2][2];
        for (int c = 0; c < 2; ++c)
            for (int side = 0; side < 2; ++side) rights[c][side] = b.castlingRightAvailable(c, side);
        const int setupHistory = b.historyCount;
        uint64_t setupEnPassantKey = 0;
        if (b.enPassantIndex >= 0) {
            const int c = opposite(b.sideToMove);
            setupEnPassantKey = enPassantKey(b.pieces[c][b.enPassantIndex].square, c);
        }

        for (int ply = 0; ply < 300 && !isGameOver(b.state); ++ply) {
            MovesGenerator generator(b);
            ASSERT_GT(generator.count, 0);

            // Packed moves decode to exactly the generated pseudo-legal moves.
            for (int i = 0; i < generator.count; ++i) {
                const Move& m = generator.moves[i];
                // Castling candidates are listed even onto an occupied square.
                const bool castling =
                    !b.chess960 && m.from == b.kingSquare(b.sideToMove) && std::abs(m.to - m.from) == 2;
                if (castling && !isEmptyCode(b.squares[m.to])) continue;
                ASSERT_TRUE(b.isPseudoLegal(m))
                    << fenOf(board) << " move " << int(m.from) << "-" << int(m.to);
                Move decoded;
                ASSERT_EQ(b.decodePackedMove(decoded, pack(m)).identity(), m.identity());
            }
            for (int i = 0; i < 8; ++i) {
                Move decoded;
                b.decodePackedMove(decoded, uint16_t(random() & 0x7FFF));
                if (decoded.to < 0) continue;
                bool listed = false;
                for (int j = 0; j < generator.count; ++j) listed |= generator.moves[j].sameAs(decoded);
                ASSERT_TRUE(listed) << fenOf(board) << " decoded " << int(decoded.from) << "-"
                                    << int(decoded.to) << " cap " << int(decoded.captured) << " promo "
                                    << int(decoded.promotion);
            }

            // Make, check against values from scratch, unmake, compare with the copy.
            before = b;
            auto tryMove = [&](const Move& m) {
                const bool accepted = b.makeMove(m);
                const UndoInfo& u = b.history[b.historyCount - 1];
                const int mover = before.sideToMove;
                if (u.piecesMoved || u.castled) {
                    EXPECT_TRUE(isBoardConsistent(b));
                    // Legal exactly when the mover's king is not attacked afterwards.
                    EXPECT_EQ(accepted, !b.isAttacked(opposite(mover), b.kingSquare(mover)));
                }
                if (accepted) {
                    EXPECT_EQ(b.hashKey,
                              keyFromScratch(b, rights, b.historyCount - setupHistory, setupEnPassantKey));
                    if (u.sideSwitched) {
                        copy = b;
                        copy.countCheckers(mover, copy.kingSquare(copy.sideToMove));
                        EXPECT_EQ(copy.checkCount, b.checkCount);
                        for (int k = 0; k < b.checkCount; ++k)
                            EXPECT_TRUE(copy.checkers[0] == b.checkers[k] ||
                                        copy.checkers[1] == b.checkers[k]);
                        EXPECT_EQ(b.state == Check, b.checkCount > 0);
                        if (!b.ruleDrawsDisabled) {
                            for (int c = 0; c < 2; ++c)
                                EXPECT_EQ(b.hasMatingMaterial[c], hasMatingMaterialFor(b.sides[c]) ? 1 : 0);
                        }
                    }
                }
                b.unmakeMove();
                EXPECT_TRUE(sameBoard(b, before))
                    << fenOf(board) << " move " << int(m.from) << "-" << int(m.to);
                return accepted;
            };
            if (ply % 8 == 0) {
                for (int i = 0; i < generator.count; ++i) tryMove(generator.moves[i]);
                // A null move round trip changes nothing.
                if (b.checkCount == 0) {
                    UndoInfo undo;
                    b.makeNullMove(undo);
                    b.unmakeNullMove(undo);
                    ASSERT_TRUE(sameBoard(b, before));
                }
            }
            if (::testing::Test::HasFailure()) return;

            // Play a random legal move.
            std::vector<int> order(generator.count);
            for (int i = 0; i < generator.count; ++i) order[i] = i;
            std::shuffle(order.begin(), order.end(), random);
            int chosen = -1;
            for (int i : order)
                if (tryMove(generator.moves[i])) {
                    chosen = i;
                    break;
                }
            if (chosen < 0) break;
            ASSERT_TRUE(b.makeMove(generator.moves[chosen]));
            ++randomMoves;
            b.updateGameEnd();
        }
    }
    EXPECT_GE(randomMoves, moveTarget);
}

TEST(Invariants, RandomGamesKeepEveryFormConsistent) {
    const std::vector<const char*> starts = {
        InitialFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
        "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1",
    };
    playRandomGames(starts, false, 100000, 20261222);
}

// Fischer random starts, and positions where the castling rooks stand beside
// the king, on its destination, or the king already on its castled square.
TEST(Invariants, RandomFischerRandomGamesKeepEveryFormConsistent) {
    const std::vector<const char*> starts = {
        "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
        "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1",
        "nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBKQBRN w GBgb - 0 1",
        "1r1k1r2/pppppppp/8/8/8/8/PPPPPPPP/1R1K1R2 w FBfb - 0 1",
        "2r3kr/8/8/8/8/8/8/2R3KR w HChc - 0 1",
        "3rk1r1/8/8/8/8/8/8/3RK1R1 w GDgd - 0 1",
        "rk4r1/pp4pp/8/8/8/8/PP4PP/RK4R1 w GAga - 0 1",
        "1rkr4/8/8/8/8/8/6b1/1R2K1R1 w GBdb - 0 1",
    };
    playRandomGames(starts, true, 12000, 960);
}

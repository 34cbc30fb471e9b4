/*
 * Compares the shared, precomputed board tables and the Zobrist keys with values worked out by
 * hand for a few telling squares, mainly at edges and corners where lists are cut short. Two bit
 * numberings occur and must not be mixed: sets from squaresOf number the board rank by rank, while
 * the pawn masks use file * 8 + rank.
 */
#include <algorithm>

#include "board/board_tables.h"
#include "board/zobrist.h"
#include "board_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// Builds a set in the rank-by-rank numbering; a name given twice sets the same bit again, and no
// names give 0.
uint64_t squaresOf(std::initializer_list<const char*> names) {
    uint64_t set = 0;
    for (const char* name : names) set |= squareBit(squareOf(name));
    return set;
}

}  // namespace

TEST(Tables, LinesStepsAndDistances) {
    const BoardTables& t = sharedBoardTables();
    // A step packs two signed bytes, the rank in the high one and the file in the low one. From a1
    // to h8 both are 1; from e4 to e1 the rank byte is -1 and the file byte 0, hence 0xFF00.
    // Squares on no common line give 0, and so does a square with itself.
    EXPECT_EQ(t.steps().at(squareOf("a1"), squareOf("h8")), 0x0101);
    // The cast is needed because the table gives a signed value: 0xFFFF as a plain int would be
    // 65535, not -1.
    EXPECT_EQ(t.steps().at(squareOf("h8"), squareOf("a1")), int16_t(0xFFFF));
    EXPECT_EQ(t.steps().at(squareOf("e4"), squareOf("e1")), int16_t(0xFF00));
    EXPECT_EQ(t.steps().at(squareOf("a1"), squareOf("b3")), 0);
    EXPECT_EQ(t.steps().at(squareOf("e4"), squareOf("e4")), 0);

    EXPECT_EQ(t.lines().between[squareOf("a1")][squareOf("h8")],
              squaresOf({"b2", "c3", "d4", "e5", "f6", "g7"}));
    // Neighbouring squares and squares on no common line both give an empty set, so an empty set
    // does not tell whether two squares are aligned; the step does.
    EXPECT_EQ(t.lines().between[squareOf("a1")][squareOf("b2")], 0u);
    EXPECT_EQ(t.lines().between[squareOf("a1")][squareOf("b3")], 0u);
    // Holds the whole ray from a1 through c3 to the edge, with b2 and c3 themselves, and not just
    // the squares past c3.
    EXPECT_EQ(t.lines().beyond[squareOf("a1")][squareOf("c3")],
              squaresOf({"b2", "c3", "d4", "e5", "f6", "g7", "h8"}));
    EXPECT_EQ(t.lines().beyond[squareOf("a1")][squareOf("b3")], 0u);

    // Distance in king steps, the larger of the file and rank differences: from e4 to f6 they are
    // 1 and 2, which gives 2.
    EXPECT_EQ(t.distances().at(squareOf("a1"), squareOf("h8")), 7);
    EXPECT_EQ(t.distances().at(squareOf("e4"), squareOf("f6")), 2);
}

TEST(Tables, TargetListsAndRays) {
    const AttackTables& a = sharedBoardTables().attacks();
    auto list = [](const int8_t* targets, int n) { return std::vector<int>(targets, targets + n); };
    const int s = -1;
    // Pawn entries have fixed places: capture toward the a-file, capture toward the h-file, single
    // step, double step. A place that does not apply holds -1, as the first does for a2 and the
    // fourth for e3, so a reader must not stop at the first -1.
    EXPECT_EQ(list(a.pawnTargets[White][squareOf("a2")], 6),
              (std::vector<int>{s, squareOf("b3"), squareOf("a3"), squareOf("a4"), s, s}));
    EXPECT_EQ(list(a.pawnTargets[Black][squareOf("h7")], 6),
              (std::vector<int>{squareOf("g6"), s, squareOf("h6"), squareOf("h5"), s, s}));
    EXPECT_EQ(list(a.pawnTargets[White][squareOf("e3")], 6),
              (std::vector<int>{squareOf("d4"), squareOf("f4"), squareOf("e4"), s, s, s}));
    // Knight and king lists are packed instead, and the first -1 ends them.
    EXPECT_EQ(list(a.knightTargets[squareOf("a1")], 3),
              (std::vector<int>{squareOf("b3"), squareOf("c2"), s}));
    EXPECT_EQ(list(a.kingTargets[squareOf("a1")], 4),
              (std::vector<int>{squareOf("a2"), squareOf("b2"), squareOf("b1"), s}));
    // The high byte is the step and the low byte the number of squares: 9 is one rank and one file
    // up, and 7 squares lead from a1 to h8. The 0 after it ends the list, as a corner has a single
    // diagonal.
    EXPECT_EQ(a.rayLists[0][squareOf("a1")][0], (9 << 8) | 7);
    EXPECT_EQ(a.rayLists[0][squareOf("a1")][1], 0);
    // a negative delta: the rook on h1 walking toward a1 first
    EXPECT_EQ(a.rayLists[1][squareOf("h1")][0], int16_t((0xFF << 8) | 7));

    // A pawn of the other colour attacks from exactly the squares in pawnAttacks.
    EXPECT_EQ(a.pawnAttacks[White][squareOf("e4")], squaresOf({"d5", "f5"}));
    // The same squares d5 and f5 in the other numbering: file 3 or 5 times 8, plus rank index 4.
    EXPECT_EQ(a.pawnAttacksByFile[White][squareOf("e4")], squareBit(3 * 8 + 4) | squareBit(5 * 8 + 4));
    EXPECT_EQ(a.queenRays[squareOf("d4")], a.bishopRays[squareOf("d4")] | a.rookRays[squareOf("d4")]);
    // On an empty board d4 has 13 bishop squares and 14 rook squares, with none in common.
    EXPECT_EQ(__builtin_popcountll(a.queenRays[squareOf("d4")]), 27);
    EXPECT_EQ(a.diagonalNeighbours[squareOf("a1")], squaresOf({"b2"}));
    EXPECT_EQ(a.orthogonalNeighbours[squareOf("e4")], squaresOf({"d4", "e5", "f4", "e3"}));
    // The rank one step before promotion: squares 48 to 55 for White and 8 to 15 for Black.
    EXPECT_EQ(a.promotionApproach[White], uint64_t(0xFF) << 48);
    EXPECT_EQ(a.promotionApproach[Black], uint64_t(0xFF) << 8);
}

TEST(Tables, DirectionIndexByPieceCode) {
    const DirectionIndex& d = sharedBoardTables().directions();
    auto dir = [&](int type, int colour, const char* from, const char* to) {
        return d.at(pieceCode(type, colour), squareOf(from), squareOf(to));
    };
    // Castling has direction indices of its own, 9 toward the h-file and 8 toward the a-file,
    // apart from the single king steps.
    EXPECT_EQ(dir(King, White, "e1", "g1"), 9);
    EXPECT_EQ(dir(King, White, "e1", "c1"), 8);
    EXPECT_EQ(dir(King, White, "e1", "e2"), 2);
    EXPECT_EQ(dir(Pawn, White, "e2", "e4"), 3);
    // The double step is indexed from e5 too, so the table goes by geometry alone. An index other
    // than -1 does not make a move legal.
    EXPECT_EQ(dir(Pawn, White, "e5", "e7"), 3);
    EXPECT_EQ(dir(Pawn, White, "e5", "e4"), -1);
    // The two captures keep the order of the pawn target lists for Black as well: the lower file
    // first.
    EXPECT_EQ(dir(Pawn, Black, "d5", "c4"), 0);
    EXPECT_EQ(dir(Pawn, Black, "d5", "e4"), 1);
    EXPECT_EQ(dir(Knight, Black, "b1", "a3"), 1);
    EXPECT_EQ(dir(Bishop, White, "c1", "h6"), 2);
    EXPECT_EQ(dir(Bishop, White, "c1", "c2"), -1);
    EXPECT_EQ(dir(Rook, Black, "a8", "a1"), 3);
    EXPECT_EQ(dir(Queen, White, "d1", "a4"), 1);
    EXPECT_EQ(dir(Queen, White, "d1", "d1"), -1);
    EXPECT_EQ(d.at(0, squareOf("a1"), squareOf("a2")), -1);
    EXPECT_EQ(d.at(15, squareOf("a1"), squareOf("a2")), -1);
}

TEST(Tables, PawnMasks) {
    const PawnMasks& m = sharedBoardTables().pawnMasks();
    auto fm = [](const char* name) { return squareBit(fileMajor[squareOf(name)]); };
    // The squares from which an own pawn protects this one, behind it on the files beside it. An
    // edge file leaves one, the first rank none for White.
    EXPECT_EQ(m.supportSquares[White][squareOf("e4")], fm("d3") | fm("f3"));
    EXPECT_EQ(m.supportSquares[Black][squareOf("a5")], fm("b6"));
    EXPECT_EQ(m.supportSquares[White][squareOf("e1")], 0u);
    // The span ends at the seventh rank for White and the second for Black, since no pawn stands
    // beyond.
    EXPECT_EQ(m.frontSpan[White][squareOf("e5")], fm("e6") | fm("e7"));
    EXPECT_EQ(m.frontSpan[Black][squareOf("e4")], fm("e3") | fm("e2"));
    EXPECT_EQ(m.passedSpan[White][squareOf("a5")], fm("a6") | fm("a7") | fm("b6") | fm("b7"));
    // The board-numbered form also takes in the last rank, unlike passedSpan just above, so the
    // two are not plain translations of each other.
    EXPECT_EQ(m.passedSpanBoard[White][squareOf("a6")], squaresOf({"a7", "a8", "b7", "b8"}));
    EXPECT_EQ(m.neighbourSquares[squareOf("a1")], fm("b1") | fm("b2"));
    EXPECT_EQ(m.adjacentFiles[0], uint64_t(0xFF) << 8);
    EXPECT_EQ(m.fileParity[0][squareOf("b1")], 1);
    EXPECT_EQ(m.fileParity[1][squareOf("b1")], 0);
}

TEST(Tables, SquareMapsAndKeys) {
    EXPECT_EQ(squareMirror[squareOf("a1")], squareOf("a8"));
    EXPECT_EQ(squareMirror[squareOf("e2")], squareOf("e7"));
    // c2 has file 2 and rank index 1, which gives 17 here and 10 in the rank-by-rank numbering.
    EXPECT_EQ(fileMajor[squareOf("c2")], 2 * 8 + 1);
    EXPECT_EQ(squareShade[squareOf("a1")], 0);
    EXPECT_EQ(squareShade[squareOf("h1")], 1);
    // The index is (square * 2 + colour) * 8 + type; with b1 as 1, Black as 0 and the knight as 2
    // that is key 18.
    EXPECT_EQ(pieceKey(squareOf("b1"), Black, Knight), Zobrist.pieceKeys[(1 * 2 + 0) * 8 + 2]);
    // Every key is distinct and non-zero.
    std::vector<uint64_t> keys(std::begin(Zobrist.pieceKeys), std::end(Zobrist.pieceKeys));
    // The keys of the three kinds go into one list, because a key shared between two kinds would
    // confuse positions just as one shared within a kind would. After sorting, equal keys are
    // neighbours and a zero would come first.
    keys.insert(keys.end(), std::begin(Zobrist.castleKeys), std::end(Zobrist.castleKeys));
    keys.push_back(Zobrist.sideKey);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_NE(keys.front(), 0u);
}

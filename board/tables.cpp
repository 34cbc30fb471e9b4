/*
 * Fills the move-geometry tables by brute force over squares, square pairs and the step lists
 * below. buildLineTables reads a StepTable, so buildStepTable has to fill that one first; the
 * other builders need no table but their own. The order of the step lists ties buildAttackTables,
 * which lays out targets and rays by it, to buildDirectionIndex, which stores positions in it.
 * Masks come in two bit orders, rank * 8 + file and file * 8 + rank, which must not be mixed.
 */
#include "board/tables.h"

#include <cstdlib>
#include <cstring>

#include "board/types.h"

namespace morvane {

namespace {

struct Step {
    int file;
    int rank;
};

// A step's position in its list becomes its direction number in DirectionIndex and sets the order
// of the target lists, so reordering changes both.
constexpr Step KnightSteps[8] = {{-2, 1}, {-1, 2}, {1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}};
constexpr Step BishopSteps[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
constexpr Step RookSteps[4] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
constexpr Step QueenSteps[8] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}};
// Captures come first because just entries 0 and 1 feed the attack masks, and the double step last
// so that a shorter loop drops it. buildDirectionIndex repeats these positions as literals.
constexpr Step PawnSteps[4] = {{-1, 1}, {1, 1}, {0, 1}, {0, 2}};  // White; Black negates the rank

// Test coordinates with this before calling makeSquare: file 8 on rank 0 would otherwise come out
// as square 8, which is a2.
constexpr bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
constexpr int sign(int v) { return (v > 0) - (v < 0); }
constexpr uint64_t bit(int square) { return uint64_t(1) << square; }
constexpr uint64_t fileMajorBit(int file, int rank) { return uint64_t(1) << (file * 8 + rank); }

constexpr int initialPawnRank(int colour) { return colour == White ? 1 : 6; }

// Direction number of the step (df, dr) among the given steps, or -1.
template <int N>
int stepNumber(const Step (&steps)[N], int df, int dr) {
    for (int i = 0; i < N; ++i)
        if (steps[i].file == df && steps[i].rank == dr) return i;
    return -1;
}

}  // namespace

const uint8_t squareMirror[64] = {
    56, 57, 58, 59, 60, 61, 62, 63, 48, 49, 50, 51, 52, 53, 54, 55, 40, 41, 42, 43, 44, 45,
    46, 47, 32, 33, 34, 35, 36, 37, 38, 39, 24, 25, 26, 27, 28, 29, 30, 31, 16, 17, 18, 19,
    20, 21, 22, 23, 8,  9,  10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7,
};

const uint8_t fileMajor[64] = {
    0,  8,  16, 24, 32, 40, 48, 56, 1,  9,  17, 25, 33, 41, 49, 57, 2,  10, 18, 26, 34, 42,
    50, 58, 3,  11, 19, 27, 35, 43, 51, 59, 4,  12, 20, 28, 36, 44, 52, 60, 5,  13, 21, 29,
    37, 45, 53, 61, 6,  14, 22, 30, 38, 46, 54, 62, 7,  15, 23, 31, 39, 47, 55, 63,
};

// a1 dark; light when file + rank is odd.
const uint8_t squareShade[64] = {
    0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0,
    0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0,
};

void buildStepTable(StepTable& table) {
    for (int origin = 0; origin < 64; ++origin) {
        for (int target = 0; target < 64; ++target) {
            int df = fileOf(target) - fileOf(origin);
            int dr = rankOf(target) - rankOf(origin);
            int16_t entry = 0;
            // Pairs off a common line keep 0, and origin == target packs to 0 as well. The uint8_t
            // casts stop a negative file step from spilling into the rank byte: file -1, rank +1
            // packs as 0x01FF.
            if (!(df != 0 && dr != 0 && std::abs(df) != std::abs(dr)))
                entry = int16_t((uint8_t(int8_t(sign(dr))) << 8) | uint8_t(int8_t(sign(df))));
            table.step[origin | (target << 6)] = entry;
        }
    }
}

void buildLineTables(LineTables& table, const StepTable& steps) {
    std::memset(&table, 0, sizeof(table));
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            int16_t step = steps.at(a, b);
            // Unaligned and identical pairs keep their empty masks; a walk with a zero step would
            // never leave the board.
            if (step == 0) continue;
            int df = int8_t(step & 0xFF);
            int dr = int8_t(step >> 8);
            int file = fileOf(a) + df, rank = rankOf(a) + dr;
            while (onBoard(file, rank) && makeSquare(file, rank) != b) {
                table.between[a][b] |= bit(makeSquare(file, rank));
                file += df;
                rank += dr;
            }
            // Restarts beside a, because this ray runs through b to the edge: a1 to d1 gives b1 to
            // h1, where between holds just b1 and c1.
            file = fileOf(a) + df;
            rank = rankOf(a) + dr;
            while (onBoard(file, rank)) {
                table.beyond[a][b] |= bit(makeSquare(file, rank));
                file += df;
                rank += dr;
            }
        }
    }
}

void buildDistanceTable(DistanceTable& table) {
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            // A king changes file and rank at once, so the larger difference counts: a1 to h3 is
            // 7.
            int df = std::abs(fileOf(a) - fileOf(b)), dr = std::abs(rankOf(a) - rankOf(b));
            table.distance[a | (b << 6)] = df > dr ? df : dr;
        }
}

void buildAttackTables(AttackTables& table) {
    std::memset(&table, 0, sizeof(table));
    // Runs after the zeroing, since 0 is a1 and can't mark an unused slot. rayLists keeps its
    // zeros, which no stored ray equals because its count is at least 1.
    std::memset(table.pawnTargets, -1, sizeof(table.pawnTargets));
    std::memset(table.knightTargets, -1, sizeof(table.knightTargets));
    std::memset(table.kingTargets, -1, sizeof(table.kingTargets));

    for (int s = 0; s < 64; ++s) {
        const int file = fileOf(s), rank = rankOf(s);

        for (int colour = Black; colour <= White; ++colour) {
            const int forward = colour == White ? 1 : -1;
            const int length = rank == initialPawnRank(colour) ? 4 : 3;
            for (int i = 0; i < length; ++i) {
                int f = file + PawnSteps[i].file, r = rank + PawnSteps[i].rank * forward;
                // A skipped step leaves -1 in its own slot, so a pawn list may have gaps: White on
                // a2 gets -1, 17, 16, 24.
                if (!onBoard(f, r)) continue;
                table.pawnTargets[colour][s][i] = int8_t(makeSquare(f, r));
                if (i < 2) {
                    table.pawnAttacks[colour][s] |= bit(makeSquare(f, r));
                    table.pawnAttacksByFile[colour][s] |= bit(fileMajor[makeSquare(f, r)]);
                }
            }
        }

        // Unlike the pawn slots, knight and king targets are packed from the front, so the first
        // -1 ends the list.
        int n = 0;
        for (const Step& step : KnightSteps) {
            int f = file + step.file, r = rank + step.rank;
            if (!onBoard(f, r)) continue;
            table.knightTargets[s][n++] = int8_t(makeSquare(f, r));
            table.knightAttacks[s] |= bit(makeSquare(f, r));
        }
        n = 0;
        for (const Step& step : QueenSteps) {
            int f = file + step.file, r = rank + step.rank;
            if (!onBoard(f, r)) continue;
            table.kingTargets[s][n++] = int8_t(makeSquare(f, r));
            table.kingAttacks[s] |= bit(makeSquare(f, r));
        }

        // Follows each step to the edge as if the board were empty; blockers play no part.
        auto walkRays = [&](const Step* steps, int count, int list, uint64_t& rays, uint64_t* neighbours) {
            int entries = 0;
            for (int i = 0; i < count; ++i) {
                int squares = 0;
                int f = file + steps[i].file, r = rank + steps[i].rank;
                while (onBoard(f, r)) {
                    rays |= bit(makeSquare(f, r));
                    ++squares;
                    f += steps[i].file;
                    r += steps[i].rank;
                }
                // Empty rays are dropped to keep the list packed, so near an edge an entry's
                // position may differ from the step's direction number.
                if (squares == 0) continue;
                int delta = steps[i].rank * 8 + steps[i].file;
                // From a1 the rook list is 0x0807 then 0x0107: deltas 8 and 1, seven squares each.
                table.rayLists[list][s][entries++] = int16_t((uint8_t(int8_t(delta)) << 8) | squares);
                if (neighbours) *neighbours |= bit(makeSquare(file + steps[i].file, rank + steps[i].rank));
            }
        };
        walkRays(BishopSteps, 4, 0, table.bishopRays[s], &table.diagonalNeighbours[s]);
        walkRays(RookSteps, 4, 1, table.rookRays[s], &table.orthogonalNeighbours[s]);
        walkRays(QueenSteps, 8, 2, table.queenRays[s], nullptr);
    }

    for (int file = 0; file < 8; ++file) {
        table.promotionApproach[Black] |= bit(makeSquare(file, 1));
        table.promotionApproach[White] |= bit(makeSquare(file, 6));
        table.promotionApproachByFile[Black] |= bit(fileMajor[makeSquare(file, 1)]);
        table.promotionApproachByFile[White] |= bit(fileMajor[makeSquare(file, 6)]);
    }
}

// Goes by the offset between the squares alone, so a number tells which step a move follows, not
// that the move is legal or unblocked.
void buildDirectionIndex(DirectionIndex& table) {
    std::memset(table.direction, -1, sizeof(table.direction));
    for (int to = 0; to < 64; ++to) {
        for (int from = 0; from < 64; ++from) {
            const int df = fileOf(to) - fileOf(from), dr = rankOf(to) - rankOf(from);
            const bool diagonal = df != 0 && std::abs(df) == std::abs(dr);
            const bool straight = (df == 0) != (dr == 0);
            for (int colour = Black; colour <= White; ++colour) {
                auto set = [&](int type, int value) {
                    table.direction[(pieceCode(type, colour) << 12) | (to << 6) | from] = int8_t(value);
                };
                const int forward = colour == White ? 1 : -1;
                if (dr == forward && df == -1) set(Pawn, 0);
                if (dr == forward && df == 1) set(Pawn, 1);
                if (dr == forward && df == 0) set(Pawn, 2);
                if (dr == 2 * forward && df == 0) set(Pawn, 3);

                int knight = stepNumber(KnightSteps, df, dr);
                if (knight >= 0) set(Knight, knight);

                // sign reduces a slide to its unit step: a1 to d4 is (3, 3), hence (1, 1), number
                // 2 for a bishop and 3 for a queen.
                if (diagonal) set(Bishop, stepNumber(BishopSteps, sign(df), sign(dr)));
                if (straight) set(Rook, stepNumber(RookSteps, sign(df), sign(dr)));
                if (diagonal || straight) set(Queen, stepNumber(QueenSteps, sign(df), sign(dr)));

                if (std::abs(df) <= 1 && std::abs(dr) <= 1 && (df | dr) != 0)
                    set(King, stepNumber(QueenSteps, df, dr));
                // Two-file king moves take the numbers after the eight queen steps, 8 toward the
                // a-file and 9 toward the h-file.
                if (dr == 0 && df == -2) set(King, 8);
                if (dr == 0 && df == 2) set(King, 9);
            }
        }
    }
}

void buildPawnMasks(PawnMasks& table) {
    std::memset(&table, 0, sizeof(table));
    for (int s = 0; s < 64; ++s) {
        const int file = fileOf(s), rank = rankOf(s);
        for (int colour = Black; colour <= White; ++colour) {
            const int forward = colour == White ? 1 : -1;
            const int lastBeforePromotion = colour == White ? 6 : 1;
            const int promotionRank = colour == White ? 7 : 0;
            // These are the squares from which a pawn of this colour protects s: for White on e4,
            // d3 and f3.
            if (rank >= 1 && rank <= 6) {
                for (int f = file - 1; f <= file + 1; f += 2)
                    if (onBoard(f, rank - forward))
                        table.supportSquares[colour][s] |= fileMajorBit(f, rank - forward);
            }
            for (int r = rank + forward; r >= 0 && r < 8; r += forward) {
                for (int f = file - 1; f <= file + 1; ++f) {
                    if (!onBoard(f, r)) continue;
                    // Stops a rank before promotion, while passedSpanBoard below includes the
                    // promotion rank: for White on e6 this gives d7, e7 and f7, and the board mask
                    // adds d8, e8 and f8.
                    if ((forward > 0 && r <= lastBeforePromotion) ||
                        (forward < 0 && r >= lastBeforePromotion)) {
                        table.passedSpan[colour][s] |= fileMajorBit(f, r);
                        if (f == file) table.frontSpan[colour][s] |= fileMajorBit(f, r);
                    }
                    if ((forward > 0 && r <= promotionRank) || (forward < 0 && r >= promotionRank))
                        table.passedSpanBoard[colour][s] |= bit(makeSquare(f, r));
                }
            }
            // The first index is not the loop's colour; both passes write the same two values, the
            // file's parity and its complement.
            table.fileParity[0][s] = uint8_t(file & 1);
            table.fileParity[1][s] = uint8_t(1 - (file & 1));
        }
        for (int f = file - 1; f <= file + 1; f += 2)
            for (int r = rank - 1; r <= rank + 1; ++r)
                if (onBoard(f, r)) table.neighbourSquares[s] |= fileMajorBit(f, r);
    }
    for (int file = 0; file < 8; ++file) {
        // A file is one byte in this bit order, so file 3 sets bytes 2 and 4. The tests prevent
        // shifts by -8 and 64 at the edge files.
        if (file > 0) table.adjacentFiles[file] |= uint64_t(0xFF) << ((file - 1) * 8);
        if (file < 7) table.adjacentFiles[file] |= uint64_t(0xFF) << ((file + 1) * 8);
    }
}

}  // namespace morvane

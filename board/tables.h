// The six precomputed geometry tables shared by every Board, their builders,
// and the fixed square maps.
#pragma once

#include <cstdint>

namespace morvane {

// Unit step from origin toward target, indexed origin | (target << 6):
// low byte file step, high byte rank step (signed bytes); 0 off-line.
struct StepTable {
    int16_t step[4096];
    int16_t at(int from, int to) const { return step[from | (to << 6)]; }
};

struct LineTables {
    uint64_t between[64][64];  // strictly between a and b on a common line
    uint64_t beyond[64][64];   // from a toward b to the edge, b included
};

// King distance, indexed a | (b << 6).
struct DistanceTable {
    int32_t distance[4096];
    int at(int a, int b) const { return distance[a | (b << 6)]; }
};

struct AttackTables {
    int8_t pawnTargets[2][64][6];
    int8_t knightTargets[64][10];
    int8_t kingTargets[64][10];
    int16_t rayLists[3][64][10];  // [0] bishop [1] rook [2] queen; (delta << 8) | count
    uint64_t pawnAttacksByFile[2][64];
    uint64_t pawnAttacks[2][64];
    uint64_t knightAttacks[64];
    uint64_t bishopRays[64];
    uint64_t rookRays[64];
    uint64_t queenRays[64];
    uint64_t kingAttacks[64];
    uint64_t promotionApproachByFile[2];
    uint64_t promotionApproach[2];
    uint64_t diagonalNeighbours[64];
    uint64_t orthogonalNeighbours[64];
};

// Direction number of a move by piece code, indexed
// (pieceCode << 12) | (to << 6) | from; -1 when the piece cannot move so.
// Held in bytes: every value fits, and the table stays in cache.
struct DirectionIndex {
    int8_t direction[65536];
    int at(int code, int from, int to) const { return direction[(code << 12) | (to << 6) | from]; }
};

struct PawnMasks {
    uint64_t supportSquares[2][64];  // file-major
    uint64_t passedSpan[2][64];      // file-major
    uint64_t frontSpan[2][64];       // file-major
    uint64_t neighbourSquares[64];   // file-major
    uint64_t adjacentFiles[8];       // file-major
    uint64_t passedSpanBoard[2][64];
    uint8_t fileParity[2][64];
};

void buildStepTable(StepTable& table);
void buildLineTables(LineTables& table, const StepTable& steps);
void buildDistanceTable(DistanceTable& table);
void buildAttackTables(AttackTables& table);
void buildDirectionIndex(DirectionIndex& table);
void buildPawnMasks(PawnMasks& table);

// Square maps in static data.
extern const uint8_t squareMirror[64];  // rank mirrored
extern const uint8_t fileMajor[64];     // file * 8 + rank
extern const uint8_t squareShade[64];   // 1 light, 0 dark (a1 dark)

}  // namespace morvane

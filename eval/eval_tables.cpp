#include "eval/eval_tables.h"

namespace morvane {

// clang-format off
const int8_t MobilityValue[MobilityKinds][9] = {
    {-12, -5, 1, 1, 2, 3, 4, 4, 5},  // knight: knight targets
    { -8, -4, 1, 2, 0},              // bishop: diagonal neighbours (four is worth less than three)
    { -5,  0, 1, 2, 3},              // rook: orthogonal neighbours
    {-15, -6, 0, 0, 1, 2, 2, 2, 3},  // queen: the eight neighbours
};

const int8_t TropismValue[MobilityKinds][8] = {
    {0,  2,  8,  6,  2, 1, 0, 0},  // knight
    {0,  2,  8,  6,  2, 1, 0, 0},  // bishop
    {0, 10,  8,  6,  2, 1, 0, 0},  // rook
    {0, 24, 18, 16, 12, 4, 1, 0},  // queen
};

// Pattern bit 0 is the nearer rank for White's king and the farther for Black's.
const int8_t ShieldValue[2][4] = {
    {10, 2, 0, 0},  // Black king
    {10, 0, 2, 0},  // White king
};
const int8_t StormValue[2][4] = {
    {0,  5, 10, 10},  // Black king
    {0, 10,  5, 10},  // White king
};

const int8_t PassedValue[2][8] = {
    {0, 60, 40, 25, 15, 10,  5, 0},  // Black pawn
    {0,  5, 10, 15, 25, 40, 60, 0},  // White pawn
};
const int8_t SupportedPassedValue[2][8] = {
    {0, 16, 12, 10,  6,  4,  0, 0},  // Black pawn
    {0,  0,  4,  6, 10, 12, 16, 0},  // White pawn
};

// Rows from rank 1 (index 0) up to rank 8.
const int8_t BishopKnightCorner[64] = {
     16,  10,   6,   1,  -2,  -5, -12, -16,  // rank 1
     10,  12,   5,  -1,  -3,  -6, -14, -12,  // rank 2
      5,   5,   4,  -2,  -4,  -8,  -8, -10,  // rank 3
     -1,  -1,  -2,  -6,  -6,  -6,  -5,  -4,  // rank 4
     -4,  -5,  -6,  -6,  -6,  -2,  -1,  -1,  // rank 5
    -10,  -8,  -8,  -4,  -2,   4,   5,   5,  // rank 6
    -12, -14,  -6,  -3,  -1,   5,  12,  10,  // rank 7
    -16, -12,  -5,  -2,   1,   6,  10,  16,  // rank 8
};
// clang-format on

// clang-format off
const uint8_t FileCount[256] = {
    0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,
    1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5,
    1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5,
    2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
    1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5,
    2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
    2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
    3, 4, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 5, 6, 6, 7,
    1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4, 3, 4, 4, 5,
    2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
    2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
    3, 4, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 5, 6, 6, 7,
    2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6,
    3, 4, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 5, 6, 6, 7,
    3, 4, 4, 5, 4, 5, 5, 6, 4, 5, 5, 6, 5, 6, 6, 7,
    4, 5, 5, 6, 5, 6, 6, 7, 5, 6, 6, 7, 6, 7, 7, 8,
};
// clang-format on

}  // namespace morvane

#include "board/placement_tables.h"

namespace morvane {

// Each table is indexed rank * 8 + file, rows from board rank 1 (index 0) up.
// A Black piece reads its own square, so the first row is Black's relative
// rank 8 and the last its back rank; White reads the rank-mirrored square and
// sees the same table from its own side. Types and sets left empty are zero:
// in the late set only pawns and the king have values.
// clang-format off
const int16_t PlacementTables[2][8][64] = {
    {
        {},  // no piece
        // pawn, normal set
        {
              0,   0,   0,   0,   0,   0,   0,   0,  // relative rank 8
             10,  10,  10,  10,  10,  10,  10,  10,  // relative rank 7
              4,   4,   6,   8,   8,   6,   4,   4,  // relative rank 6
              2,   2,   4,   6,   6,   4,   2,   2,  // relative rank 5
              0,   0,   0,   4,   4,   0,   0,   0,  // relative rank 4
              2,  -2,  -4,   0,   0,  -4,  -2,   2,  // relative rank 3
              2,   4,   4,  -8,  -8,   4,   4,   2,  // relative rank 2
              0,   0,   0,   0,   0,   0,   0,   0,  // relative rank 1
        },
        // knight, normal set
        {
            -10, -10, -10, -10, -10, -10, -10, -10,  // relative rank 8
            -10,  -8,   0,   0,   0,   0,  -8, -10,  // relative rank 7
            -10,   0,   4,   6,   6,   4,   0, -10,  // relative rank 6
            -10,   2,   6,   8,   8,   6,   2, -10,  // relative rank 5
            -10,   0,   6,   8,   8,   6,   0, -10,  // relative rank 4
            -10,   2,   4,   6,   6,   4,   2, -10,  // relative rank 3
            -10,  -8,   0,   2,   2,   0,  -8, -10,  // relative rank 2
            -10, -12, -10, -10, -10, -10, -12, -10,  // relative rank 1
        },
        // bishop, normal set
        {
             -8,  -4,  -4,  -4,  -4,  -4,  -4,  -8,  // relative rank 8
             -2,   0,   0,   0,   0,   0,   0,  -2,  // relative rank 7
             -2,   0,   2,   8,   8,   2,   0,  -2,  // relative rank 6
             -2,   2,   2,   8,   8,   2,   2,  -2,  // relative rank 5
             -2,   0,   8,   8,   8,   8,   0,  -2,  // relative rank 4
             -2,   8,   8,   8,   8,   8,   8,  -2,  // relative rank 3
             -2,   2,   0,   0,   0,   0,   2,  -2,  // relative rank 2
             -8,  -4,  -8,  -4,  -4,  -8,  -4,  -8,  // relative rank 1
        },
        // rook, normal set
        {
              0,   0,   0,   0,   0,   0,   0,   0,  // relative rank 8
              7,   7,   7,   7,   7,   7,   7,   7,  // relative rank 7
             -2,   0,   0,   0,   0,   0,   0,  -2,  // relative rank 6
             -2,   0,   0,   0,   0,   0,   0,  -2,  // relative rank 5
             -2,   0,   0,   0,   0,   0,   0,  -2,  // relative rank 4
             -2,   0,   0,   0,   0,   0,   0,  -2,  // relative rank 3
             -2,   0,   0,   0,   0,   0,   0,  -2,  // relative rank 2
             -5,  -5,   3,   3,   3,   3,  -5,  -5,  // relative rank 1
        },
        // queen, normal set
        {
             -8,  -4,  -4,  -2,  -2,  -4,  -4,  -8,  // relative rank 8
             -4,   0,   0,   0,   0,   0,   0,  -4,  // relative rank 7
             -4,   0,   2,   2,   2,   2,   0,  -4,  // relative rank 6
             -2,   0,   2,   2,   2,   2,   0,  -2,  // relative rank 5
              0,   0,   2,   2,   2,   2,   0,  -2,  // relative rank 4
             -4,   0,   2,   2,   2,   2,   0,  -4,  // relative rank 3
             -4,   0,   2,   0,   0,   0,   0,  -4,  // relative rank 2
             -8,  -4,  -4,  -2,  -2,  -4,  -4,  -8,  // relative rank 1
        },
        // king, normal set
        {
            -12, -16, -16, -20, -20, -16, -16, -12,  // relative rank 8
            -12, -16, -16, -20, -20, -16, -16, -12,  // relative rank 7
            -12, -16, -16, -20, -20, -16, -16, -12,  // relative rank 6
            -12, -16, -16, -20, -20, -16, -16, -12,  // relative rank 5
             -8, -12, -12, -16, -16, -12, -12,  -8,  // relative rank 4
             -4,  -8,  -8,  -8,  -8,  -8,  -8,  -4,  // relative rank 3
              5,   5,   0,   0,   0,   0,   5,   5,  // relative rank 2
             10,  12,   6,   0,   0,   0,  16,  14,  // relative rank 1
        },
        {},  // unused
    },
    {
        {},  // no piece
        // pawn, late set
        {
              0,   0,   0,   0,   0,   0,   0,   0,  // relative rank 8
             14,  16,  16,  18,  18,  16,  16,  14,  // relative rank 7
             10,  10,  12,  12,  12,  12,  10,  10,  // relative rank 6
              7,   7,   8,   8,   8,   8,   7,   7,  // relative rank 5
              5,   5,   6,   6,   6,   6,   5,   5,  // relative rank 4
              3,   3,   4,   4,   4,   4,   3,   3,  // relative rank 3
              0,   0,   0,   0,   0,   0,   0,   0,  // relative rank 2
              0,   0,   0,   0,   0,   0,   0,   0,  // relative rank 1
        },
        {},  // knight
        {},  // bishop
        {},  // rook
        {},  // queen
        // king, late set
        {
            -14, -12, -10, -10, -10, -10, -12, -14,  // relative rank 8
            -12,  -8,   0,   0,   0,   0,  -8, -12,  // relative rank 7
            -10,  -4,   6,   8,   8,   6,  -4, -10,  // relative rank 6
            -10,  -4,   8,  10,  10,   8,  -4, -10,  // relative rank 5
            -10,  -4,   8,  10,  10,   8,  -4, -10,  // relative rank 4
            -10,  -4,   6,   8,   8,   6,  -4, -10,  // relative rank 3
            -12,  -8,   0,   0,   0,   0,  -8, -12,  // relative rank 2
            -14, -12, -10, -10, -10, -10, -12, -14,  // relative rank 1
        },
        {},  // unused
    },
};
// clang-format on

}  // namespace morvane

// Zobrist keys: fixed constants, so hash keys mean the same thing in every
// search of the process.
#pragma once

#include <cstdint>

namespace morvane {

struct ZobristKeys {
    // ((square * 2 + colour) * 8 + type); type slot 0 is the en-passant key of a
    // pawn of that colour on that square, slot 7 is unused.
    uint64_t pieceKeys[64 * 2 * 8];
    // colour * 2 + side; side 0 king side (h-file rook), 1 queen side.
    uint64_t castleKeys[4];
    uint64_t sideKey;
};

extern const ZobristKeys Zobrist;

inline uint64_t pieceKey(int square, int colour, int type) {
    return Zobrist.pieceKeys[(square * 2 + colour) * 8 + type];
}
inline uint64_t enPassantKey(int square, int colour) { return pieceKey(square, colour, 0); }
inline uint64_t castleKey(int colour, int side) { return Zobrist.castleKeys[colour * 2 + side]; }

}  // namespace morvane

// The opening book's key of a position: the format's own Zobrist hash,
// apart from the engine's key (other numbers, and an en-passant term only
// when a pawn of the side to move stands beside the pawn that just
// double-stepped).
#pragma once

#include <cstdint>

#include "board/board.h"

namespace morvane {

uint64_t polyglotKey(const Board& board);

}  // namespace morvane

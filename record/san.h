// Standard algebraic notation of a move in a given position.
#pragma once

#include "board/board.h"

namespace morvane {

// At most 10 characters with the terminator. The Board is changed and
// restored; false (buffer untouched) when the move is not listed here.
constexpr int SanBufferSize = 10;
bool formatSan(Board& board, const Move& move, char* buffer);

}  // namespace morvane

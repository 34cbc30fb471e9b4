// Moves as the protocol writes them: from-square, to-square and an optional
// promotion letter (e2e4, e7e8q).
#pragma once

#include "board/board.h"

namespace morvane {

// "move " + four squares characters + a promotion letter + the terminator.
constexpr int CoordinateBufferSize = 16;

// Lower-cases the text in place, then builds the move for this position.
// True when the move is pseudo-legal here; makeMove settles the rest.
bool parseCoordinateMove(char* text, const Board& board, Move& move);

// False (nothing written) for an empty move.
bool formatCoordinateMove(const Move& move, char* buffer, bool withPrefix);

}  // namespace morvane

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

// xboard's form: as above, but a Fischer random castling is O-O or O-O-O.
bool formatXboardMove(const Board& board, const Move& move, char* buffer, bool withPrefix);

// O-O or O-O-O (also with zeros, a check sign after it) as the castling of
// the side to move toward that wing; false for any other text.
bool parseCastlingText(const char* text, const Board& board, Move& move);

}  // namespace morvane

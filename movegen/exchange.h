// Static exchange evaluation: how much material a capture or promotion wins
// or loses on its destination square, aware of pins, x-rays, checks
// uncovered during the exchange and pawns that promote there.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace morvane {

// staticExchange's answer for a move that cannot be made (a king move, or a
// piece pinned to its king).
constexpr int IllegalExchange = -32000;

// False when the move is judged to lose material; value then holds the
// exchange result. Captures of an equal or dearer piece pass untested.
bool isSafeExchange(const Board& board, const Move& move, int& value);

// Outcome of the exchange the move starts, for the moving colour, as its
// material balance afterwards minus base.
int staticExchange(const Board& board, int base, const Move& move);
// The same exchange played out over lists of the attackers, as the
// recapture exchange below plays it: staticExchange agrees with it for every
// move, made by a generator or not.
int staticExchangeByLists(const Board& board, int base, const Move& move);

// Would emptying square open a line from one of enemySliders to the king of
// colour, with empty as the set of empty squares?
bool exposesKing(const Board& board, int colour, int square, uint64_t empty, uint64_t enemySliders);

// The exchange the side to move can start on the square where the last move
// landed, seen from the side that played it, minus base. firstCapture gets
// the cheapest usable recapture, captureCount the captures of the sequence.
int recaptureExchange(const Board& board, int base, Move& firstCapture, int& captureCount);

}  // namespace morvane

// The book's moves for a position, as moves of the engine: the packed
// squares decoded (castling is written king takes own rook), matched
// against the legal moves of the Board, and tested against the draw rules.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "book/polyglot_file.h"
#include "movegen/move_list.h"

namespace morvane {

// A position never has more legal moves than a move list holds.
constexpr int BookMoveLimit = MoveListSize;

struct BookMove {
    Move move;
    uint32_t weight = 0;
    // The move repeats a position of the game or ends it by a draw rule:
    // listed, but not played from the book.
    bool repeats = false;
};

// From, to and promotion of a packed book move in this position; castling
// becomes the king's two-square step. False for the empty move a1a1.
bool decodeBookSquares(const Board& board, uint16_t packed, int& from, int& to, int& promotion);

// The legal moves among the entries, in their order; an entry that names
// the same move again adds its weight. Entries that decode to no legal move
// are dropped. The Board is changed and restored. Returns the count.
int legalBookMoves(Board& board, const BookEntry* entries, int count, BookMove* out);

}  // namespace morvane

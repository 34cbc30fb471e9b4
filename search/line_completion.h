// Lengthens a principal variation for display: a search cut short by the
// table returns a line that stops where a stored score ended it, so the
// moves the main table keeps for the positions that follow are added.
#pragma once

#include "board/board.h"
#include "search/hash_table.h"

namespace morvane {

// Replays line[0..length) on the board and cuts it before the first move
// not legal where it stands; a whole line then gets the table's best moves
// appended while each is legal, the position it reaches has not come before since
// the last capture or pawn move, and the line is shorter than limit. The
// board is left as it was; the table is only read. Returns the new length.
int completeLine(Board& board, const MainHash& table, Move* line, int length, int limit);

}  // namespace morvane

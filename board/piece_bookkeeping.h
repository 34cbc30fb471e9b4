// The SideInfo half of adding, removing and moving a piece. unmakeMove uses
// these alone, since it restores occupancy and the hash key by copying.
#pragma once

#include "board/board.h"

namespace morvane {

void addToSide(Board& board, int colour, int type, int square);
void removeFromSide(Board& board, int colour, int type, int square);
void moveInSide(Board& board, int colour, int type, int from, int to);

}  // namespace morvane

// The game as a PGN file: a minimal tag section and the moves in SAN.
#pragma once

#include <ostream>

#include "board/board.h"

namespace morvane {

inline constexpr const char* GameFileName = "game_001.pgn";

// Replays the game's history on a copy; false when a move does not replay.
bool writePgn(const Board& board, std::ostream& out);

}  // namespace morvane

// The game file that "saveboard" writes: the whole game as PGN, put in
// place only once it is complete.
#pragma once

#include <string>

#include "board/board.h"

namespace morvane {

// Writes the game to a new file beside `name` (never through a link or a
// file already there) and renames it over `name`, so a
// write that fails (a full disk, an unwritable folder) leaves the old file
// as it was. Empty on success; otherwise what failed, for the user.
std::string saveGameFile(const Board& board, const std::string& name);

}  // namespace morvane

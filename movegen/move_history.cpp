#include "movegen/move_history.h"

#include <cstring>

namespace morvane {

MoveHistoryEntry MoveHistory[64][64];

void clearMoveHistory() { std::memset(MoveHistory, 0, sizeof(MoveHistory)); }

}  // namespace morvane

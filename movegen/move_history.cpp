#include "movegen/move_history.h"

#include <cstring>

namespace morvane {

MoveHistoryEntry MoveHistory[64][64];
uint32_t AlphaRaisesPeak = 0;

void clearMoveHistory() {
    // A generator still open keeps the counts it was built with.
    if (raise_journal::OpenCount > 0)
        raise_journal::makeRoom();
    else
        AlphaRaisesPeak = 0;
    std::memset(MoveHistory, 0, sizeof(MoveHistory));
}

}  // namespace morvane

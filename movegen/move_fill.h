// Writing one generated move into a list slot.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace morvane {

// The four identifying fields; the generators' flag byte is cleared, the
// high byte kept.
inline void fillMove(Move& move, int from, int to, int captured, int promotion) {
    move.from = int8_t(from);
    move.to = int8_t(to);
    move.captured = int8_t(captured);
    move.promotion = int8_t(promotion);
    move.flags &= 0xFF00;
    move.extra = 0;
    move.score = 0;
}

}  // namespace morvane

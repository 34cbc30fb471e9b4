// Writing one generated move into a list slot.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace morvane {

// The four identifying fields and no flags: list slots beyond the terminator
// hold nothing worth keeping (they are not value-initialised).
inline void fillMove(Move& move, int from, int to, int captured, int promotion) {
    move.from = int8_t(from);
    move.to = int8_t(to);
    move.captured = int8_t(captured);
    move.promotion = int8_t(promotion);
    move.flags = 0;
    move.extra = 0;
    move.score = 0;
}

}  // namespace morvane

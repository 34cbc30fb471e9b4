// Perft: the leaves of the legal move tree to a depth, as the generators
// and makeMove find them; morvane-perft and UCI's "go perft" count with it.
#pragma once

#include <cstdint>
#include <functional>

#include "board/board.h"

namespace morvane {

// The leaves at depth (1 at depth 0). The board's draw rules should be off
// (ruleDrawsDisabled): a count does not stop at a repetition.
uint64_t perftCount(Board& board, int depth);

// The same, each legal root move's count handed to onMove in the
// generator's order; returns the total.
uint64_t perftDivide(Board& board, int depth, const std::function<void(const Move&, uint64_t)>& onMove);

}  // namespace morvane

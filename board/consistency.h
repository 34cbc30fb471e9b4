// Recomputes every redundant form of a Board from its piece lists and compares.
// Debug builds run it after each make and unmake, so a bookkeeping fault shows
// up at the move that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "board/board.h"

namespace morvane {

bool isBoardConsistent(const Board& board);

}  // namespace morvane

#ifdef MORVANE_CHECK_BOARD
#define MORVANE_CHECK_CONSISTENT(board)                                                \
    do {                                                                               \
        if (!::morvane::isBoardConsistent(board)) {                                    \
            std::fprintf(stderr, "board inconsistent at %s:%d\n", __FILE__, __LINE__); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
#else
#define MORVANE_CHECK_CONSISTENT(board) ((void)0)
#endif

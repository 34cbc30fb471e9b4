// Reads a move written in algebraic notation, as test suites and people
// write it: check and annotation signs, the capture sign, "=" before a
// promotion and more disambiguation than needed are all taken; castling as
// O-O or 0-0. A move in coordinates (e2e4, e7e8q) is read too.
#pragma once

#include <string_view>

#include "board/board.h"

namespace morvane {

enum class SanReading {
    Found,      // the one legal move the text names
    NoMove,     // no legal move fits it
    Ambiguous,  // more than one does
};

// The Board is changed and restored.
SanReading readSan(Board& board, std::string_view text, Move& move);

}  // namespace morvane

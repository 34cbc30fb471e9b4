// Set-up shared by the game-record tests: moves picked from the generator by
// their coordinate text, and games played from them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/board.h"
#include "board_fixture.h"
#include "movegen/moves_generator.h"

namespace morvane::testing {

// The listed move with this coordinate text (e2e4, e7e8q); empty if none.
inline Move listedMove(Board& board, const std::string& text) {
    MovesGenerator generator(board);
    for (;;) {
        const Move move = generator.nextMove();
        if (move.to < 0) return Move{};
        std::string coordinate{char('a' + fileOf(move.from)), char('1' + rankOf(move.from)),
                               char('a' + fileOf(move.to)), char('1' + rankOf(move.to))};
        if (move.promotion > 0) coordinate += char(pieceLetter(move.promotion) - 'A' + 'a');
        if (coordinate == text) return move;
    }
}

// Plays the moves as a game does: make, then the end-of-game test.
inline void playGame(Board& board, std::initializer_list<const char*> moves) {
    for (const char* text : moves) {
        const Move move = listedMove(board, text);
        ASSERT_GE(move.to, 0) << text << " is not listed";
        ASSERT_TRUE(board.makeMove(move)) << text << " is refused";
        board.updateGameEnd();
    }
}

}  // namespace morvane::testing

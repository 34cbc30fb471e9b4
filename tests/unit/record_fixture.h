// Set-up shared by the game-record tests: a Board with its own tables and
// history, and moves picked from the generator by their coordinate text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/board.h"
#include "board/board_tables.h"
#include "movegen/moves_generator.h"
#include "shared_tables.h"

namespace morvane::testing {

struct GameBoard {
    std::unique_ptr<UndoInfo[]> history{new UndoInfo[HistorySize]};
    Board board;

    explicit GameBoard(const char* fen = nullptr) {
        sharedTables().attach(board);
        board.history = history.get();
        EXPECT_TRUE(board.setFromFen(fen)) << (fen ? fen : "initial position");
    }

    // The listed move with this coordinate text (e2e4, e7e8q); empty if none.
    Move listedMove(const std::string& text) {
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
    void play(std::initializer_list<const char*> moves) {
        for (const char* text : moves) {
            const Move move = listedMove(text);
            ASSERT_GE(move.to, 0) << text << " is not listed";
            ASSERT_TRUE(board.makeMove(move)) << text << " is refused";
            board.updateGameEnd();
        }
    }
};

}  // namespace morvane::testing

// Helpers the board tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/moves_generator.h"

namespace morvane::testing {

// Sets the board up; a refused text fails the test. Null: the initial position.
inline void load(Board& board, const char* fen) {
    ASSERT_TRUE(board.setFromFen(fen)) << (fen ? fen : "initial position");
}
inline void load(Board& board, const std::string& fen) { load(board, fen.c_str()); }

// The same, with the draw rules off as perft counts them.
inline void loadForPerft(Board& board, const std::string& fen) {
    board.ruleDrawsDisabled = true;
    load(board, fen);
}

inline std::string fenOf(const Board& board) {
    char text[128];
    board.toFen(text);
    return text;
}

inline int squareOf(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// The generated move from -> to (with the promotion letter when given).
inline Move findMove(Board& board, const char* text) {
    MovesGenerator generator(board);
    const int from = squareOf(text), to = squareOf(text + 2);
    const int promotion = text[4] ? pieceTypeFromLetter(char(text[4] - 'a' + 'A')) : 0;
    for (int i = 0; i < generator.count; ++i) {
        const Move& move = generator.moves[i];
        if (move.from == from && move.to == to && move.promotion == promotion) return move;
    }
    ADD_FAILURE() << "no generated move " << text;
    return Move{};
}

// Plays a move that must be accepted.
inline void play(Board& board, const char* text) {
    const bool accepted = board.makeMove(findMove(board, text));
    ASSERT_TRUE(accepted) << text;
}

inline uint64_t perft(Board& board, int depth) {
    MovesGenerator generator(board);
    uint64_t nodes = 0;
    for (;;) {
        Move& move = generator.nextMove();
        if (move.to < 0) break;
        if (board.makeMove(move)) nodes += depth <= 1 ? 1 : perft(board, depth - 1);
        board.unmakeMove();
    }
    return nodes;
}

struct PerftCase {
    std::string fen;
    int depth;
    uint64_t nodes;
};

inline void PrintTo(const PerftCase& c, std::ostream* out) {
    *out << c.fen << " D" << c.depth << " " << c.nodes;
}

// Every (position, depth, count) of the reference file.
inline std::vector<PerftCase> readPerftCases(const char* file = "perft.epd") {
    std::vector<PerftCase> cases;
    std::ifstream in(std::string(MORVANE_TEST_DATA) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        std::string fen, field;
        std::getline(fields, fen, ';');
        while (!fen.empty() && fen.back() == ' ') fen.pop_back();
        while (std::getline(fields, field, ';')) {
            int depth = 0;
            unsigned long long nodes = 0;
            if (std::sscanf(field.c_str(), "D%d %llu", &depth, &nodes) == 2)
                cases.push_back({fen, depth, nodes});
        }
    }
    return cases;
}

}  // namespace morvane::testing

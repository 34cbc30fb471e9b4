// Shared set-up for the move-generation tests: moves from coordinate text,
// and a walk over the legal move trees of the perft suite.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "board_fixture.h"
#include "movegen/moves_generator.h"

namespace morvane::testing {

// A move from its coordinate text (e2e4, e7e8q), filled as the protocol does.
inline Move moveFromText(const Board& board, const std::string& text) {
    Move move;
    move.from = int8_t((text[0] - 'a') + 8 * (text[1] - '1'));
    move.to = int8_t((text[2] - 'a') + 8 * (text[3] - '1'));
    uint8_t target = board.squares[move.to];
    uint8_t mover = board.squares[move.from];
    if (!isEmptyCode(target)) {
        move.captured = int8_t(codeIndex(target));
    } else if (codeType(mover) == Pawn && fileOf(move.from) != fileOf(move.to)) {
        move.captured = board.enPassantIndex;
    }
    if (text.size() > 4) {
        const char* letters = "..nbrq";
        move.promotion = int8_t(std::strchr(letters, text[4]) - letters);
    }
    return move;
}

inline std::string moveText(const Move& move) {
    std::string text;
    text += char('a' + fileOf(move.from));
    text += char('1' + rankOf(move.from));
    text += char('a' + fileOf(move.to));
    text += char('1' + rankOf(move.to));
    if (move.promotion) text += " pnbrqk"[move.promotion];
    return text;
}

// Every move of the full generator, in list order.
inline std::vector<Move> pseudoLegalMoves(Board& board) {
    MovesGenerator generator(board);
    return std::vector<Move>(generator.moves, generator.moves + generator.count);
}

// The moves makeMove accepts, with the state each one reaches.
struct LegalMove {
    Move move;
    int stateAfter;
};

inline std::vector<LegalMove> legalMoves(Board& board) {
    std::vector<LegalMove> legal;
    for (Move move : pseudoLegalMoves(board)) {
        move.flags = 0;
        if (board.makeMove(move)) legal.push_back({move, board.state});
        board.unmakeMove();
    }
    return legal;
}

struct PerftLine {
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1]: leaves at depth d
};

inline std::vector<PerftLine> perftLines(const char* name = "perft.epd") {
    std::vector<PerftLine> lines;
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/" + name);
    std::string text;
    while (std::getline(file, text)) {
        if (text.empty() || text[0] == '#') continue;
        PerftLine line{text.substr(0, text.find(';')), {}};
        for (size_t at = text.find(";D"); at != std::string::npos; at = text.find(";D", at + 1))
            line.counts.push_back(std::stoull(text.substr(text.find(' ', at) + 1)));
        lines.push_back(line);
    }
    return lines;
}

// Calls visit at every position of the legal move tree down to depth plies.
inline void walkTree(Board& board, int depth, const std::function<void(Board&)>& visit) {
    visit(board);
    if (depth == 0) return;
    for (Move move : pseudoLegalMoves(board)) {
        move.flags = 0;
        if (board.makeMove(move)) walkTree(board, depth - 1, visit);
        board.unmakeMove();
    }
}

// The walk over the whole suite: each tree to its deepest level, at most 4,
// that has no more than leafBudget leaves. A budget of 100,000 takes every
// tree to depth 3 at least. The Fischer random suite follows under its rules,
// with a tenth of the budget.
inline void walkPerftSuite(uint64_t leafBudget,
                           const std::function<void(Board&, const std::string&)>& visit) {
    for (const bool chess960 : {false, true}) {
        const uint64_t budget = chess960 ? leafBudget / 10 : leafBudget;
        for (const PerftLine& line : perftLines(chess960 ? "perft960.epd" : "perft.epd")) {
            int depth = 1;
            while (depth < 4 && depth < int(line.counts.size()) && line.counts[depth] <= budget) ++depth;
            Board position;
            position.chess960 = chess960;
            loadForPerft(position, line.fen);
            walkTree(position, depth, [&](Board& board) { visit(board, line.fen); });
        }
    }
}

// Budgets: the full-depth walk, and a lighter one for the oracles that run
// every generator at six bounds in every position.
constexpr uint64_t FullWalk = 100000;
constexpr uint64_t LightWalk = 12000;

}  // namespace morvane::testing

// The colour-flipped FEN of a position, for the evaluation tests.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "board_fixture.h"

namespace morvane::testing {

// Ranks flipped, colours swapped, the other side to move: the same position
// seen from the other side.
inline std::string mirrorFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, enPassant, rest;
    in >> placement >> side >> castling >> enPassant;
    std::getline(in, rest);

    auto swapCase = [](char c) {
        return char(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
    };
    std::vector<std::string> ranks(1);
    for (char c : placement) {
        if (c == '/')
            ranks.emplace_back();
        else
            ranks.back() += swapCase(c);
    }
    std::string flipped;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) flipped += (flipped.empty() ? "" : "/") + *it;

    std::string rights;
    for (char c : std::string("KQkq"))
        if (castling.find(swapCase(c)) != std::string::npos) rights += c;
    if (rights.empty()) rights = "-";

    if (enPassant.size() == 2) enPassant[1] = enPassant[1] == '3' ? '6' : '3';
    return flipped + (side == "w" ? " b " : " w ") + rights + " " + enPassant + rest;
}

}  // namespace morvane::testing

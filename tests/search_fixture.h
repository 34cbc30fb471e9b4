// A Player set to a position, and helpers the search tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "search/player.h"

namespace morvane::testing {

inline std::string coordinates(const Move& move) {
    if (move.isEmpty()) return "(none)";
    std::string text;
    text += char('a' + fileOf(move.from));
    text += char('1' + rankOf(move.from));
    text += char('a' + fileOf(move.to));
    text += char('1' + rankOf(move.to));
    if (move.promotion) text += " nbrq"[move.promotion - 1];
    return text;
}

inline std::vector<std::string> pvText(const SearchResult& result) {
    std::vector<std::string> line;
    for (int i = 0; i < result.depth && i < MaxPly && !result.pv[i].isEmpty(); ++i)
        line.push_back(coordinates(result.pv[i]));
    return line;
}

// Players are large (two Boards with their histories, both hash tables).
inline std::unique_ptr<Player> playerAt(const char* fen, int maxDepth) {
    auto player = std::make_unique<Player>();
    EXPECT_TRUE(player->setPosition(fen)) << fen;
    player->setMaxDepth(maxDepth);
    return player;
}

}  // namespace morvane::testing

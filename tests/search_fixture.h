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

// The limits of a test's search: a game's to a depth, with a time limit
// in milliseconds or none, or an analysis.
inline SearchLimits toDepth(int maxDepth, int32_t timeLimit = 0) {
    return SearchLimits{.timeLimit = timeLimit, .maxDepth = maxDepth, .analyzing = false};
}
inline SearchLimits analysisTo(int maxDepth) {
    return SearchLimits{.timeLimit = 0, .maxDepth = maxDepth, .analyzing = true};
}

}  // namespace morvane::testing

namespace morvane {

// The limits the node search reads, for tests that call it without a search.
struct SearchTestAccess {
    static SearchLimits& limits(SearchWorker& worker) { return worker.limits; }
};

}  // namespace morvane

namespace morvane::testing {

// Players are large (two Boards with their histories, both hash tables).
// maxDepth: the deepest iteration the node search sees when a test calls
// it directly; a search is handed its own limits.
inline std::unique_ptr<Player> playerAt(const char* fen, int maxDepth = SearchLimits{}.maxDepth) {
    auto player = std::make_unique<Player>();
    EXPECT_TRUE(player->setPosition(fen)) << fen;
    SearchTestAccess::limits(*player) = toDepth(maxDepth);
    return player;
}

}  // namespace morvane::testing

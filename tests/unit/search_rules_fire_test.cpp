// Every rule of the node search still fires on a few bench positions. The
// bench count shows that something changed; this shows which rule vanished.
#include <gtest/gtest.h>

#include "search/search_counters.h"
#include "search_fixture.h"
#include "tools/bench_positions.h"

using namespace morvane;

TEST(SearchRules, EveryRuleFiresOnBenchPositions) {
    if (!SearchCountersEnabled) GTEST_SKIP() << "the rule counters are built into Debug builds only";
    struct Search {
        int position;
        int depth;
    };
    const Search searches[] = {{1, 7}, {17, 7}, {18, 7}, {21, 7}, {22, 8}, {25, 9}, {35, 9}};
    searchCounters.clear();
    Player player;
    for (const Search& search : searches) {
        ASSERT_TRUE(player.setPosition(BenchPositions[search.position]));
        SearchResult result;
        player.think(result, nullptr, morvane::testing::toDepth(search.depth));
    }
    for (int rule = 0; rule < int(SearchRule::Count); ++rule) {
        EXPECT_GT(searchCounters.fired[rule].load(), 0u) << searchRuleName(SearchRule(rule));
    }
}

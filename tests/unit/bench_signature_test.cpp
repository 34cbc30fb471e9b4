#include "search_fixture.h"
#include "tools/bench_positions.h"

using namespace morvane;

namespace {

int64_t benchNodes(Player& player, int positions, int depth) {
    int64_t total = 0;
    for (int i = 0; i < positions; ++i) {
        EXPECT_TRUE(player.setPosition(BenchPositions[i])) << BenchPositions[i];
        SearchResult result;
        player.think(result, nullptr, morvane::testing::toDepth(depth));
        total += result.nodes;
    }
    return total;
}

}  // namespace

TEST(BenchSignature, SameCountTwiceAndOnAFreshPlayer) {
    // A position reset empties the tables and the move history, so the
    // count depends on nothing the previous searches left behind.
    Player player;
    const int64_t first = benchNodes(player, 12, 5);
    EXPECT_GT(first, 0);
    EXPECT_EQ(benchNodes(player, 12, 5), first);
    Player fresh;
    EXPECT_EQ(benchNodes(fresh, 12, 5), first);
}

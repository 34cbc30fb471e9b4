// Eight search threads probing the endgame tables at once, each on its own:
// the move keeps the tables' result and every thread's hits are counted.
// Built with ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include "search_fixture.h"
#include "tablebase_fixture.h"

using namespace morvane;
using namespace morvane::testing;

TEST(TablebaseThreads, EightThreadsProbeTogether) {
    Player player;
    LOAD_TABLES_OR_SKIP(player.endgameTables(), testTables());
    player.setThreads(8);
    struct Case {
        const char* fen;
        int probeLimit;  // 3: the root of four is searched, its captures probed
        const char* keeps;
    } cases[] = {
        {"1b6/8/8/4k3/8/8/1R6/2K5 w - - 0 1", 3, "b2b8"},  // the rook takes the bishop
        {"8/8/8/4k3/8/8/2b5/4K2R b - - 0 1", 4, nullptr},  // drawn: neither losing bishop move
        {"8/P7/8/8/8/8/6k1/4K3 w - - 0 1", 4, nullptr},    // won: no under-promotion that draws
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(player.setPosition(c.fen));
        player.endgameTables().settings.probeLimit = c.probeLimit;
        SearchResult result;
        ASSERT_TRUE(player.think(result, nullptr, toDepth(12)));
        const std::string move = coordinates(result.bestMove);
        if (c.keeps) {
            EXPECT_EQ(move, c.keeps) << c.fen;
        }
        for (const char* losing : {"c2d1", "c2h7", "a7a8n", "a7a8b"}) EXPECT_NE(move, losing) << c.fen;
        EXPECT_GT(player.tableHits.load(), 0) << c.fen;
    }
    player.setThreads(1);
}

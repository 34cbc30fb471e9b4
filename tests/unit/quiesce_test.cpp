// What the quiescence search looks at: checks only from its first ply up,
// mates scored by ply, and captures that cannot reach alpha left unsearched.
#include "eval/evaluate.h"
#include "search_fixture.h"

using namespace morvane;
using namespace morvane::testing;

TEST(Quiescence, ChecksFromTheFirstPlyUpAndMatesByPly) {
    // White mates on the back rank with a quiet check; nothing can be taken.
    struct Case {
        int depth;
        bool mates;
    } cases[] = {{1, true}, {0, true}, {-1, false}};
    for (const Case& c : cases) {
        auto player = playerAt("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 4);
        player->iterationDepth = 4;
        const int stand = evaluate(player->board);
        const int score = player->quiesce(c.depth, 1, stand, InfiniteScore, 0);
        EXPECT_EQ(score, c.mates ? MateScore - 2 : stand) << c.depth;
    }
}

TEST(Quiescence, CaptureThatCannotReachAlphaIsNotSearched) {
    // Queen takes a defended pawn against rook and pawns: not above alpha
    // 500 it is left at that, above alpha -500 the recapture is searched.
    for (int alpha : {500, -500}) {
        auto player = playerAt("4k3/r7/4p3/3p4/8/8/8/3QK3 w - - 0 1", 4);
        Move capture = findMove(player->board, "d1d5");
        int bound = alpha, searched = 0;
        player->quiesceMove<false>(-1, 1, bound, 600, capture, searched);
        EXPECT_EQ(searched, 1);
        if (alpha > 0) {
            EXPECT_EQ(bound, alpha);
        }
        // A searched reply leaves its item in the quiescence table.
        play(player->board, "d1d5");
        const uint64_t key = player->board.hashKey;
        EXPECT_EQ(player->quiesceHash.load(key).key == key, alpha < 0) << alpha;
    }
}

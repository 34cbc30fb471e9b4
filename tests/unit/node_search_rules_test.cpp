// The threat mechanism, the null-move and late-move reductions, razoring,
// internal deepening and the ordering without tables in the node search,
// watched through the flags, the table items, the stored depths and the node
// counts they leave behind.
#include "movegen/move_history.h"
#include "search_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// Black's knight has just come to e5, where it attacks White's bishop.
std::unique_ptr<Player> afterKnightThreat(bool enteredReduced) {
    // The one move played here is the knight's, so history[0] is the move that led into the node;
    // White is then to move at ply 1, the ply the tests pass on.
    auto player = playerAt("4k3/8/2n5/8/8/3B4/8/6K1 b - - 0 1", 4);
    play(player->board, "c6e5");
    player->board.history[0].searchReduced = enteredReduced ? 1 : 0;
    player->iterationDepth = 1;
    player->plies[1].flags = NullMoveThreat;
    return player;
}

}  // namespace

TEST(NodeSearchRules, CutoffAnsweringTheThreatAsksAReducedParentToSearchAgain) {
    // Moving the attacked bishop away cuts off: reached by a reduced move,
    // the node gives up at once; otherwise its item is marked.
    for (bool reduced : {true, false}) {
        auto player = afterKnightThreat(reduced);
        const uint64_t key = player->board.hashKey;
        Move away = findMove(player->board, "d3e2");
        int alpha = -1000, searched = 0;
        // The null window -1000/-999 lies far below the score, so the bishop's retreat cuts off.
        // The result true tells the caller to give up the node, which is expected just when the
        // knight's move was searched reduced.
        EXPECT_EQ(player->searchMove<false>(1, 1, alpha, -999, away, searched, false), reduced);
        EXPECT_GE(alpha, -999);
        // The flag goes to ply 0, the parent's entry, since it is the parent that may have to
        // search the knight's move again; it is set in both runs.
        EXPECT_TRUE(player->plies[0].flags & ThreatAnswered) << reduced;
        // The key was taken before the move, so this is the node's own item. Giving up leaves
        // threatMark at 0, going on writes 1.
        EXPECT_EQ(player->mainHash.load(key).threatMark, reduced ? 0 : 1) << reduced;
    }

    // A cutoff by a move the knight has nothing to do with answers no threat.
    auto player = afterKnightThreat(true);
    Move king = findMove(player->board, "g1h1");
    int alpha = -1000, searched = 0;
    // The bishop on d3 still hangs after g1h1, yet even that score is above -999. The parent was
    // reduced here as well, so the result false comes from the move and not from searchReduced.
    EXPECT_FALSE(player->searchMove<false>(1, 1, alpha, -999, king, searched, false));
    EXPECT_FALSE(player->plies[0].flags & ThreatAnswered);
}

TEST(NodeSearchRules, RefutedMoveIsListedLastAndMarked) {
    auto player = afterKnightThreat(false);
    const uint64_t key = player->board.hashKey;
    player->storeMain<false>(0, 3, 1, Exact, findMove(player->board, "d3c2"));
    player->storeMain<false>(0, 3, 1, Exact, findMove(player->board, "d3e2"));
    // Of the two table moves the later one, d3e2, is expected first. The refuted move is stored
    // after both and must still come out behind them, so the order is not simply newest first.
    player->storeRefutedMove<false>(key, findMove(player->board, "g1h1"));
    Move list[8];
    ASSERT_EQ(player->hashMoveList<false>(3, 1, false, -100, list), 3);
    EXPECT_EQ(coordinates(list[0]), "d3e2");
    EXPECT_EQ(coordinates(list[1]), "d3c2");
    EXPECT_EQ(coordinates(list[2]), "g1h1");
    EXPECT_FALSE(list[1].flags & MoveFlagRefuted);
    EXPECT_TRUE(list[2].flags & MoveFlagRefuted);
    EXPECT_TRUE(list[3].isEmpty());
}

TEST(NodeSearchRules, NullMoveSuccessReducesByMaterial) {
    // White passes and still fails high; the depth the node goes on with is
    // the depth its cutoff is stored at.
    struct Case {
        const char* what;
        const char* fen;
        // The search starts from depth 9: one ply off gives 8, four give 5, and half of 9, rounded
        // down, gives 4.
        int storedDepth;
    } cases[] = {
        {"rook and pawn: one ply", "4k3/4p3/8/8/8/8/P7/R3K3 w - - 0 1", 8},
        {"few pieces beside the pawns: four plies", "4k3/4p3/8/8/8/8/PP6/Q3K3 w - - 0 1", 5},
        {"otherwise half the depth", "4k3/4p3/8/8/8/8/P7/QR2K3 w - - 0 1", 4},
    };
    for (const Case& c : cases) {
        auto player = playerAt(c.fen, 9);
        play(player->board, "e1d1");
        play(player->board, "e8d8");
        player->iterationDepth = 4;
        player->alphaBeta(9, 2, -2000, -1999, false);
        const HashItem item = player->mainHash.load(player->board.hashKey);
        EXPECT_EQ(item.key, player->board.hashKey) << c.what;
        EXPECT_EQ(int(item.depth), c.storedDepth) << c.what;
    }
}

TEST(NodeSearchRules, LateQuietMovesAreReducedOnlyWhereTheGuardsAllow) {
    // A null window far above the score: the move fails low, and its child
    // stores its cutoff at the depth it was searched to.
    struct Case {
        const char* what;
        // searchedBefore counts the moves already searched at the node, so 3 makes this move the
        // fourth. A plain child gets depth - 1 and a reduced one a ply less: from depth 5 that is
        // 4 or 3.
        int iteration, depth, searchedBefore;
        const char* move;
        // With one cutoff recorded, 15 failures still protect the move from the reduction and 16
        // no longer do.
        unsigned cutoffs, noCutoffs;
        int childDepth;
    } cases[] = {
        {"fourth quiet move", 6, 5, 3, "a1b1", 0, 0, 3}, {"third move", 6, 5, 2, "a1b1", 0, 0, 4},
        {"fifth iteration", 5, 5, 3, "a1b1", 0, 0, 4},   {"depth 3", 6, 3, 3, "a1b1", 0, 0, 2},
        {"passed pawn", 6, 5, 3, "a2a3", 0, 0, 4},       {"cut off often", 6, 5, 3, "a1b1", 1, 15, 4},
        {"cut off rarely", 6, 5, 3, "a1b1", 1, 16, 3},
    };
    for (const Case& c : cases) {
        auto player = playerAt("4k3/4p3/8/8/8/8/P7/R3K3 b - - 0 1", 8);
        play(player->board, "e8d8");
        player->iterationDepth = c.iteration;
        Move move = findMove(player->board, c.move);
        player->history->at(move.from, move.to).cutoffs = c.cutoffs;
        player->history->at(move.from, move.to).noCutoffs = c.noCutoffs;
        int alpha = 2000, searched = c.searchedBefore;
        player->searchMove<false>(c.depth, 1, alpha, 2001, move, searched, false);
        EXPECT_EQ(alpha, 2000) << c.what;
        // searchMove has taken its move back, so playing it again reaches the child and the key
        // its item is stored under.
        play(player->board, c.move);
        const HashItem item = player->mainHash.load(player->board.hashKey);
        EXPECT_EQ(item.key, player->board.hashKey) << c.what;
        EXPECT_EQ(int(item.depth), c.childDepth) << c.what;
    }
}

TEST(NodeSearchRules, RazoringHandsHopelessFrontierNodesToTheQuiescenceSearch) {
    // White has no capture and no check: a razored node searches nothing.
    struct Case {
        const char* what;
        const char* fen;
        // Each row after the first changes one value of it, so a row that is not razored shows the
        // guard on that value. With a pawn each the score lies near 0: an alpha of 1000 is out of
        // reach, 60 is not.
        int depth, ply, alpha;
        bool razored;
    } cases[] = {
        {"far below alpha", "4k3/7p/8/8/8/8/P7/4K3 w - - 0 1", 1, 2, 1000, true},
        {"within the margin", "4k3/7p/8/8/8/8/P7/4K3 w - - 0 1", 1, 2, 60, false},
        {"ply 1", "4k3/7p/8/8/8/8/P7/4K3 w - - 0 1", 1, 1, 1000, false},
        {"depth 2", "4k3/7p/8/8/8/8/P7/4K3 w - - 0 1", 2, 2, 1000, false},
        {"mate scores", "4k3/7p/8/8/8/8/P7/4K3 w - - 0 1", 1, 2, MateThreshold, false},
        {"bare king", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 1, 2, 1000, false},
    };
    for (const Case& c : cases) {
        auto player = playerAt(c.fen, 4);
        player->iterationDepth = 4;
        player->alphaBeta(c.depth, c.ply, c.alpha, c.alpha + 1, false);
        // A node that is not razored tries White's quiet moves and counts nodes, which makes a
        // count of 0 the sign of razoring.
        EXPECT_EQ(player->nodes == 0, c.razored) << c.what;
    }
}

TEST(NodeSearchRules, InternalDeepeningFindsAFirstMoveWhereTheTablesHaveNone) {
    struct Case {
        const char* what;
        int depth, ply, alpha;
        bool reductionFlag, upperItem;
        bool found;
    } cases[] = {
        {"deep enough", 4, 1, -1000, false, false, true},
        {"root", 4, 0, -1000, false, false, false},
        {"depth 1", 1, 1, -1000, false, false, false},
        {"below a null-move reduction", 4, 1, -1000, true, false, false},
        {"known to fail low", 4, 1, -1000, false, true, false},
        {"mated anyway", 4, 1, -MateThreshold, false, false, false},
    };
    for (const Case& c : cases) {
        auto player = playerAt("4k3/7p/8/8/8/8/P7/R3K3 w - - 0 1", 4);
        player->iterationDepth = 4;
        // The item says the score is at most -2000, below the alpha of -1000, so a search for a
        // best move is not worth its nodes. It carries NullMove and so adds no move to the list
        // itself.
        if (c.upperItem) player->storeMain<false>(-2000, 0, 1, Upper, NullMove);
        Move list[8];
        EXPECT_EQ(player->hashMoveList<false>(c.depth, c.ply, c.reductionFlag, c.alpha, list),
                  c.found ? 1 : 0)
            << c.what;
        EXPECT_EQ(player->nodes > 0, c.found) << c.what;
    }
}

TEST(NodeSearchRules, WithoutProbingTheRootLineOrdersTheMoves) {
    // In a null window far below the score the first move searched cuts off.
    struct Case {
        const char* what;
        int maxDepth;
        bool disabled;
        const char* line;
        bool first;
    } cases[] = {
        {"line move first", 4, true, "a2a3", true},
        {"line move invalid here", 4, true, "e1e3", false},
        {"beyond the deepest iteration", 1, true, "a2a3", false},
        {"tables in use", 4, false, "a2a3", false},
    };
    for (const Case& c : cases) {
        auto player = playerAt("4k3/7p/8/8/8/8/P7/R3K3 w - - 0 1", c.maxDepth);
        player->hashDisabled = c.disabled;
        player->iterationDepth = 1;
        Move line = NullMove;
        line.from = int8_t(squareOf(c.line));
        line.to = int8_t(squareOf(c.line + 2));
        // Row 0 is the line from the root and its index 1 the move expected at ply 1, the ply
        // searched below.
        player->plies[0].pv[1] = line;
        player->alphaBeta(2, 1, -1000, -999, false);
        // Where the line must not be used another move has to come first, so the test also relies
        // on a2a3 not heading the usual order.
        EXPECT_EQ(coordinates(player->plies[1].bestMove) == c.line, c.first) << c.what;
    }
}

TEST(NodeSearchRules, NodeWithoutLegalMovesScoresMateByPlyOrDrawAndIsStored) {
    struct Case {
        const char* fen;
        int score;
        // The mate score -MateScore + 2 is below the alpha of -100, hence Upper; the stalemate's 0
        // lies inside the window from -100 to 100, hence Exact.
        Bound bound;
    } cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", -MateScore + 2, Upper},
        {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 0, Exact},
    };
    for (const Case& c : cases) {
        auto player = playerAt(c.fen, 4);
        player->iterationDepth = 4;
        EXPECT_EQ(player->alphaBeta(3, 2, -100, 100, false), c.score) << c.fen;
        const HashItem item = player->mainHash.load(player->board.hashKey);
        EXPECT_EQ(item.key, player->board.hashKey) << c.fen;
        // The mate is stored as returned, counted from the root with this node at ply 2, not
        // turned into a distance from the node.
        EXPECT_EQ(item.score, c.score) << c.fen;
        EXPECT_EQ(item.bound, c.bound) << c.fen;
        EXPECT_FALSE(isPackedMove(item.bestMove)) << c.fen;
    }
}

// Searches with helper threads: stopped at random times by the clock and by
// the driver's requests, the move is always legal and the helpers leave the
// main thread's search as it was. Built with ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "movegen/moves_generator.h"
#include "search/search_threads.h"
#include "search_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

const char* const Positions[] = {
    nullptr,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 9",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",  // a mate in one
    "7k/8/8/8/8/8/8/K6R b - - 0 1",           // one legal reply... and more
};

bool isLegal(Board& board, const Move& wanted) {
    MovesGenerator generator(board);
    for (;;) {
        Move& move = generator.nextMove();
        if (move.to < 0) return false;
        const bool legal = board.makeMove(move);
        board.unmakeMove();
        if (legal && move.sameAs(wanted)) return true;
    }
}

// The line from the move on, each move legal where it is played.
bool lineIsLegal(Board board, const Move* line) {
    for (int i = 0; i < MaxPly && !line[i].isEmpty(); ++i) {
        if (!isLegal(board, line[i])) return false;
        board.makeMove(line[i]);
    }
    return true;
}

Player* polled = nullptr;
int pollsLeft = 0;
void stopAfterSomePolls() {
    if (--pollsLeft == 0) polled->stopRequested = true;
}

}  // namespace

TEST(ParallelSearch, StoppedAtRandomTimesPlaysLegalMoves) {
    std::mt19937 random(20261225);
    Player player;
    polled = &player;
    for (int threads : {2, 3, 4, 8}) {
        player.setThreads(threads);
        for (const char* fen : Positions) {
            for (int round = 0; round < 3; ++round) {
                ASSERT_TRUE(player.setPosition(fen));
                // By the clock, or by the driver after a few polls.
                SearchLimits limits = toDepth(DeepestSearch);
                if (round == 1) {
                    pollsLeft = 1 + int(random() % 20);
                    player.setPollInput(stopAfterSomePolls);
                } else {
                    limits.timeLimit = 1 + int(random() % 40);
                    player.setPollInput(nullptr);
                }
                SearchResult result;
                const bool found = player.think(result, nullptr, limits);
                ASSERT_TRUE(found) << threads << " threads, " << (fen ? fen : "start");
                Board board = player.board;
                EXPECT_TRUE(isLegal(board, result.bestMove)) << coordinates(result.bestMove);
                // The line may be a helper's: it starts with the move and holds.
                EXPECT_TRUE(result.pv[0].isEmpty() || result.pv[0].sameAs(result.bestMove));
                EXPECT_TRUE(lineIsLegal(board, result.pv))
                    << threads << " threads, " << (fen ? fen : "start");
            }
        }
    }
    player.setPollInput(nullptr);
}

TEST(ParallelSearch, HelpersFinishedLinesAreLegal) {
    // Helpers left to reach their deepest iteration on their own: the line
    // a game may take from them holds move after move.
    auto tables = std::make_unique<SharedTables>();
    ASSERT_TRUE(tables->main.create(16));
    ASSERT_TRUE(tables->quiesce.create(16));
    auto main = std::make_unique<SearchWorker>(*tables);
    SearchThreads helpers(*tables);
    ASSERT_EQ(helpers.resize(3), 3);
    for (const char* fen : Positions) {
        ASSERT_TRUE(main->board.setFromFen(fen ? fen : InitialFen));
        helpers.start(*main, 6);
        helpers.stop();  // waits until each is done
        const auto* deepest = helpers.deeperAndBetter(0, -InfiniteScore);
        ASSERT_NE(deepest, nullptr) << (fen ? fen : "start");
        EXPECT_GE(deepest->depth, 1);
        EXPECT_FALSE(deepest->pv[0].isEmpty());
        EXPECT_TRUE(lineIsLegal(main->board, deepest->pv)) << (fen ? fen : "start");
    }
}

TEST(ParallelSearch, HelpersLeaveTheOneThreadSearchAsItWas) {
    auto reference = playerAt(Positions[1]);
    SearchResult expected;
    ASSERT_TRUE(reference->think(expected, nullptr, toDepth(7)));

    auto player = playerAt(Positions[1]);
    player->setThreads(4);
    SearchResult threaded;
    ASSERT_TRUE(player->think(threaded, nullptr, toDepth(7)));
    EXPECT_GT(threaded.nodes, 0);
    // Back to one thread on a new game: the same search, node for node.
    player->setThreads(1);
    ASSERT_TRUE(player->setPosition(Positions[1]));
    SearchResult again;
    ASSERT_TRUE(player->think(again, nullptr, toDepth(7)));
    EXPECT_EQ(again.nodes, expected.nodes);
    EXPECT_TRUE(again.bestMove.sameAs(expected.bestMove));
    EXPECT_EQ(pvText(again), pvText(expected));
}

TEST(ParallelSearch, AnalysisAndSeveralLinesWithHelpers) {
    auto player = playerAt(Positions[3]);
    player->setThreads(3);
    SearchLimits limits = analysisTo(6);
    limits.lines = limits.linesShown = 3;
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, limits));
    EXPECT_EQ(result.depth, 6);
    EXPECT_EQ(result.lines.count, 3);
    Board board = player->board;
    for (int k = 0; k < result.lines.count; ++k) EXPECT_TRUE(isLegal(board, result.lines.firstMoves[k])) << k;
}

TEST(ParallelSearch, ThreadCountsStartAndEndAtAnyTime) {
    Player player;
    for (int threads : {8, 1, 256, 0, 5, -3, 2}) {
        player.setThreads(threads);
        EXPECT_GE(player.threadCount(), 1);
        EXPECT_LE(player.threadCount(), MaxSearchThreads);
    }
    EXPECT_EQ(player.threadCount(), 2);
    ASSERT_TRUE(player.setPosition(nullptr));
    SearchResult result;
    EXPECT_TRUE(player.think(result, nullptr, toDepth(4)));
    // The Player's end joins its helpers.
}

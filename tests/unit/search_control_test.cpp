// How a running search meets the driver: stops, requests, status lines,
// time extensions, and the Player's own settings.
#include <chrono>
#include <climits>
#include <sstream>
#include <thread>

#include "driver/xboard_output.h"
#include "movegen/move_history.h"
#include "movegen/moves_generator.h"
#include "search_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// A deep search that polls many times.
constexpr const char* Busy = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

struct PollScript {
    int calls = 0;
    int stopAtCall = 0;  // from this call on, set stopRequested ("?")
    int undoAtCall = 0;
    int statusAtCall = 0;
    int stopAfterFirstRootMove = 0;  // "?" once iteration 1 has a best move
    int64_t nodesAtStop = -1;
    int searchesAfterStop = 0;  // polls at a node count the stop did not see
    Player* player = nullptr;
};
PollScript script;

void scriptedPoll() {
    ++script.calls;
    Player& player = *script.player;
    if (script.nodesAtStop >= 0 && player.nodes != script.nodesAtStop) ++script.searchesAfterStop;
    if (script.calls == script.statusAtCall) player.requestStatus();
    if (script.calls == script.undoAtCall) player.requestUndo();
    const bool firstMoveDone = player.iterationDepth == 1 && !player.bestMove.isEmpty();
    if ((script.stopAtCall && script.calls >= script.stopAtCall) ||
        (script.stopAfterFirstRootMove && firstMoveDone)) {
        player.stopRequested = true;
        if (script.nodesAtStop < 0) script.nodesAtStop = player.nodes;
    }
}

std::unique_ptr<Player> scriptedPlayer(const char* fen, PollScript setup) {
    auto player = playerAt(fen);
    script = setup;
    script.player = player.get();
    player->setPollInput(scriptedPoll);
    return player;
}

}  // namespace

TEST(SearchControl, MoveNowStopIsFinalEvenWithARequestPending) {
    // A status request left pending (no output), then "?": the request is
    // served, nothing is searched again.
    auto player = scriptedPlayer(Busy, {.stopAtCall = 2, .statusAtCall = 1});
    SearchResult result;
    EXPECT_TRUE(player->think(result, nullptr, toDepth(32)));
    EXPECT_FALSE(result.bestMove.isEmpty());
    EXPECT_EQ(script.searchesAfterStop, 0);
    EXPECT_EQ(player->pendingCommand, 0);
}

TEST(SearchControl, NodeLimitStopsAtThePollPastItAsALimit) {
    // Checked where the search counts its nodes, with no input to read: a
    // stop of its own, which neither a command nor the clock made.
    auto player = playerAt(Busy, 32);
    for (const int64_t limit : {int64_t(1), int64_t(20000), int64_t(100000)}) {
        SearchLimits limits = toDepth(32);
        limits.nodeLimit = limit;
        SearchResult result;
        ASSERT_TRUE(player->think(result, nullptr, limits)) << limit;
        EXPECT_GE(player->nodes, limit);
        EXPECT_LT(player->nodes, std::max<int64_t>(limit, 2 * PollInterval) + 2 * PollInterval) << limit;
        EXPECT_EQ(player->stopCauses, StopByLimit) << limit;
        EXPECT_FALSE(result.bestMove.isEmpty());
    }
    // No more time for a search at its limit.
    player->stopRequested = true;
    player->iterationDepth = 5;
    SearchResult recorded;
    recorded.score = 300;
    EXPECT_FALSE(player->wantsMoreTime(-300, recorded));
}

TEST(SearchControl, FinalStopAfterAPositionChangeReturnsNoMove) {
    auto player = scriptedPlayer(Busy, {.stopAtCall = 1, .undoAtCall = 1});
    play(player->board, "e1g1");
    SearchResult result;
    EXPECT_FALSE(player->think(result, nullptr, toDepth(32)));
    EXPECT_EQ(player->board.historyCount, 0);
    EXPECT_EQ(script.searchesAfterStop, 0);
}

TEST(SearchControl, PendingTakeBackRestartsAnAnalysisOnTheNewPosition) {
    auto player = scriptedPlayer(Busy, {.undoAtCall = 1});
    play(player->board, "e1g1");
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, analysisTo(5)));
    EXPECT_EQ(player->board.historyCount, 0);
    EXPECT_EQ(result.depth, 5);
    // White is to move again: the move is White's, and legal here.
    EXPECT_EQ(codeColour(player->board.squares[result.bestMove.from]), White);
    EXPECT_TRUE(player->board.isPseudoLegal(result.bestMove));
}

TEST(SearchControl, PendingTakeBackEndsAGameSearchWithoutAMove) {
    // The GUI says what to play after a take-back: nothing is searched again.
    auto player = scriptedPlayer(Busy, {.undoAtCall = 1});
    play(player->board, "e1g1");
    SearchResult result;
    EXPECT_FALSE(player->think(result, nullptr, toDepth(5)));
    EXPECT_EQ(player->board.historyCount, 0);
    EXPECT_EQ(player->pendingCommand, 0);
    EXPECT_EQ(script.calls, 1);
}

TEST(SearchControl, StoppedFirstIterationStillGivesAMove) {
    // So many captures that the first iteration polls.
    auto player = scriptedPlayer("qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 1", {.stopAfterFirstRootMove = 1});
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, toDepth(8)));
    EXPECT_GE(script.nodesAtStop, 0);
    EXPECT_EQ(result.depth, 1);
    EXPECT_FALSE(result.bestMove.isEmpty());
}

TEST(SearchControl, StatusRequestPrintsOneLineAndTheSearchGoesOn) {
    auto player = scriptedPlayer(Busy, {.statusAtCall = 2});
    std::ostringstream out;
    XboardOutput lines(out);
    SearchResult result;
    ASSERT_TRUE(player->think(result, &lines, toDepth(5)));
    EXPECT_EQ(result.depth, 5);
    const std::string text = out.str();
    const size_t at = text.find("stat01: ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("stat01: ", at + 1), std::string::npos);
    std::istringstream line(text.substr(at + 8));
    long long elapsed, nodes;
    int depthDone, movesLeft, moveCount;
    std::string move;
    line >> elapsed >> nodes >> depthDone >> movesLeft >> moveCount >> move;
    EXPECT_EQ(nodes, 2 * PollInterval);
    EXPECT_EQ(moveCount, 48);
    EXPECT_GE(depthDone, 0);
    EXPECT_LE(movesLeft, moveCount);
    EXPECT_FALSE(move.empty());
}

TEST(SearchControl, StatusLineNumbers) {
    auto player = playerAt(nullptr, 6);
    player->rootBoard = player->board;
    player->iterationDepth = 5;
    player->rootMovesSearched = 18;
    player->rootMoveCount = 30;
    player->nodes = 123456;
    player->bestMove = findMove(player->board, "g1f3");

    player->requestStatus();
    player->printStatus(4321);
    EXPECT_EQ(player->pendingCommand, int(PlayerCommand::Status));  // no output: stays pending

    std::ostringstream out;
    XboardOutput lines(out);
    player->output = &lines;
    player->printStatus(4321);
    EXPECT_EQ(out.str(), "stat01: 432 123456 4 12 30 Nf3\n");
    EXPECT_EQ(player->pendingCommand, 0);

    // the previous iteration's move when this one has none yet
    out.str("");
    player->bestMove = NullMove;
    player->previousBestMove = findMove(player->board, "e2e4");
    player->requestStatus();
    player->printStatus(0);
    EXPECT_EQ(out.str(), "stat01: 0 123456 4 12 30 e4\n");

    out.str("");
    player->pendingCommand = int(PlayerCommand::Reserved);
    player->printStatus(0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(player->pendingCommand, 0);
}

TEST(SearchControl, OnlyAClockStopAfterADropAsksForMoreTime) {
    auto player = playerAt(nullptr, 6);
    const Move previous = findMove(player->board, "e2e4");
    const Move other = findMove(player->board, "d2d4");
    SearchResult recorded;
    recorded.bestMove = previous;
    recorded.score = 40;
    struct Case {
        const char* what;
        uint8_t causes;
        int depth, score;
        Move best;
        bool asks;
    } cases[] = {
        {"clock, score dropped", StopByClock, 5, -20, previous, true},
        {"clock, new best move", StopByClock, 5, 35, other, true},
        {"clock, steady", StopByClock, 5, 10, previous, false},
        {"clock, new move, tiny change", StopByClock, 5, 37, other, false},
        {"clock, score rose", StopByClock, 5, 140, previous, false},
        {"clock, rose with a new best move", StopByClock, 5, 100, other, false},
        {"clock, found a mate", StopByClock, 5, MateScore - 15, previous, false},
        {"clock, being mated", StopByClock, 5, -MateScore + 15, previous, true},
        {"clock, depth 2", StopByClock, 2, -200, previous, false},
        {"move now", StopByCommand, 5, -200, previous, false},
        {"clock then quit", StopByClock | StopByCommand, 5, -200, previous, false},
        {"pending take-back", StopByClock | StopByRequest, 5, -200, previous, false},
    };
    for (const Case& c : cases) {
        player->stopRequested = true;
        player->stopCauses = c.causes;
        player->iterationDepth = c.depth;
        player->bestMove = c.best;
        EXPECT_EQ(player->wantsMoreTime(c.score, recorded), c.asks) << c.what;
    }
    player->stopRequested = false;
    player->stopCauses = 0;
    player->iterationDepth = 5;
    EXPECT_FALSE(player->wantsMoreTime(-500, recorded));
}

// A stream that takes its time over every flush: the clock runs on while a
// thinking line is written, between two iterations.
class SlowStream : public std::ostream {
  public:
    SlowStream() : std::ostream(&buffer) {}

  private:
    struct SlowBuffer : std::stringbuf {
        int sync() override {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            return 0;
        }
    } buffer;
};

TEST(SearchControl, NoNewIterationAfterTheTimeIsUp) {
    // The first iterations take far fewer nodes than a poll interval, so
    // only the check between iterations sees that the time is up.
    auto player = playerAt(nullptr);
    SlowStream out;
    XboardOutput lines(out);
    SearchResult result;
    ASSERT_TRUE(player->think(result, &lines, toDepth(8, 10)));
    EXPECT_EQ(result.depth, 1);
    EXPECT_LT(result.nodes, PollInterval);
}

TEST(SearchControl, RootCopyCarriesTheGameHistory) {
    auto player = playerAt(nullptr);
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8"}) play(player->board, move);
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, toDepth(3)));
    ASSERT_NE(player->rootBoard.history, player->board.history);
    ASSERT_EQ(player->rootBoard.historyCount, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(player->rootBoard.history[i].hashAfter, player->board.history[i].hashAfter);
        EXPECT_EQ(player->rootBoard.history[i].hashBefore, player->board.history[i].hashBefore);
    }
}

TEST(PlayerSettings, SettersAndRequests) {
    Player player;
    EXPECT_EQ(player.currentLimits().maxDepth, 2);
    SearchLimits limits;
    for (int refused : {0, 33, -1}) {
        limits.limitDepth(refused);
        EXPECT_EQ(limits.maxDepth, 2);
    }
    limits.limitDepth(32);
    EXPECT_EQ(limits.maxDepth, 32);

    player.requestNewGame();
    player.requestUndo();
    player.requestStatus();
    EXPECT_EQ(player.pendingCommand, int(PlayerCommand::NewGame));

    player.pendingCommand = 0;
    player.savePendingFen(nullptr);
    EXPECT_EQ(player.pendingCommand, 0);
    const std::string longText(300, 'x');
    player.savePendingFen(longText.c_str());
    EXPECT_EQ(std::string(player.pendingFen), std::string(256, 'x'));
    EXPECT_EQ(player.pendingCommand, int(PlayerCommand::SetPosition));
    player.requestUndo();
    EXPECT_EQ(player.pendingCommand, int(PlayerCommand::SetPosition));
    EXPECT_FALSE(player.requestMove());
    EXPECT_EQ(player.pendingCommand, int(PlayerCommand::SetPosition));
    player.pendingCommand = 0;
    EXPECT_TRUE(player.requestMove());
    EXPECT_EQ(player.pendingCommand, int(PlayerCommand::Move));
}

TEST(PlayerSettings, HashSizeExponentRule) {
    Player player;
    EXPECT_EQ(player.mainHash.log2Size, 20);
    // Sizes out of range get the nearest one, and a size that is not a power
    // of two rounds down; either says it did.
    struct Case {
        int megabytes, exponent;
        int64_t inUse;
        bool asGranted;
    } cases[] = {{1, 14, 1, true},        {64, 20, 64, true},     {3, 15, 2, false},
                 {2047, 24, 1024, false}, {1024, 24, 1024, true}, {1000, 23, 512, false},
                 {100, 20, 64, false},    {0, 14, 1, false},      {-5, 14, 1, false},
                 {INT_MIN, 14, 1, false}};
    for (const Case& c : cases) {
        player.hashDisabled = true;
        const HashSizeReport report = player.setHashSize(c.megabytes);
        EXPECT_EQ(player.mainHash.log2Size, c.exponent) << c.megabytes;
        EXPECT_EQ(player.quiesceHash.log2Size, c.exponent) << c.megabytes;
        EXPECT_FALSE(player.hashDisabled) << c.megabytes;
        EXPECT_EQ(report.exponent, c.exponent) << c.megabytes;
        EXPECT_EQ(report.megabytes, c.inUse) << c.megabytes;
        EXPECT_EQ(report.asGranted, c.asGranted) << c.megabytes;
        EXPECT_FALSE(report.memoryShort) << c.megabytes;
    }
}

TEST(PlayerSettings, HashSizeLimitFollowsTheAddressSpace) {
    // 32 GB where addresses are 64 bits, 2047 MB where they are 32; beyond
    // the limit a request gets the limit's tables and says it did not get
    // its size. The rule alone: the largest tables are not allocated here.
    EXPECT_EQ(MaximumHashMegabytes, sizeof(void*) >= 8 ? 32768 : 2047);
    struct Case {
        int megabytes, exponent;
        bool inRange;
    } cases[] = {{32768, 29, true}, {32767, 28, true},   {4000, 25, true},    {2048, 25, true},
                 {2047, 24, true},  {100000, 29, false}, {INT_MAX, 29, false}};
    for (const Case& c : cases) {
        bool inRange = false;
        const int exponent = hashExponentFor(c.megabytes, inRange);
        if (c.megabytes <= MaximumHashMegabytes) {
            EXPECT_EQ(exponent, c.exponent) << c.megabytes;
            EXPECT_EQ(inRange, c.inRange) << c.megabytes;
        } else {
            bool limitInRange = false;
            EXPECT_EQ(exponent, hashExponentFor(MaximumHashMegabytes, limitInRange)) << c.megabytes;
            EXPECT_FALSE(inRange) << c.megabytes;
            if (MaximumHashMegabytes == 32768) {
                EXPECT_EQ(exponent, c.exponent) << c.megabytes;
            }
        }
    }
    // The megabytes said back are those of the exponent.
    EXPECT_EQ(hashMegabytes(29), 32768);
}

TEST(PlayerSettings, RefusedPositionChangesNothing) {
    auto player = playerAt(nullptr);
    play(player->board, "e2e4");
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, toDepth(4)));
    const uint64_t key = player->board.hashKey;
    const HashItem stored = player->mainHash.load(key);
    const uint32_t raises = player->history->at(result.bestMove.from, result.bestMove.to).alphaRaises;
    ASSERT_NE(stored.key, 0u);

    player->stopRequested = true;
    EXPECT_FALSE(player->setPosition("8/8/8/8/8/8/8/8 w - - 0 1"));
    EXPECT_FALSE(player->stopRequested);
    EXPECT_EQ(player->board.historyCount, 1);
    EXPECT_EQ(player->board.hashKey, key);
    EXPECT_EQ(player->mainHash.load(key).key, key);
    EXPECT_EQ(player->mainHash.load(key).bestMove, stored.bestMove);
    EXPECT_EQ(player->history->at(result.bestMove.from, result.bestMove.to).alphaRaises, raises);

    EXPECT_TRUE(player->setPosition(nullptr));
    EXPECT_EQ(player->board.historyCount, 0);
    EXPECT_EQ(player->mainHash.load(key).key, 0u);
}

TEST(PlayerSettings, PrincipalVariationRows) {
    Player player;
    player.setPosition(nullptr);
    player.iterationDepth = 4;
    const Move a = findMove(player.board, "e2e4"), b = findMove(player.board, "d2d4");
    player.plies[2].pv[2] = b;
    player.plies[2].pv[3] = a;
    player.updatePv(a, true, 1);
    EXPECT_TRUE(player.plies[1].pv[1].sameAs(a));
    EXPECT_TRUE(player.plies[1].pv[1].flags & MoveFlagGivesCheck);
    EXPECT_TRUE(player.plies[1].pv[2].sameAs(b));
    EXPECT_TRUE(player.plies[1].pv[3].sameAs(a));
    // nothing beyond the iteration's depth
    player.updatePv(b, false, 5);
    EXPECT_TRUE(player.plies[5].pv[5].isEmpty());
    // an empty move ends the copy
    player.plies[2].pv[2] = NullMove;
    player.plies[1].pv[3] = b;
    player.updatePv(b, false, 1);
    EXPECT_TRUE(player.plies[1].pv[2].isEmpty());
    EXPECT_TRUE(player.plies[1].pv[3].sameAs(b));
}

// A position whose first root move alone takes far longer than a second:
// the clock stops it all the same, and the move known best goes out.
TEST(SearchControl, ClockStopsEvenTheFirstRootMoveAndPlaysTheBestKnown) {
    const char* crowded = "KQQQQQQQ/QQRRBBNN/qqrrbbnn/qqqqqqq1/8/8/8/7k w - - 0 1";
    for (bool withHashMove : {false, true}) {
        SCOPED_TRACE(withHashMove ? "a hash move" : "no hash move");
        auto player = playerAt(crowded);
        Move expected = player->bestKnownMove();
        ASSERT_FALSE(expected.isEmpty());
        if (withHashMove) {
            // The tables' move comes before the generator's first.
            MovesGenerator generator(player->board);
            for (;;) {
                Move& move = generator.nextMove();
                ASSERT_GE(move.to, 0);
                const bool legal = player->board.makeMove(move);
                player->board.unmakeMove();
                if (legal && !move.sameAs(expected)) {
                    expected = move;
                    break;
                }
            }
            player->storeMain<false>(0, 1, 0, Exact, expected);
            ASSERT_TRUE(player->bestKnownMove().sameAs(expected));
        }
        SearchResult result;
        ASSERT_TRUE(player->think(result, nullptr, toDepth(8, 50)));
        EXPECT_EQ(result.depth, 0);
        EXPECT_TRUE(result.bestMove.sameAs(expected));
        EXPECT_TRUE(player->board.isPseudoLegal(result.bestMove));
    }
}

TEST(SearchControl, ASpentClockAnswersWithoutASearch) {
    auto player = playerAt(Busy, 8);
    SearchResult result;
    SearchLimits limits = toDepth(8);
    ASSERT_TRUE(player->answerAtOnce(result, limits));
    EXPECT_EQ(player->nodes, 0);
    EXPECT_TRUE(result.bestMove.sameAs(player->bestKnownMove()));
    EXPECT_TRUE(player->board.isPseudoLegal(result.bestMove));
    // The moves the GUI left out are not played.
    const Move first = result.bestMove;
    limits.rootMoves.positionKey = player->board.hashKey;
    limits.rootMoves.excluded.add(first);
    ASSERT_TRUE(player->answerAtOnce(result, limits));
    EXPECT_FALSE(result.bestMove.sameAs(first));
    EXPECT_TRUE(player->board.isPseudoLegal(result.bestMove));
    // Mated: no move.
    auto mated = playerAt("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 8);
    EXPECT_FALSE(mated->answerAtOnce(result, limits));
}

TEST(SearchControl, RequestsThatChangeNothingStillSearchAgain) {
    // Each request is left at the first poll of the first search.
    // A second search of the same position meets warm tables: its count
    // tells which search a result comes from.
    auto baseline = scriptedPlayer(Busy, {});
    SearchResult result;
    ASSERT_TRUE(baseline->think(result, nullptr, toDepth(5)));
    const int64_t firstSearch = result.nodes;
    ASSERT_TRUE(baseline->think(result, nullptr, toDepth(5)));
    const int64_t secondSearch = result.nodes;
    ASSERT_NE(firstSearch, secondSearch);

    // In an analysis, a take-back with no move to take back stops the
    // search, which then runs again in full.
    auto undo = scriptedPlayer(Busy, {.undoAtCall = 1});
    ASSERT_TRUE(undo->think(result, nullptr, analysisTo(5)));
    EXPECT_EQ(undo->pendingCommand, 0);
    EXPECT_EQ(undo->board.historyCount, 0);
    EXPECT_EQ(result.depth, 5);

    // A status request without output stays pending through the search and
    // is cleared afterwards; the search runs once more.
    auto status = scriptedPlayer(Busy, {.statusAtCall = 1});
    ASSERT_TRUE(status->think(result, nullptr, toDepth(5)));
    EXPECT_EQ(status->pendingCommand, 0);
    EXPECT_EQ(result.nodes, secondSearch);

    // A new position received with no text keeps the game.
    auto player = scriptedPlayer(Busy, {});
    const uint64_t key = player->board.hashKey;
    player->savePendingFen("");
    ASSERT_TRUE(player->think(result, nullptr, analysisTo(5)));
    EXPECT_EQ(player->board.hashKey, key);
    EXPECT_EQ(player->pendingCommand, 0);
}

namespace {

// Once iteration 5 has confirmed its move, the clock is set to run out at the
// next poll and the recorded score is raised well above the iteration's, as
// if the score had just dropped.
struct DropScript {
    Player* player = nullptr;
    SearchResult* result = nullptr;
    bool dropped = false;
    int grants = 0;
} drop;

void dropInIterationFive() {
    Player& player = *drop.player;
    if (drop.dropped || player.iterationDepth != 5 || !player.bestMoveConfirmed) return;
    drop.dropped = true;
    player.setTimeLimit(1);
    drop.result->score = int16_t(drop.result->score + 500);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

constexpr int Grant = 100000;
int grantTime() {
    ++drop.grants;
    return Grant;
}

}  // namespace

TEST(SearchControl, ClockStopAfterAScoreDropIsExtendedAndRepeatsTheDepth) {
    auto player = playerAt(Busy);
    SearchResult result;
    drop = {player.get(), &result};
    player->setPollInput(dropInIterationFive);
    player->setExtraTime(grantTime);
    std::ostringstream out;
    XboardOutput thinking(out);
    ASSERT_TRUE(player->think(result, &thinking, toDepth(6)));
    ASSERT_TRUE(drop.dropped);
    EXPECT_EQ(drop.grants, 1);
    EXPECT_EQ(player->currentLimits().timeLimit, 1 + Grant);
    EXPECT_EQ(result.depth, 6);
    // The stopped run of depth 5 is not recorded; its second run is.
    std::istringstream lines(out.str());
    std::string line;
    int depthFiveLines = 0;
    while (std::getline(lines, line)) depthFiveLines += line.rfind("5 ", 0) == 0;
    EXPECT_EQ(depthFiveLines, 1) << out.str();
}

TEST(SearchControl, ThinkingLineStopsAtTheFirstMoveItCannotPlay) {
    auto player = playerAt(nullptr, 5);
    Move offBoard;  // e2 to e5: no such move here
    offBoard.from = makeSquare(4, 1);
    offBoard.to = makeSquare(4, 4);
    struct Case {
        std::vector<const char*> line;
        int depth;
        const char* expected;
    } cases[] = {
        {{"e2e4", "e7e5", "g1f3"}, 3, "3 -12 345 6789012345 e4 e5 Nf3\n"},
        {{"e2e4", "e7e5", "g1f3"}, 2, "2 -12 345 6789012345 e4 e5\n"},
        {{"e2e4", nullptr, "e7e5"}, 3, "3 -12 345 6789012345 e4 \n"},
        // Black ignores the check: listed, but not legal
        {{"e2e4", "d7d6", "f1b5", "g8f6"}, 4, "4 -12 345 6789012345 e4 d6 Bb5+ \n"},
        {{}, 3, "3 -12 345 6789012345\n"},
    };
    for (Case& c : cases) {
        SearchResult result;
        result.depth = c.depth;
        result.score = -12;
        result.nodes = 6789012345LL;
        player->startClock = 1000;
        player->lastIterationClock = 4459;
        Board line = player->board;
        // Each move is found after the ones before it; the last is not played.
        bool playable = true;
        for (size_t i = 0; i < c.line.size(); ++i) {
            if (!c.line[i]) {
                result.pv[i] = offBoard;
                playable = false;
                continue;
            }
            result.pv[i] = findMove(line, c.line[i]);
            if (playable && i + 1 < c.line.size()) play(line, c.line[i]);
        }
        player->rootBoard = player->board;
        std::ostringstream out;
        XboardOutput lines(out);
        player->output = &lines;
        player->printThinking(result);
        EXPECT_EQ(out.str(), c.expected);
    }
}

namespace {

Player* positionChanger = nullptr;
bool positionChanged = false;

// A new position, asked for once iteration 5 has finished its first root
// move, so that the stopped iteration would count if it were recorded.
void newPositionMidIteration() {
    Player& player = *positionChanger;
    if (positionChanged || player.iterationDepth != 5 || player.rootMovesSearched < 1) return;
    player.savePendingFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    positionChanged = true;
}

}  // namespace

TEST(SearchControl, NoThinkingLineOfAPositionLeftBehind) {
    auto player = playerAt(Busy);
    positionChanger = player.get();
    player->setPollInput(newPositionMidIteration);
    std::ostringstream out;
    XboardOutput thinking(out);
    SearchResult result;
    // A game's search ends on the new position without a move.
    EXPECT_FALSE(player->think(result, &thinking, toDepth(6)));
    ASSERT_TRUE(positionChanged);
    // Depths 1 to 4 of the old position, none of the stopped fifth.
    std::istringstream lines(out.str());
    std::vector<int> depths;
    for (std::string line; std::getline(lines, line);) depths.push_back(std::stoi(line));
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 4})) << out.str();
    EXPECT_NE(player->board.hashKey, positionChanger->rootBoard.hashKey);
}

TEST(SearchControl, AStoppingSearchReadsNoMoreInput) {
    // "?" on the third poll: no poll reads input after it, whatever the
    // node count.
    auto player = scriptedPlayer(Busy, {.stopAtCall = 3});
    SearchResult result;
    EXPECT_TRUE(player->think(result, nullptr, toDepth(32)));
    EXPECT_EQ(script.calls, 3);
}

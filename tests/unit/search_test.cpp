/*
 * The tests drive a Player in two ways. Most set up a position and call think with a depth limit,
 * then compare the move, score, depth and node count in the SearchResult. The others call inner
 * steps such as alphaBeta, quiesceMove, nullMoveTest or pollSearch directly, and so must first set
 * the state those steps read, such as iterationDepth, nodes or the clock. Poll callbacks take no
 * arguments and report through file-level variables, which a test has to reset before it starts
 * polling.
 */
#include <sstream>
#include <vector>

#include "driver/xboard_output.h"
#include "eval/evaluate.h"
#include "movegen/move_history.h"
#include "search/clock.h"
#include "search_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

int pollCalls = 0;
void countPoll() { ++pollCalls; }

// The node counts at which the search polled.
const Player* polledPlayer = nullptr;
std::vector<int64_t> pollNodes;
// Reads through polledPlayer without a null check, so the pointer must be set to the searching
// player before the search can poll.
void recordPoll() { pollNodes.push_back(polledPlayer->nodes); }

}  // namespace

TEST(Search, FindsForcedMatesWithTheirLinesAndPlyScores) {
    struct Case {
        const char* fen;
        std::vector<std::string> line;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", {"d1d8"}},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", {"d5f6", "g7f6", "c4f7"}},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", {"f6a6", "f7f6", "e5f6", "g8g7", "a6a8"}},
    };
    for (const Case& c : cases) {
        // Half-moves of both sides count: the line d5f6 g7f6 c4f7 has three entries, so the
        // expected score is MateScore - 3 for a mate in two moves.
        const int plies = int(c.line.size());
        // In analysis the search runs to the mate's full length and keeps its line.
        auto player = playerAt(c.fen);
        SearchResult result;
        ASSERT_TRUE(player->think(result, nullptr, analysisTo(plies))) << c.fen;
        EXPECT_EQ(result.score, MateScore - plies) << c.fen;
        EXPECT_EQ(pvText(result), c.line) << c.fen;

        // Outside analysis the search ends on the mate score.
        auto quick = playerAt(c.fen);
        SearchResult stopped;
        ASSERT_TRUE(quick->think(stopped, nullptr, toDepth(8)));
        EXPECT_EQ(stopped.score, MateScore - plies) << c.fen;
        EXPECT_EQ(coordinates(stopped.bestMove), c.line[0]) << c.fen;
        // The longest mate here takes 5 plies. A final depth below the limit of 8 therefore shows
        // that the score ended the search, not the limit.
        EXPECT_LT(stopped.depth, 8) << c.fen;
    }
}

TEST(Search, TakesTheHangingQueenAndLeavesThePoisonedOne) {
    auto hanging = playerAt("rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    SearchResult result;
    ASSERT_TRUE(hanging->think(result, nullptr, toDepth(5)));
    EXPECT_EQ(coordinates(result.bestMove), "f3h4");
    EXPECT_GT(result.score, 700);

    // Rook takes queen walks into a back-rank mate.
    auto poisoned = playerAt("4r1k1/3q1ppp/8/8/8/8/2Q2PPP/3R2K1 w - - 0 1");
    ASSERT_TRUE(poisoned->think(result, nullptr, toDepth(5)));
    // Once the rook has left d1, e8e1 is mate: the queen on c2 can neither take on e1 nor step in
    // on f1.
    EXPECT_NE(coordinates(result.bestMove), "d1d7");
    EXPECT_GT(result.score, -100);
}

TEST(Search, AvoidsStalemateWhenWinning) {
    // Queen takes rook stalemates the bare king; the win is elsewhere.
    auto player = playerAt("k7/2Q5/1K6/8/8/8/8/2r5 w - - 0 1");
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, toDepth(4)));
    EXPECT_NE(coordinates(result.bestMove), "c7c1");
    EXPECT_GT(result.score, 500);

    // With no move at all the search finds nothing and says so.
    auto stalemated = playerAt("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1");
    // The queen on c7 and the king on b6 cover a7, b7 and b8 without giving check. The result
    // still holds the previous search's values when it is passed in, so the empty move and depth 0
    // also show that think resets it when it returns false.
    EXPECT_FALSE(stalemated->think(result, nullptr, toDepth(4)));
    EXPECT_TRUE(result.bestMove.isEmpty());
    EXPECT_EQ(result.depth, 0);
}

TEST(Search, SingleLegalMoveIsAnsweredAfterOneIteration) {
    auto player = playerAt("k7/8/8/8/8/8/1q6/K7 w - - 0 1");
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, toDepth(6)));
    // The king is in check, a2 and b1 are covered, and the queen on b2 is unprotected. Taking it
    // is the only legal move, so further iterations could not change the answer.
    EXPECT_EQ(coordinates(result.bestMove), "a1b2");
    EXPECT_EQ(result.depth, 1);

    // Analysis keeps going.
    ASSERT_TRUE(player->think(result, nullptr, analysisTo(6)));
    EXPECT_EQ(result.depth, 6);
}

TEST(Search, MaxDepthOneRunsOneIteration) {
    auto player = playerAt(nullptr);
    std::ostringstream out;
    XboardOutput thinking(out);
    SearchResult result;
    ASSERT_TRUE(player->think(result, &thinking, toDepth(1)));
    EXPECT_EQ(result.depth, 1);
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // With a start position of 0, rfind matches only at the very beginning, so this asks whether
    // the text starts with depth 1.
    EXPECT_EQ(text.rfind("1 ", 0), 0u) << text;
}

TEST(Search, ThinkingLineCarriesDepthScoreTimeNodesAndLine) {
    auto player = playerAt("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    std::ostringstream out;
    XboardOutput thinking(out);
    SearchResult result;
    ASSERT_TRUE(player->think(result, &thinking, toDepth(3)));
    std::istringstream line(out.str());
    int depth, score, elapsed;
    long long nodes;
    std::string move;
    line >> depth >> score >> elapsed >> nodes >> move;
    // The limit is 3, but the mate in one is found in the first iteration, which ends the search.
    // That is also why the node count printed on this first line can equal the final one.
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(score, 100001);  // mate in 1, as the protocol writes it
    EXPECT_EQ(nodes, result.nodes);
    EXPECT_EQ(move, "Rd8#");
    // The XboardOutput is local to the test, so the player must not keep a pointer to it after
    // think returns.
    EXPECT_EQ(player->output, nullptr);
}

TEST(Search, ThinkingLinesWriteMatesInMoves) {
    struct Case {
        int score;
        long printed;
    };
    // Plies are halved and rounded up, then added to 100000: 3 plies print 100002 and 49 print
    // 100025. The side being mated gets the same number negated, so 4 plies print -100002. One
    // point inside MateThreshold the score is printed unchanged, as 31949.
    const Case cases[] = {
        {MateScore - 1, 100001},    {MateScore - 3, 100002},      {MateScore - 49, 100025},
        {-MateScore + 2, -100001},  {-MateScore + 4, -100002},    {MateThreshold, 100025},
        {MateThreshold - 1, 31949}, {-MateThreshold + 1, -31949}, {0, 0},
    };
    auto player = playerAt(nullptr, 1);
    for (const Case& c : cases) {
        std::ostringstream out;
        XboardOutput thinking(out);
        player->output = &thinking;
        SearchResult result;
        result.score = int16_t(c.score);
        player->printThinking(result);
        // A fresh result has depth, time and nodes at zero and no line of moves, so only the score
        // differs from case to case.
        EXPECT_EQ(out.str(), "0 " + std::to_string(c.printed) + " 0 0\n") << c.score;
    }
    // The pointer last set refers to an object that ended with its pass of the loop, so it is
    // cleared before the player is used or destroyed.
    player->output = nullptr;
}

TEST(Search, RepetitionIsScoredAsDraw) {
    // A queen down, Black can repeat the position a third time.
    auto player = playerAt("4k3/8/7n/8/8/8/8/1N1QK3 b - - 0 1");
    // The position with the black knight on g8, the white one on b1 and White to move arises after
    // the first and the fifth move. Playing f6g8 now makes it the third time and scores 0, while
    // other moves leave Black a queen down.
    for (const char* move : {"h6g8", "b1c3", "g8f6", "c3b1", "f6g8", "b1c3", "g8f6", "c3b1"})
        play(player->board, move);
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, toDepth(5)));
    EXPECT_EQ(coordinates(result.bestMove), "f6g8");
    EXPECT_EQ(result.score, 0);
    EXPECT_EQ(player->board.historyCount, 8);  // the board is left as found
}

TEST(Search, ScoresAtThePlyLimitAreNeverWindowBounds) {
    auto player = playerAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 4);
    player->iterationDepth = 4;
    const int stand = evaluate(player->board);
    // Three plies of depth remain, but at MaxPly the search goes no deeper and returns the static
    // evaluation.
    EXPECT_EQ(player->alphaBeta(3, MaxPly, -InfiniteScore, InfiniteScore, false), stand);
    EXPECT_EQ(player->alphaBeta(3, MaxPly, -120, 120, false), -120);
    EXPECT_EQ(player->quiesce(0, MaxPly, -InfiniteScore, InfiniteScore, 0), stand);
    EXPECT_EQ(player->quiesce(0, MaxPly, -120, 120, 0), -120);
    player->stopRequested = true;
    // Ply 3 is far from the limit, so here it is the stop request that makes quiescence answer
    // with the static evaluation.
    EXPECT_EQ(player->quiesce(0, 3, -InfiniteScore, InfiniteScore, 0), stand);
}

TEST(Search, NodeCountsAre64Bit) {
    static_assert(sizeof(SearchResult::nodes) == 8 && sizeof(SearchResult::iterationNodes) == 8);
    static_assert(sizeof(Player::nodes) == 8 && sizeof(Player::iterationNodes) == 8);
    // The poll interval still divides a count past 2^32.
    auto player = playerAt(nullptr, 2);
    pollCalls = 0;
    player->setPollInput(countPoll);
    // The count leaps over many intervals at once, yet one call of pollSearch polls once:
    // intervals passed in a single jump are not made up one by one.
    player->nodes = (int64_t(1) << 32) + PollInterval;
    player->pollSearch();
    EXPECT_EQ(pollCalls, 1);
}

TEST(Search, PollsAtTheFirstPointAtOrPastEachInterval) {
    // The count can move by more than one between two polling points; no
    // interval may be skipped, whatever the tree looks like.
    const struct {
        const char* fen;
        int depth;
    } cases[] = {{nullptr, 7},
                 {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 7},
                 {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 10}};
    for (const auto [fen, depth] : cases) {
        SCOPED_TRACE(fen ? fen : "startpos");
        auto player = playerAt(fen);
        polledPlayer = player.get();
        pollNodes.clear();
        player->setPollInput(recordPoll);
        SearchResult result;
        ASSERT_TRUE(player->think(result, nullptr, toDepth(depth)));
        // A tree with few nodes would let the checks below pass with hardly a poll made, so at
        // least eight full intervals are required.
        ASSERT_GT(result.nodes, 8 * PollInterval);
        // Integer division drops the unfinished interval: a search that ends halfway through its
        // ninth interval has polled eight times.
        EXPECT_EQ(int64_t(pollNodes.size()), result.nodes / PollInterval);
        for (std::size_t k = 0; k < pollNodes.size(); ++k) {
            EXPECT_GE(pollNodes[k], int64_t(k + 1) * PollInterval) << "poll " << k + 1;
            // Poll k + 1 must come at or after its own multiple and fewer than 64 nodes late.
            // Together with the total above, this rules out early, skipped and doubled polls.
            EXPECT_LT(pollNodes[k], int64_t(k + 1) * PollInterval + 64) << "poll " << k + 1;
        }
    }
}

TEST(Search, FullWindowMarginsDoNotSilenceTheReplies) {
    // Nearly even, no checks for Black; the queen steps where a pawn takes it. With
    // beta 32767 the margin must not wrap into "capture nothing".
    auto player = playerAt("2b2b1k/6pp/4p2n/8/8/8/PP6/K2Q4 w - - 0 1", 1);
    player->iterationDepth = 1;
    Move move = findMove(player->board, "d1d5");
    int alpha = -InfiniteScore, searched = 0;
    player->searchMove<false>(1, 0, alpha, InfiniteScore, move, searched, false);
    // searchMove reports through alpha, which started at the lowest bound and so now holds the
    // score of d1d5. Black's e6d5 wins the queen. If the margin pruned that capture, alpha would
    // stay near the even score of the position.
    EXPECT_LT(alpha, -500);
}

TEST(Search, NullMoveOnlyWhereItsConditionsHold) {
    // The root, ply 49, depth 1 and third iteration cases repeat the first position and change a
    // single number, so a failure points at one condition.
    struct Case {
        const char* what;
        const char* fen;
        int depth, ply, iteration;
        bool tried;
    } cases[] = {
        {"all conditions hold", "r3k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1", 4, 2, 4, true},
        {"in check", "r3k3/pp6/8/8/8/8/PP6/4K2r w - - 0 1", 4, 2, 4, false},
        {"root", "r3k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1", 4, 0, 4, false},
        {"ply 49", "r3k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1", 4, 49, 4, false},
        {"depth 1", "r3k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1", 1, 2, 4, false},
        {"third iteration", "r3k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1", 4, 2, 3, false},
        {"king and pawns", "r3k3/pp6/8/8/8/8/PPPPPP2/4K3 w - - 0 1", 4, 2, 4, false},
        {"rook without pawns", "r3k3/pp6/8/8/8/8/8/R3K3 w - - 0 1", 4, 2, 4, false},
    };
    for (const Case& c : cases) {
        auto player = playerAt(c.fen, 8);
        player->iterationDepth = c.iteration;
        player->nullMoveTest<false>(c.depth, c.ply, -20, -19);
        // The player is new in each case and its node count starts at zero, so a count above zero
        // means that the null move was searched.
        EXPECT_EQ(player->nodes > 0, c.tried) << c.what;
    }
}

TEST(Search, QuiescenceCountsCutoffsOfQuietMoves) {
    auto player = playerAt("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 2);
    player->iterationDepth = 1;
    // Emptied so that the counts read below come from this one move alone.
    player->history->clear();
    Move check = findMove(player->board, "a1a8");
    int alpha = -InfiniteScore, searched = 0;
    player->quiesceMove<false>(0, 1, alpha, InfiniteScore, check, searched);
    const MoveHistoryEntry& entry = player->history->at(check.from, check.to);
    EXPECT_EQ(entry.cutoffs + entry.noCutoffs, 1u);
    // Any real score beats an alpha of -InfiniteScore, so the single try must be recorded as
    // exactly one raise.
    EXPECT_EQ(entry.alphaRaises, 1u);
}

TEST(Search, TimedSearchReadsTheClockBetweenPolls) {
    // Past the limit at a count between two polls: the clock alone stops
    // the search; the input waits for the next poll.
    auto player = playerAt(nullptr, 2);
    player->iterationDepth = 2;  // past the first root move
    pollCalls = 0;
    player->setPollInput(countPoll);
    player->startClock = clockMilliseconds() - 100;
    // One node short of the third multiple of the clock interval. The first pollSearch call takes
    // note of this count, so the second, at the same count, finds no new multiple and leaves the
    // clock unread although 100 ms have passed against a limit of 50.
    player->nodes = 3 * ClockCheckInterval - 1;
    player->setTimeLimit(0);
    player->pollSearch();
    EXPECT_FALSE(player->stopRequested);  // no limit, no clock
    player->setTimeLimit(50);
    player->pollSearch();
    EXPECT_FALSE(player->stopRequested);  // no multiple of the interval passed since
    // Two nodes counted between polling points pass the multiple.
    player->nodes += 2;
    // The count goes from one below the multiple to one above it and never equals it, so a test
    // for an exact multiple would miss the stop.
    player->pollSearch();
    EXPECT_TRUE(player->stopRequested);
    // Compared for equality, so no other cause may have been recorded beside the clock.
    EXPECT_EQ(player->stopCauses, StopByClock);
    EXPECT_EQ(pollCalls, 0);
}

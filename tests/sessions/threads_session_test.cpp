// Helper threads over both protocols, against the real engine binary:
// "cores" and Threads, an analysis and pondering with helpers, and "quit"
// while they search.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>

#include "support/engine_process.h"

using morvane::testing::EngineSession;

namespace {

int linesMatching(const std::string& text, const std::regex& pattern) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, pattern)) ++count;
    return count;
}

bool waitForMatches(EngineSession& engine, const std::regex& pattern, int count, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (linesMatching(engine.outputSoFar(), pattern) < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine.collect(0.02);
    }
    return true;
}

// A line matching after the first `from` characters of the output.
bool waitForMatchAfter(EngineSession& engine, std::size_t from, const std::regex& pattern,
                       double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (linesMatching(engine.outputSoFar().substr(from), pattern) < 1) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine.collect(0.02);
    }
    return true;
}

// The count of the first line matching `pattern`, whose group 1 is it; -1
// when none matches.
long long firstCount(const std::string& text, const std::regex& pattern) {
    std::istringstream lines(text);
    std::smatch found;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, found, pattern)) return std::stoll(found[1]);
    return -1;
}

const std::regex XboardDepthOne("^ *1 +-?[0-9]+ ");
const std::regex XboardDepthSix("^ *6 +-?[0-9]+ ");

}  // namespace

TEST(ThreadsSession, CoresOutOfRangeIsSaidAndTheNearestCountUsed) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nprotover 2\ncores 0\ncores 999\ncores 3\nping 1\n"));
    ASSERT_TRUE(engine.waitForLine("pong 1")) << engine.outputSoFar();
    const std::string output = engine.outputSoFar();
    EXPECT_NE(output.find(" smp=1"), std::string::npos);
    EXPECT_NE(output.find("telluser cores 0: 1 used"), std::string::npos) << output;
    EXPECT_NE(output.find("telluser cores 999: 256 used"), std::string::npos) << output;
    EXPECT_EQ(output.find("telluser cores 3"), std::string::npos) << output;
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish(10).exitCode, 0);
}

TEST(ThreadsSession, AnAnalysisWithHelpersEndsAtQuit) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nprotover 2\ncores 4\npost\nanalyze\n"));
    ASSERT_TRUE(waitForMatches(engine, XboardDepthSix, 1)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish(10).exitCode, 0);
}

TEST(ThreadsSession, CoresWhilePonderingStartsThePonderSearchAgain) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nnew\nhard\npost\nlevel 0 1 0\ntime 600\notim 600\ne2e4\n"));
    const std::regex hint("^Hint: ");
    ASSERT_TRUE(waitForMatches(engine, hint, 1)) << engine.outputSoFar();
    // The engine's own search and the ponder search each began at depth 1.
    ASSERT_TRUE(waitForMatches(engine, XboardDepthOne, 2)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("cores 3\n"));
    // Only a ponder search started again shows depth 1 before the reply comes.
    ASSERT_TRUE(waitForMatches(engine, XboardDepthOne, 3)) << engine.outputSoFar();
    const std::string output = engine.outputSoFar();
    const std::string reply = output.substr(
        output.rfind("Hint: ") + 6, output.find('\n', output.rfind("Hint: ")) - output.rfind("Hint: ") - 6);
    ASSERT_TRUE(engine.send("time 600\notim 600\n" + reply + "\n"));
    const std::regex move("^move ");
    ASSERT_TRUE(waitForMatches(engine, move, 2, 15)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish(10).exitCode, 0);
}

TEST(ThreadsSession, UciThreadsSearchStopAndQuit) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("uci\nsetoption name Threads value 4\nisready\n"));
    ASSERT_TRUE(engine.waitForLine("readyok")) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("position startpos moves e2e4\ngo movetime 300\n"));
    const std::regex bestmove("^bestmove [a-h][1-8][a-h][1-8]");
    ASSERT_TRUE(waitForMatches(engine, bestmove, 1)) << engine.outputSoFar();
    // Each wait is for the new search's own line: the last one may have
    // reached the depth too.
    std::size_t from = engine.outputSoFar().size();
    ASSERT_TRUE(engine.send("position startpos\ngo infinite\n"));
    ASSERT_TRUE(waitForMatchAfter(engine, from, std::regex("^info depth 6 "))) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("stop\n"));
    ASSERT_TRUE(waitForMatches(engine, bestmove, 2)) << engine.outputSoFar();
    // Quit while four threads search.
    from = engine.outputSoFar().size();
    ASSERT_TRUE(engine.send("go infinite\n"));
    ASSERT_TRUE(waitForMatchAfter(engine, from, std::regex("^info depth 5 "))) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish(10).exitCode, 0);
}

// Every search counts its own nodes: the lines of a search after a long one
// count none of the long one's, which the helpers' counts still held until
// they began, or all along when they sat the search out.
TEST(ThreadsSession, EverySearchCountsOnlyItsOwnNodes) {
    const std::regex depthOne("^info depth 1 .* nodes ([0-9]+) ");
    const std::regex depthTwo("^info depth 2 .* nodes ([0-9]+) ");
    const std::regex bestmove("^bestmove ");
    struct Case {
        const char* search;
        bool helpersSitOut;
    };
    const Case cases[] = {
        {"go ponder", false},
        {"go depth 2", false},
        // A level plays without the helpers.
        {"setoption name Skill Level value 5\ngo depth 2", true},
    };
    EngineSession engine;
    ASSERT_TRUE(engine.send("uci\nsetoption name Threads value 4\nisready\n"));
    ASSERT_TRUE(engine.waitForLine("readyok")) << engine.outputSoFar();
    int answers = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.search);
        // The long search: the helpers' counts end far above a depth-1
        // search's. How far its lines show depends on the table the searches
        // before left, so none of its counts is a measure.
        ASSERT_TRUE(engine.send("position startpos\ngo nodes 400000\n"));
        ASSERT_TRUE(waitForMatches(engine, bestmove, ++answers, 120)) << engine.outputSoFar();
        const std::size_t from = engine.outputSoFar().size();
        ASSERT_TRUE(engine.send(std::string("position startpos moves e2e4 e7e5\n") + test.search + "\n"));
        ASSERT_TRUE(waitForMatchAfter(engine, from, depthTwo)) << engine.outputSoFar();
        ASSERT_TRUE(engine.send("stop\n"));
        ASSERT_TRUE(waitForMatches(engine, bestmove, ++answers)) << engine.outputSoFar();
        const std::string next = engine.outputSoFar().substr(from);
        const long long first = firstCount(next, depthOne);
        ASSERT_GE(first, 0) << next;
        // Within a search the count never falls: a first line holding the
        // last search's count is above the lines after it.
        EXPECT_LE(first, firstCount(next, depthTwo)) << next;
        // Without helpers the count is the main thread's alone: a few dozen
        // nodes at depth 1, however fast the machine.
        if (test.helpersSitOut) {
            EXPECT_LT(first, 1000) << next;
        }
    }
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish(10).exitCode, 0);
}

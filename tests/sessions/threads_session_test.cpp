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
    ASSERT_TRUE(engine.send("position startpos\ngo infinite\n"));
    ASSERT_TRUE(waitForMatches(engine, std::regex("^info depth 6 "), 1)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("stop\n"));
    ASSERT_TRUE(waitForMatches(engine, bestmove, 2)) << engine.outputSoFar();
    // Quit while four threads search.
    ASSERT_TRUE(engine.send("go infinite\n"));
    ASSERT_TRUE(waitForMatches(engine, std::regex("^info depth 5 "), 2)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish(10).exitCode, 0);
}

// Every search counts its own nodes: the first line of a search after a
// long one, a ponder search or not, counts none of the long one's, which
// the helpers' counts still held until they began.
TEST(ThreadsSession, EverySearchCountsOnlyItsOwnNodes) {
    const std::regex firstLine("^info depth 1 .* nodes ([0-9]+) ");
    const std::regex lastLine(" nodes ([0-9]+) ");
    const char* const searches[] = {"go ponder", "go depth 2"};
    EngineSession engine;
    ASSERT_TRUE(engine.send("uci\nsetoption name Threads value 4\nisready\n"));
    ASSERT_TRUE(engine.waitForLine("readyok")) << engine.outputSoFar();
    int answers = 0;
    for (const char* search : searches) {
        SCOPED_TRACE(search);
        ASSERT_TRUE(engine.send("position startpos\ngo nodes 400000\n"));
        const std::regex bestmove("^bestmove ");
        ASSERT_TRUE(waitForMatches(engine, bestmove, ++answers, 120)) << engine.outputSoFar();
        std::string output = engine.outputSoFar();
        long long longSearch = 0;
        std::istringstream lines(output);
        std::smatch found;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("info depth", 0) == 0 && std::regex_search(line, found, lastLine))
                longSearch = std::stoll(found[1]);
        ASSERT_GE(longSearch, 100000) << output;

        const std::size_t from = output.size();
        ASSERT_TRUE(engine.send(std::string("position startpos moves e2e4 e7e5\n") + search + "\n"));
        ASSERT_TRUE(waitForMatches(engine, firstLine, answers)) << engine.outputSoFar();
        ASSERT_TRUE(engine.send("stop\n"));
        ASSERT_TRUE(waitForMatches(engine, bestmove, ++answers)) << engine.outputSoFar();
        const std::string next = engine.outputSoFar().substr(from);
        ASSERT_TRUE(std::regex_search(next, found, firstLine)) << next;
        EXPECT_LT(std::stoll(found[1]), longSearch / 10) << next;
    }
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish(10).exitCode, 0);
}

// The debug log against the real engine: every line read and written once
// the option names a file, in the order they passed, each with its time and
// direction, in both protocols; a file that cannot be opened is said.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"

using morvane::testing::EngineSession;

namespace {

struct Step {
    std::string line;   // sent to the engine
    std::string until;  // the answer's last line begins so; empty: no answer awaited
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string logPath(const char* name) {
    return ::testing::TempDir() + "morvane_debug_log_" + name + "_" + std::to_string(getpid()) + ".txt";
}

// Waits for a line beginning with prefix after the first `from` lines of the output.
bool waitForNewLine(EngineSession& engine, std::size_t from, const std::string& prefix) {
    for (int tries = 0; tries < 2000; ++tries) {
        const std::vector<std::string> lines = linesOf(engine.outputSoFar());
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return true;
        engine.collect(0.01);
    }
    return false;
}

// Runs the steps after setting the log with `open` (which answers nothing),
// and returns the traffic the log must hold: each line sent after it, with
// the lines written before it was sent ahead of it.
std::vector<std::string> runSession(const std::vector<std::string>& before, const std::string& open,
                                    const std::vector<Step>& steps) {
    EngineSession engine;
    EXPECT_TRUE(engine.started());
    for (const std::string& line : before) engine.send(line + "\n");
    // The answers to what came before the log, then the line that opens it.
    const bool uci = before.front() == "uci";
    engine.send(uci ? "isready\n" : "ping 9999\n");
    EXPECT_TRUE(engine.waitForLine(uci ? "readyok" : "pong 9999"));
    engine.send(open + "\n");
    std::vector<std::string> traffic;
    std::size_t seen = linesOf(engine.outputSoFar()).size();
    auto takeOutput = [&](const std::string& output) {
        const std::vector<std::string> lines = linesOf(output);
        for (; seen < lines.size(); ++seen) traffic.push_back("<< " + lines[seen]);
    };
    for (const Step& step : steps) {
        takeOutput(engine.outputSoFar());
        traffic.push_back(">> " + step.line);
        EXPECT_TRUE(engine.send(step.line + "\n"));
        if (!step.until.empty()) {
            EXPECT_TRUE(waitForNewLine(engine, seen, step.until)) << step.line;
        }
    }
    takeOutput(engine.finish().output);
    return traffic;
}

// The log's entries without their times; each must have one.
std::vector<std::string> logEntries(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> entries;
    const std::regex entry(R"(\d\d:\d\d:\d\d\.\d\d\d ((>>|<<) .*))");
    bool header = true;
    for (std::string line; std::getline(in, line);) {
        if (header) {
            EXPECT_EQ(line.rfind("# morvane ", 0), 0u) << line;
            header = false;
            continue;
        }
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, entry)) << line;
        entries.push_back(match[1]);
    }
    return entries;
}

TEST(DebugLog, AUciSessionIsLoggedLineByLineBothWaysInOrder) {
    const std::string path = logPath("uci");
    std::remove(path.c_str());
    const std::vector<std::string> expected =
        runSession({"uci"}, "setoption name Debug Log File value " + path,
                   {{"isready", "readyok"},
                    {"position startpos moves e2e4", ""},
                    {"go depth 4", "bestmove"},
                    {"setoption name Hash value 4000", "info string"},
                    {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "info string illegal position"},
                    {"ucinewgame", ""},
                    {"go depth 1", "bestmove"},
                    {"quit", ""}});
    const std::vector<std::string> logged = logEntries(path);
    EXPECT_EQ(logged, expected);
    EXPECT_GT(expected.size(), 12u);
    std::remove(path.c_str());
}

TEST(DebugLog, AnXboardSessionIsLoggedLineByLineBothWaysInOrder) {
    const std::string path = logPath("xboard");
    std::remove(path.c_str());
    const std::vector<std::string> expected =
        runSession({"xboard", "protover 2"}, "option Debug Log File=" + path,
                   {{"new", ""},
                    {"sd 4", ""},
                    {"post", ""},
                    {"e2e4", "move "},
                    {"ping 1", "pong 1"},
                    {"e9e4", "Illegal move"},
                    {"ping 2", "pong 2"},
                    {"option Debug Log File=", ""},
                    {"ping 3", "pong 3"}});
    // The log ends with the line that closed it.
    std::vector<std::string> untilClosed(expected.begin(),
                                         std::find(expected.begin(), expected.end(), ">> ping 3"));
    EXPECT_EQ(logEntries(path), untilClosed);
    EXPECT_GT(untilClosed.size(), 8u);
    std::remove(path.c_str());
}

TEST(DebugLog, AFileThatCannotBeOpenedIsSaidInBothProtocols) {
    const std::string missing =
        ::testing::TempDir() + "no_such_folder_" + std::to_string(getpid()) + "/log.txt";
    const std::string uci = morvane::testing::runEngine("uci\nsetoption name Debug Log File value " +
                                                        missing + "\nisready\nquit\n")
                                .output;
    EXPECT_NE(uci.find("info string Debug Log File " + missing + " cannot be opened: "), std::string::npos)
        << uci;
    const std::string xboard =
        morvane::testing::runEngine("xboard\nprotover 2\noption Debug Log File=" + missing + "\nquit\n")
            .output;
    EXPECT_NE(xboard.find("telluser Debug Log File " + missing + " cannot be opened: "), std::string::npos)
        << xboard;
}

}  // namespace

// Pondering over xboard ("hard", "easy"), against the real engine binary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"

using morvane::testing::EngineResult;
using morvane::testing::EngineSession;
using morvane::testing::runEngine;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    return found;
}

// Waits until the output holds `count` lines that start with the prefix.
bool waitForLines(EngineSession& engine, const std::string& prefix, std::size_t count, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (linesStartingWith(engine.outputSoFar(), prefix).size() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine.collect(0.02);
    }
    return true;
}

// A move in about 200 ms, then a ponder search without a depth or time
// limit, which runs until the opponent's move or another command stops it.
const std::string QuickMoveThenPonder = "xboard\nnew\nhard\nlevel 0 1 0\ntime 600\notim 600\ne2e4\n";

std::string lastHint(EngineSession& engine) {
    return linesStartingWith(engine.outputSoFar(), "Hint: ").back();
}

struct ScratchDirectory {
    fs::path path;
    ScratchDirectory() {
        char pattern[] = "/tmp/morvane-ponder-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~ScratchDirectory() {
        if (!path.empty()) fs::remove_all(path);
    }
    std::string gameFile() const {
        std::ifstream in(path / "game_001.pgn");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

}  // namespace

TEST(PonderSession, AHitAnswersFromThePonderSearchAndAMissSearchesTheRealMove) {
    ScratchDirectory dir;
    ASSERT_FALSE(dir.path.empty());
    EngineSession engine(dir.path.string());
    ASSERT_TRUE(engine.started());
    // Depth 4 ends each ponder search by itself: it then waits for the move.
    ASSERT_TRUE(engine.send("xboard\nnew\nhard\nsd 4\ne2e4\n"));
    ASSERT_TRUE(waitForLines(engine, "Hint: ", 1));
    const std::string expected = lastHint(engine);
    ASSERT_TRUE(engine.send(expected + "\n"));
    ASSERT_TRUE(waitForLines(engine, "move ", 2)) << engine.outputSoFar();
    ASSERT_TRUE(waitForLines(engine, "Hint: ", 2)) << engine.outputSoFar();
    const std::string unexpected = lastHint(engine) == "a2a3" ? "h2h3" : "a2a3";
    ASSERT_TRUE(engine.send(unexpected + "\n"));
    ASSERT_TRUE(waitForLines(engine, "move ", 3)) << engine.outputSoFar();
    // The game holds the moves played, not the reply pondered on last.
    ASSERT_TRUE(engine.send("force\nsaveboard\nping 1\n"));
    ASSERT_TRUE(engine.waitForLine("pong 1"));
    const std::vector<std::string> moves = linesStartingWith(engine.outputSoFar(), "move ");
    EXPECT_EQ(linesStartingWith(engine.outputSoFar(), "Illegal").size(), 0u) << engine.outputSoFar();
    const std::string game = dir.gameFile();
    EXPECT_NE(game.find("1. e4 "), std::string::npos) << game;
    // Six half-moves: e4, the reply, the hit, its answer, the miss, its answer.
    EXPECT_NE(game.find("3. "), std::string::npos) << game;
    EXPECT_EQ(game.find("4. "), std::string::npos) << game;
    ASSERT_EQ(moves.size(), 3u);
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(PonderSession, CommandsStopPonderingAndAreThenServed) {
    struct Case {
        const char* name;
        std::string command;
        std::string next;
        std::string answer;  // what the next commands get, up to the end of the move
        bool pondersAgain;
    };
    const Case cases[] = {
        {"easy", "easy\n", "sd 1\nd2d4\n", "move ", false},
        // xboard's New Game: the engine plays Black in the new game.
        {"force and new", "force\nnew\n", "sd 1\ne2e4\n", "move b8c6", true},
        {"setboard", "setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\n", "go\n", "move a1a8\n1-0 {White}", false},
        {"undo takes back the engine's move, not the reply", "undo\n", "sd 1\ngo\n", "move b8c6", true},
        {"result", "result 1-0 {Black resigns}\n", "go\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send(QuickMoveThenPonder));
        ASSERT_TRUE(waitForLines(engine, "Hint: ", 1)) << engine.outputSoFar();
        ASSERT_TRUE(engine.send(c.command + "ping 2\n"));
        ASSERT_TRUE(engine.waitForLine("pong 2")) << engine.outputSoFar();
        ASSERT_TRUE(engine.send(c.next));
        if (!c.answer.empty()) {
            ASSERT_TRUE(waitForLines(engine, "move ", 2)) << engine.outputSoFar();
        }
        // Anything said after the move, the Hint of a new pondering included,
        // comes before this answer.
        ASSERT_TRUE(engine.send("ping 3\n"));
        ASSERT_TRUE(engine.waitForLine("pong 3")) << engine.outputSoFar();
        const std::string output = engine.outputSoFar();
        const std::string after = output.substr(output.find("pong 2\n") + 7);
        EXPECT_EQ(after.rfind(c.answer, 0), 0u) << output;
        EXPECT_EQ(after.find("Hint: ") != std::string::npos, c.pondersAgain) << output;
        ASSERT_TRUE(engine.send("quit\n"));
        EXPECT_EQ(engine.finish(10).exitCode, 0);
    }
}

TEST(PonderSession, NoPonderingWhereThereIsNothingToPonder) {
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {"force mode", "new\nhard\nforce\ne2e4\nping 1\n", "pong 1\n"},
        {"a mating move", "hard\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo\nping 1\n",
         "move a1a8\n1-0 {White}\npong 1\n"},
        {"pondering off", "new\nsd 1\ne2e4\nping 1\n", "move b8c6\npong 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runEngine(c.input).output, c.output);
    }
}

TEST(PonderSession, AHitDuringTheSearchAnswersWithinTheClock) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send(QuickMoveThenPonder));
    ASSERT_TRUE(waitForLines(engine, "Hint: ", 1)) << engine.outputSoFar();
    // Without a limit set by the hit, the search would go on for ever.
    ASSERT_TRUE(engine.send("time 600\notim 600\n" + lastHint(engine) + "\n"));
    ASSERT_TRUE(waitForLines(engine, "move ", 2, 15)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish(10).exitCode, 0);
}

TEST(PonderSession, QuitAndTheEndOfInputEndPondering) {
    for (const char* ending : {"quit\n", ""}) {
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send(QuickMoveThenPonder));
        ASSERT_TRUE(waitForLines(engine, "Hint: ", 1)) << engine.outputSoFar();
        ASSERT_TRUE(engine.send(ending));
        engine.closeInput();
        EXPECT_EQ(engine.finish(10).exitCode, 0);
    }
}

TEST(PonderSession, AStatusRequestWhileAFinishedPonderSearchWaitsIsAnsweredOnce) {
    // The ponder search (depth 2) has ended by itself: "." gets the finished
    // search's status, and the search after the miss runs once.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nnew\nhard\npost\nsd 2\ne2e4\n"));
    ASSERT_TRUE(waitForLines(engine, "Hint: ", 1));
    ASSERT_TRUE(engine.send(".\n"));
    ASSERT_TRUE(engine.waitForLine("stat01: ")) << engine.outputSoFar();
    const std::string unexpected = lastHint(engine) == "b1c3" ? "g1f3" : "b1c3";
    ASSERT_TRUE(engine.send(unexpected + "\n"));
    ASSERT_TRUE(waitForLines(engine, "move ", 2)) << engine.outputSoFar();
    const std::string output = engine.outputSoFar();
    // From the status line to the move: the one search of the real move.
    const std::size_t from = output.find("stat01: ");
    const std::string search = output.substr(from, output.find("move ", from) - from);
    EXPECT_EQ(linesStartingWith(search, "1 ").size(), 1u) << output;
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

// The expected reply is read as a move, however the GUI writes it: each
// form is a hit, and the search after it runs once. A Fischer random
// castling, and a capture in a position whose pieces a capture has
// renumbered.
TEST(PonderSession, TheExpectedReplyHitsInEveryForm) {
    const struct {
        const char* setUp;
        const char* hint;
        std::vector<const char*> forms;
    } cases[] = {
        // After any White move Black's one legal move is the castling: the
        // rook goes from h8 to f8 past a king that stays on g8.
        {"variant fischerandom\nsetboard 6kr/5p1p/5P1P/8/8/B7/8/4K3 w h - 0 1",
         "O-O",
         {"O-O", "0-0", "g8h8", "O-O+"}},
        // axb5 axb5, the reply taking the pawn that took.
        {"setboard r2q1rk1/1bppbppp/p1n2n2/1p2p3/P3P3/1B3N2/1PPP1PPP/RNBQR1K1 w - - 1 9",
         "a6b5",
         {"a6b5", "A6B5"}},
    };
    for (const auto& c : cases) {
        for (const char* form : c.forms) {
            SCOPED_TRACE(form);
            EngineSession engine;
            ASSERT_TRUE(engine.started());
            ASSERT_TRUE(engine.send(std::string("xboard\nnew\n") + c.setUp + "\nhard\npost\nsd 4\ngo\n"));
            ASSERT_TRUE(waitForLines(engine, "Hint: ", 1)) << engine.outputSoFar();
            ASSERT_EQ(lastHint(engine), c.hint);
            ASSERT_TRUE(engine.send(std::string(form) + "\n"));
            ASSERT_TRUE(waitForLines(engine, "move ", 2)) << engine.outputSoFar();
            const std::string output = engine.outputSoFar();
            const std::size_t from = output.find("Hint: ");
            const std::string search = output.substr(from, output.find("move ", from) - from);
            EXPECT_EQ(linesStartingWith(search, "1 ").size(), 1u) << output;
            EXPECT_EQ(output.find("Illegal"), std::string::npos) << output;
            ASSERT_TRUE(engine.send("quit\n"));
            EXPECT_EQ(engine.finish().exitCode, 0);
        }
    }
}

// Sessions with the Windows engine through anonymous Windows pipes, the way a
// Windows GUI starts it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/coordinate_move.h"
#include "movegen/moves_generator.h"
#include "support/engine_process.h"
#include "support/xboard_features.h"

using morvane::testing::EngineResult;
using morvane::testing::EngineSession;
using morvane::testing::runEngine;
using namespace morvane;

namespace {

// getline drops each line's newline, and text ending in a newline gives no empty last element. The
// reply test relies on this when it counts lines back from the end.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Starts a search that would last far longer than any test.
void startLongSearch(EngineSession& engine, const char* command) {
    // The ASSERT macros return from the function they stand in, so gtest needs this helper to be
    // void.
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send(std::string("xboard\nprotover 2\nnew\nsd 30\n") + command + "\n"));
    ASSERT_TRUE(engine.waitForLine("feature done=1"));
    // The feature line answers protover, which is sent ahead of the search command, so seeing it
    // does not show that the search has begun. This extra wait gives the engine time to get there.
    engine.collect(0.5);
}

}  // namespace

TEST(WindowsSession, Handshake) {
    EngineResult result = runEngine("xboard\nprotover 2\nping 7\nquit\n");
    // The comparison is exact, so a stray line before, between or after the features and the pong
    // fails the test.
    EXPECT_EQ(result.output, std::string(morvane::testing::XboardFeatures) + "pong 7\n");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(WindowsSession, UciFirstChoosesUci) {
    EngineResult result = runEngine("uci\nisready\nposition startpos moves e2e4\ngo depth 2\n");
    EXPECT_NE(result.output.find("uciok\nreadyok\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\nbestmove "), std::string::npos) << result.output;
    EXPECT_EQ(result.exitCode, 0);
}

// Plays White against the engine for up to six turns while a local board mirrors the game. That
// board supplies our legal moves and checks that each reply is legal.
TEST(WindowsSession, EngineRepliesToEveryMove) {
    Board board;
    ASSERT_TRUE(board.setFromFen(nullptr));

    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nprotover 2\nnew\nsd 2\n"));
    for (int turn = 0; turn < 6 && !isGameOver(board.state); ++turn) {
        std::vector<Move> legal;
        MovesGenerator generator(board);
        for (Move* m = &generator.nextMove(); !m->isEmpty(); m = &generator.nextMove()) {
            Move candidate = *m;
            if (board.makeMove(candidate)) legal.push_back(candidate);
            // The move is taken back even when makeMove refused it, so the board is unchanged for
            // the next candidate.
            board.unmakeMove();
        }
        ASSERT_FALSE(legal.empty());
        // Picks a varied but repeatable move: with 20 legal moves, turns 0, 1, 2 and 3 take
        // indexes 0, 7, 14 and 1.
        Move ours = legal[(turn * 7) % legal.size()];
        char text[CoordinateBufferSize];
        ASSERT_TRUE(formatCoordinateMove(ours, text, false));
        ASSERT_TRUE(board.makeMove(ours));
        board.updateGameEnd();
        // The ping marks the end of the engine's answer: once its pong arrives, the reply must
        // already have been printed.
        ASSERT_TRUE(engine.send(std::string(text) + "\nping " + std::to_string(turn) + "\n"));
        ASSERT_TRUE(engine.waitForLine("pong " + std::to_string(turn))) << engine.outputSoFar();
        // A move of ours that ends the game gets no reply to parse.
        if (isGameOver(board.state)) break;

        std::vector<std::string> lines = linesOf(engine.outputSoFar());
        ASSERT_GE(lines.size(), 2u);
        // The last line is the pong, so the move is the one before it.
        std::string reply = lines[lines.size() - 2];
        ASSERT_EQ(reply.rfind("move ", 0), 0u) << engine.outputSoFar();
        reply.erase(0, 5);
        Move theirs;
        // The text is read against the board after our move, and makeMove then rejects an illegal
        // reply.
        ASSERT_TRUE(parseCoordinateMove(reply.data(), board, theirs)) << reply;
        ASSERT_TRUE(board.makeMove(theirs)) << reply;
        board.updateGameEnd();
    }
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(WindowsSession, PingAndMoveNowDuringASearch) {
    EngineSession engine;
    startLongSearch(engine, "go");
    ASSERT_TRUE(engine.send("ping 9\n"));
    ASSERT_TRUE(engine.waitForLine("pong 9", 10)) << engine.outputSoFar();
    // The pong must come while the search is still running, so no move may have been printed yet.
    EXPECT_EQ(engine.outputSoFar().find("move "), std::string::npos);
    ASSERT_TRUE(engine.send("?\n"));
    ASSERT_TRUE(engine.waitForLine("move ", 10)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(WindowsSession, QuitDuringASearch) {
    EngineSession engine;
    startLongSearch(engine, "go");
    ASSERT_TRUE(engine.send("quit\n"));
    EngineResult result = engine.finish(10);
    EXPECT_EQ(result.exitCode, 0);
}

// The GUI closing the engine's input is the end of input: a broken pipe
// must not be taken for a quiet one.
TEST(WindowsSession, EndOfInputEndsAnAnalysis) {
    EngineSession engine;
    startLongSearch(engine, "analyze");
    EngineResult result = engine.finish(10);
    EXPECT_EQ(result.exitCode, 0);
}

// Hostile and unusual input against the real engine binary: whatever a GUI
// or a user sends, the engine answers only with its own lines, and never
// crashes or hangs.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_process.h"
#include "support/hostile_sessions.h"

using morvane::testing::EngineResult;
using morvane::testing::runEngine;

TEST(RobustSession, SeededHostileSessions) { morvane::testing::replayHostileSessions(1, 24); }

TEST(RobustSession, EditOnABoardInPlay) {
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        // The placed pawn stands where the take-backs would put Black's d-pawn:
        // the history is gone, Black is still to move.
        {"a placement drops the moves before it",
         "new\nforce\ne2e4\nd7d5\ne4d5\nedit\nc\npd7\n.\nundo\nundo\nundo\ne2e4\nd7d6\n",
         "Illegal move: e2e4\n"},
        // A second White king without the closing ".": nothing is played on it.
        {"a placement without its check plays nothing",
         "setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\nedit\nKd6\nforce\ne8e7\ngo\nanalyze\n.\ne8e7\n",
         "Illegal move: e8e7\nError (no position): go\ntellusererror Illegal position\nIllegal move: e8e7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineResult result = runEngine(c.input);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.exitCode, 0);
    }
}

// Whole transcripts of the real engine over pipes.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_process.h"

using morvane::testing::EngineResult;
using morvane::testing::EngineSession;
using morvane::testing::runEngine;

namespace {

// The text is compared character by character, so the order of the lines counts; the last one,
// done=1, is what a waiting test looks for.
const char* const Features =
    "feature done=0\n"
    "feature setboard=1\n"
    "feature myname=\"morvane\" memory=1\n"
    "feature done=1\n";

}  // namespace

TEST(ProtocolSession, TranscriptsMatch) {
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    };
    // In the last case the cut line keeps "ping 6" and 4089 spaces, 4095 characters together;
    // "ping 7" starts at the 5007th and must not be read as a command of its own.
    const Case cases[] = {
        {"handshake", "xboard\nprotover 2\nping 7\nquit\n", std::string(Features) + "pong 7\n"},
        {"old protocol gets no features", "xboard\nprotover 1\nping 3\nquit\n", "pong 3\n"},
        {"ping without a number", "ping\nping 12 34\nquit\n", "pong 0\npong 12\n"},
        {"quit first", "quit\nping 1\n", ""},
        {"silent lines", "\n   \n\t\nfoo bar\nNEW\nsd5\nxboard\nping 2\nquit\n", "pong 2\n"},
        {"carriage returns", "protover 2\r\nping 5\r\nquit\r\n", std::string(Features) + "pong 5\n"},
        {"end of input ends the run", "ping 4\n", "pong 4\n"},
        {"last line without a newline", "ping 8\nping 9", "pong 8\npong 9\n"},
        {"an over-long line is cut", std::string(10000, 'x') + "\nping 1\nquit\n", "pong 1\n"},
        // The first 4095 characters stand; the rest of that line is dropped.
        {"cut keeps the start", "ping 6" + std::string(5000, ' ') + "ping 7\nquit\n", "pong 6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineResult result = runEngine(c.input);
        EXPECT_EQ(result.output, c.output);
        // The code is 0 after quit and equally where the input just ends.
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST(ProtocolSession, AnswersLineByLineWhileInputStaysOpen) {
    // A GUI waits for each answer before it sends more.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nprotover 2\n"));
    // This wait would fail if the answers sat in an output buffer until exit, as C library output
    // to a pipe does by default.
    ASSERT_TRUE(engine.waitForLine("feature done=1"));
    ASSERT_TRUE(engine.send("ping 11\n"));
    ASSERT_TRUE(engine.waitForLine("pong 11"));
    ASSERT_TRUE(engine.send("quit\n"));
    EngineResult result = engine.finish();
    // The result holds the whole transcript, including the lines already waited for.
    EXPECT_EQ(result.output, std::string(Features) + "pong 11\n");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(ProtocolSession, SurvivesAnInterrupt) {
    // GUIs on Unix send SIGINT to engines; it must not end the game.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("ping 1\n"));
    // The answer shows that the engine is up and reading; a signal during its start might meet the
    // default action of SIGINT, which ends the process.
    ASSERT_TRUE(engine.waitForLine("pong 1"));
    engine.interrupt();
    ASSERT_TRUE(engine.send("ping 2\nquit\n"));
    EngineResult result = engine.finish();
    EXPECT_EQ(result.output, "pong 1\npong 2\n");
    // Exit code 0 tells an end by quit from a death by the signal.
    EXPECT_EQ(result.exitCode, 0);
}

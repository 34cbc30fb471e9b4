// Whole transcripts of the real engine over pipes.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/engine_process.h"
#include "support/xboard_features.h"

using morvane::testing::EngineResult;
using morvane::testing::EngineSession;
using morvane::testing::runEngine;

// Drives the real engine binary through its input and output and compares what it answers with
// exact transcripts. The first test runs a table of whole inputs; the later ones hold a session
// open, where each step waits for an answer before the next command goes out, so that timing, pipe
// modes and signals come into play. A numbered ping serves as the marker throughout: its pong
// shows that the commands before it have been dealt with. The last test builds its own
// pseudo-terminal and child process, since it needs input queued before the engine exists.
TEST(ProtocolSession, TranscriptsMatch) {
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    };
    // Several inputs have no quit, so these runs must end with exit code 0 at the end of input
    // alone. In the last case the line is 6 + 5000 + 6 = 5012 characters long and "ping 7" starts
    // at offset 5006, past the 4095 that are kept, so only "pong 6" may appear.
    const Case cases[] = {
        {"handshake", "xboard\nprotover 2\nping 7\nquit\n",
         std::string(morvane::testing::XboardFeatures) + "pong 7\n"},
        {"old protocol gets no features", "xboard\nprotover 1\nping 3\nquit\n", "pong 3\n"},
        {"ping without a number", "ping\nping 12 34\nquit\n", "pong 0\npong 12\n"},
        {"quit first", "quit\nping 1\n", ""},
        {"blank lines and edit-shaped words are silent", "\n   \n\t\nsd5\nxboard\nping 2\nquit\n",
         "pong 2\n"},
        {"an unknown word is named", "foo bar\nNEW\nping 2\n",
         "Error (unknown command): foo\nError (unknown command): NEW\npong 2\n"},
        {"the protocol's other words are taken in silence",
         "accepted ping\nrejected usermove\ncomputer\nrandom\nname Some One\nrating 2100 1900\nics -\n"
         "draw\nhard\neasy\nwhite\nblack\ncores 4\notim 100\n"
         "variant normal\nping 3\n",
         "pong 3\n"},
        {"a variant it cannot play", "variant crazyhouse\nping 1\n",
         "Error (unsupported variant): crazyhouse\npong 1\n"},
        {"ping echoes its word", "ping 100000000000000000000\nping -3\n",
         "pong 100000000000000000000\npong -3\n"},
        {"a byte-order mark before the first command", "\xEF\xBB\xBFping 5\nquit\n", "pong 5\n"},
        {"no book", "bk\nping 1\n", " no book\n\npong 1\n"},
        {"carriage returns", "protover 2\r\nping 5\r\nquit\r\n",
         std::string(morvane::testing::XboardFeatures) + "pong 5\n"},
        {"end of input ends the run", "ping 4\n", "pong 4\n"},
        {"last line without a newline", "ping 8\nping 9", "pong 8\npong 9\n"},
        {"an over-long line is cut", std::string(10000, 'x') + "\nping 1\nquit\n",
         "Error (unknown command): " + std::string(4095, 'x') + "\npong 1\n"},
        // The first 4095 characters stand; the rest of that line is dropped.
        {"cut keeps the start", "ping 6" + std::string(5000, ' ') + "ping 7\nquit\n", "pong 6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineResult result = runEngine(c.input);
        // The whole output is compared, so a stray extra line fails a case just as a missing one
        // does.
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST(ProtocolSession, AnswersLineByLineWhileInputStaysOpen) {
    // A GUI waits for each answer before it sends more.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nprotover 2\n"));
    ASSERT_TRUE(engine.waitForLine("feature done=1"));
    ASSERT_TRUE(engine.send("ping 11\n"));
    ASSERT_TRUE(engine.waitForLine("pong 11"));
    ASSERT_TRUE(engine.send("quit\n"));
    EngineResult result = engine.finish();
    EXPECT_EQ(result.output, std::string(morvane::testing::XboardFeatures) + "pong 11\n");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(ProtocolSession, NonBlockingInputWaitsForTheNextLine) {
    // An empty non-blocking pipe is not the end of the input.
    EngineSession engine("", true);
    ASSERT_TRUE(engine.started());
    for (int n = 1; n <= 2; ++n) {
        // The pause comes before the ping so that the engine meets an empty pipe first, once at
        // its start and once between two commands.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(engine.send("ping " + std::to_string(n) + "\n"));
        ASSERT_TRUE(engine.waitForLine("pong " + std::to_string(n), 10)) << engine.outputSoFar();
    }
    // A search polls the same input.
    ASSERT_TRUE(engine.send("new\nst 60\ngo\n"));
    // Gives the search time to get under way, so that "?" reaches a thinking engine and not an
    // idle one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(engine.send("?\n"));
    // The search may take 60 seconds by "st 60", so a move within 10 can't come from the clock
    // running out: "?" was read during the search.
    ASSERT_TRUE(engine.waitForLine("move ", 10)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(ProtocolSession, AFullNonBlockingOutputPipeLosesNoLine) {
    // The engine's output fills the pipe long before its input is read:
    // every write then meets a full non-blocking pipe until the reader
    // drains it, and every line must still arrive, once and whole.
    EngineSession engine("", false, 0, true);
    ASSERT_TRUE(engine.started());
    constexpr int Handshakes = 2000;
    std::string input;
    for (int i = 0; i < Handshakes; ++i) input += "protover 2\n";
    ASSERT_TRUE(engine.send(input));
    // Nothing is read here during the pause, which gives the engine time to run into the full
    // pipe.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(engine.send("ping 77\n"));
    ASSERT_TRUE(engine.waitForLine("pong 77", 30));
    const std::string& output = engine.outputSoFar();
    std::string expected;
    for (int i = 0; i < Handshakes; ++i) expected += morvane::testing::XboardFeatures;
    // Comparing the complete text catches a block that is lost, doubled or broken in the middle,
    // which a search for single lines could miss.
    EXPECT_EQ(output, expected + "pong 77\n");
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(ProtocolSession, SurvivesAnInterrupt) {
    // GUIs on Unix send SIGINT to engines; it must not end the game.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("ping 1\n"));
    // Waiting for this answer makes sure the engine is already serving commands when the signal
    // arrives, and not still starting up.
    ASSERT_TRUE(engine.waitForLine("pong 1"));
    engine.interrupt();
    ASSERT_TRUE(engine.send("ping 2\nquit\n"));
    EngineResult result = engine.finish();
    EXPECT_EQ(result.output, "pong 1\npong 2\n");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(ProtocolSession, TerminalInputTypedBeforeStartIsDiscarded) {
    int terminal = -1;
    int engineSide = -1;
    ASSERT_EQ(openpty(&terminal, &engineSide, nullptr, nullptr, nullptr), 0);
    termios mode{};
    tcgetattr(engineSide, &mode);
    // With echo on, the terminal would send each typed ping back to the master side, which this
    // test never reads.
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(engineSide, TCSANOW, &mode);
    int output[2];
    ASSERT_EQ(pipe(output), 0);

    const std::string early = "ping 1\n";
    // Written before the fork, so the line is certain to be queued in the terminal when the engine
    // starts.
    ASSERT_EQ(write(terminal, early.data(), early.size()), static_cast<ssize_t>(early.size()));
    pid_t pid = fork();
    if (pid == 0) {
        dup2(engineSide, STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        close(terminal);
        close(output[0]);
        execl(MORVANE_BINARY, MORVANE_BINARY, static_cast<char*>(nullptr));
        // Reached only if the exec fails; the exit status 127 then fails the last check of the
        // test.
        _exit(127);
    }
    close(engineSide);
    // The parent must give up its copy of the write end, or the reading loop after "quit" would
    // never see the end of the output and would block.
    close(output[1]);

    // Ping until the engine answers; the line from before its start must not be.
    std::string transcript;
    char buffer[256];
    // Pings typed during startup may be discarded too, so they are repeated until one is answered.
    // Counting from 2 leaves number 1 to the early line alone. The 1198 rounds of 50 ms give the
    // engine about a minute.
    for (int n = 2; n < 1200 && transcript.find("pong") == std::string::npos; ++n) {
        std::string ping = "ping " + std::to_string(n) + "\n";
        ASSERT_EQ(write(terminal, ping.data(), ping.size()), static_cast<ssize_t>(ping.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pollfd ready{output[0], POLLIN, 0};
        // A zero timeout takes only what is already there, so a silent engine can't block the loop
        // and the next ping still goes out.
        while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN)) {
            ssize_t count = read(output[0], buffer, sizeof buffer);
            if (count <= 0) break;
            transcript.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ASSERT_EQ(write(terminal, "quit\n", 5), 5);
    // Reads on until the engine's exit closes the pipe, so a late "pong 1" would be caught as
    // well.
    for (ssize_t count; (count = read(output[0], buffer, sizeof buffer)) > 0;)
        transcript.append(buffer, static_cast<std::size_t>(count));
    int status = 0;
    waitpid(pid, &status, 0);
    close(output[0]);
    close(terminal);

    EXPECT_NE(transcript.find("pong "), std::string::npos);
    // The newline matters: without it "pong 10" or "pong 12" would count as an answer to the early
    // ping.
    EXPECT_EQ(transcript.find("pong 1\n"), std::string::npos) << transcript;
    // The exit status has a meaning only after a normal exit, hence the order of the two checks.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

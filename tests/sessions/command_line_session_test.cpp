// The engine's command-line arguments, on the real binary: --version and
// --help answer and exit, a stray argument is warned about and the engine
// plays on as a GUI expects.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "search/tablebases.h"

namespace {

struct ProcessRun {
    std::string output;
    int exitCode = -1;
};

// Runs the engine through the shell with the given arguments and input;
// standard error goes to standard output after the marker "stderr:".
ProcessRun runWithArguments(const std::string& arguments, const std::string& input) {
    // One file a test process: ctest runs the tests of this file at once.
    const std::string errFile =
        ::testing::TempDir() + "morvane_command_line_err_" + std::to_string(getpid()) + ".txt";
    const std::string command = "printf '" + input + "' | " MORVANE_BINARY " " + arguments + " 2>" + errFile +
                                "; status=$?; echo stderr:; cat " + errFile + "; exit $status";
    ProcessRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    std::remove(errFile.c_str());
    return run;
}

TEST(CommandLine, VersionAndHelpAnswerWithoutReadingInput) {
    // The input would make the engine answer "pong 1" if it read it.
    const ProcessRun version = runWithArguments("--version", "ping 1\\n");
    EXPECT_EQ(version.exitCode, 0);
    const std::string tables = morvane::tablebasesBuilt()
                                   ? "Syzygy tablebases: read through libfathom (option SyzygyPath)"
                                   : "Syzygy tablebases: not in this build";
    EXPECT_EQ(version.output, "morvane " MORVANE_VERSION "\n" + tables + "\nstderr:\n");

    const ProcessRun help = runWithArguments("--help", "ping 1\\n");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("morvane " MORVANE_VERSION ", a chess engine", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find(tables), std::string::npos) << help.output;
    EXPECT_EQ(help.output.find("pong"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("\nstderr:\n"), std::string::npos);
    EXPECT_EQ(help.output.substr(help.output.find("\nstderr:\n")), "\nstderr:\n") << "help wrote to stderr";
}

TEST(CommandLine, AStrayArgumentIsWarnedAboutAndTheEngineRunsAsWithout) {
    const ProcessRun run = runWithArguments("-xyz extra", "protover 2\\nping 7\\nquit\\n");
    EXPECT_EQ(run.exitCode, 0);
    const std::size_t marker = run.output.find("stderr:\n");
    ASSERT_NE(marker, std::string::npos);
    const std::string out = run.output.substr(0, marker);
    const std::string err = run.output.substr(marker + 8);
    EXPECT_NE(out.find("feature done=1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("pong 7\n"), std::string::npos) << out;
    EXPECT_EQ(err,
              "morvane: ignoring unknown argument '-xyz' (try --help)\n"
              "morvane: ignoring unknown argument 'extra' (try --help)\n");
}

}  // namespace

TEST(CommandLine, BenchRefusesArgumentsItCannotUse) {
    for (const char* arguments : {"bench 0", "bench 33", "bench x", "bench 9x", "bench 1 0", "bench 1 1 0",
                                  "bench 1 1 16 4", "bench -1"}) {
        const ProcessRun run = runWithArguments(arguments, "quit\\n");
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_EQ(run.output.rfind("stderr:\nbench ", 0), 0u) << arguments << ": " << run.output;
        EXPECT_NE(run.output.find("usage: bench [depth] [threads] [hash]\n"), std::string::npos) << arguments;
    }
}

TEST(CommandLine, BenchAtDepthOnePrintsItsTotalTimeAndSpeedLast) {
    const ProcessRun run = runWithArguments("bench 1 1 1", "ping 1\\n");
    EXPECT_EQ(run.exitCode, 0);
    const std::string out = run.output.substr(0, run.output.find("stderr:\n"));
    EXPECT_EQ(out.rfind("position  1 of ", 0), 0u) << out;
    EXPECT_EQ(out.find("pong"), std::string::npos) << "bench read its input";
    // No position line names nodes: the first number next to "nodes" is the total.
    const std::size_t nodes = out.find("nodes");
    ASSERT_NE(nodes, std::string::npos) << out;
    EXPECT_EQ(out.rfind('\n', nodes) + 1, nodes) << out;
    const std::string tail = out.substr(nodes);
    EXPECT_TRUE(tail.find("\ntime ") != std::string::npos && tail.find(" ms\nnps ") != std::string::npos)
        << tail;
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 3) << tail;
}

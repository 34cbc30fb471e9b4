// "morvane epd" on the real binary: the suite of the search's own tactical
// positions is solved as its tests say, a move the search does not choose
// is not counted solved, and lines it cannot use are named and skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct EpdRun {
    std::vector<std::string> lines;
    int exitCode = -1;
};

EpdRun runEpd(const std::string& arguments) {
    EpdRun run;
    FILE* pipe = popen((MORVANE_BINARY " epd " + arguments + " 2>&1 </dev/null").c_str(), "r");
    if (pipe == nullptr) return run;
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

TEST(EpdSession, TheSearchsTacticalPositionsAreSolvedAsItsTestsSay) {
    // Every position of the suite passes its test in tests/unit/search_test.cpp
    // at depth 8 or less; so must it here, with one thread and with two.
    for (const char* threads : {"1", "2"}) {
        const EpdRun run =
            runEpd(std::string(MORVANE_TEST_DATA "/tactics.epd --depth 8 --threads ") + threads);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_EQ(run.lines.size(), 7u);
        const std::regex position(R"( +\d+ .+ solved +\S+ +\((bm|am) .*\)  depth \d+, \d+ ms, \d+ nodes)");
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_TRUE(std::regex_match(run.lines[i], position)) << run.lines[i];
        EXPECT_EQ(run.lines[6].rfind("solved 6 of 6 (100.0%) in ", 0), 0u) << run.lines[6];
    }
}

TEST(EpdSession, AWrongSolutionIsNotSolvedAndBadLinesAreNamedAndSkipped) {
    const std::string path = ::testing::TempDir() + "morvane_epd_" + std::to_string(getpid()) + ".epd";
    {
        std::ofstream file(path);
        file << "# a comment, then a blank line\n\n"
             // the queen is to be taken: a quiet pawn move does not solve it
             << "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm a3; id \"not a3\";\n"
             << "rnb1kbnr/pppp1ppp/8/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - am Nxh4; id \"not the queen\";\n"
             << "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w\n"
             << "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Qd8; id \"no queen\";\n"
             << "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#; id \"mate\";\n";
    }
    const EpdRun run = runEpd(path + " --depth 6");
    std::remove(path.c_str());
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 6u);
    EXPECT_EQ(run.lines[0], "line 5 skipped: fewer than the four fields of a position");
    EXPECT_EQ(run.lines[1], "line 6 skipped: bm Qd8 is no legal move in the position");
    EXPECT_NE(run.lines[2].find(" not a3 "), std::string::npos);
    EXPECT_NE(run.lines[2].find(" not solved Nxh4 "), std::string::npos) << run.lines[2];
    EXPECT_NE(run.lines[3].find(" not solved Nxh4 "), std::string::npos) << run.lines[3];
    EXPECT_NE(run.lines[4].find(" solved     Rd8# "), std::string::npos) << run.lines[4];
    EXPECT_EQ(run.lines[5].rfind("solved 1 of 3 (33.3%) in ", 0), 0u) << run.lines[5];
    EXPECT_NE(run.lines[5].find("; 2 lines skipped"), std::string::npos) << run.lines[5];
}

TEST(EpdSession, RefusesWhatItCannotRun) {
    const std::pair<std::string, int> cases[] = {
        {"", 2},
        {MORVANE_TEST_DATA "/tactics.epd --movetime", 2},
        {MORVANE_TEST_DATA "/tactics.epd --movetime 0", 2},
        {MORVANE_TEST_DATA "/tactics.epd --depth 33", 2},
        {MORVANE_TEST_DATA "/tactics.epd --threads x", 2},
        {MORVANE_TEST_DATA "/tactics.epd --ponder", 2},
        {MORVANE_TEST_DATA "/tactics.epd other.epd", 2},
        {"/no/such/file.epd", 1},
        {MORVANE_TEST_DATA "/bench_nodes", 1},
    };
    for (const auto& [arguments, code] : cases) {
        const EpdRun run = runEpd(arguments);
        EXPECT_EQ(run.exitCode, code) << arguments;
        ASSERT_FALSE(run.lines.empty()) << arguments;
        EXPECT_EQ(run.lines.front().rfind("epd", 0) == 0 || run.lines.front().rfind("line 1 skipped", 0) == 0,
                  true)
            << arguments << ": " << run.lines.front();
    }
}

}  // namespace

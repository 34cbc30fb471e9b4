// The engine where the system says no: memory that cannot be had for the
// hash tables, and a game file that cannot be written. Each failure is said,
// and nothing that worked before is lost.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "record/pgn.h"
#include "support/engine_process.h"

using morvane::GameFileName;
using morvane::testing::EngineResult;
using morvane::testing::EngineSession;

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
#else
constexpr bool AddressSanitizer = false;
#endif

// Under an emulator (qemu-user) the limit a test sets on the engine does not
// hold: the emulator ignores the limits its guest sets, and a 32-bit one
// cannot start under a small limit of its own.
#ifdef MORVANE_TEST_EMULATED
constexpr bool LimitsHold = false;
#else
constexpr bool LimitsHold = true;
#endif

EngineResult runLimited(const std::string& input, std::size_t addressSpaceBytes,
                        const std::string& directory = "") {
    EngineSession engine(directory, false, addressSpaceBytes);
    if (!engine.started()) return {};
    engine.send(input, 60);
    return engine.finish(60);
}

struct ScratchDirectory {
    fs::path path;
    ScratchDirectory() {
        char name[] = "/tmp/morvane-fail-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~ScratchDirectory() {
        if (!path.empty()) fs::remove_all(path);
    }
    std::string read(const std::string& file) const {
        std::ifstream in(path / file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

}  // namespace

// Under 400 MB of address space the 2047 MB asked for cannot be had: the
// tables halve until they fit, the user is told the size in use, that size
// asked for outright is granted in silence, and the search has its tables.
TEST(ResourceFailure, HashThatCannotBeHadIsSaid) {
    if (AddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs more address space";
    if (!LimitsHold) GTEST_SKIP() << "an emulator does not hold the engine to a memory limit";
    constexpr std::size_t Limit = std::size_t(400) << 20;
    const EngineResult first = runLimited("xboard\nprotover 2\nmemory 2047\nquit\n", Limit);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    std::smatch found;
    static const std::regex notice(
        "telluser not enough memory for 2047 MB of hash; the hash tables use ([0-9]+) MB\n");
    ASSERT_TRUE(std::regex_search(first.output, found, notice)) << first.output;
    const int inUse = std::stoi(found[1]);
    EXPECT_GE(inUse, 16);
    EXPECT_LT(inUse, 1024);

    const std::string size = std::to_string(inUse);
    const EngineResult again =
        runLimited("xboard\nmemory " + size + "\nnew\nsd 4\ngo\nping 1\nquit\n", Limit);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.output.find("telluser"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("move "), std::string::npos) << again.output;

    const EngineResult uci =
        runLimited("uci\nsetoption name Hash value 2047\nposition startpos\ngo depth 3\nquit\n", Limit);
    EXPECT_NE(uci.output.find("info string not enough memory for 2047 MB of hash; the hash tables use " +
                              size + " MB\n"),
              std::string::npos)
        << uci.output;
    EXPECT_NE(uci.output.find("bestmove "), std::string::npos);
}

// A save that cannot be written says so and leaves the last saved game as it
// was: the file beside it cannot be made (a folder is in its way), or a
// write to it fails (the disk is full: here, the files the engine writes
// may hold 22 bytes, one more than the first save needs).
TEST(ResourceFailure, FailedSaveKeepsTheLastGame) {
    const std::string partial = std::string(GameFileName) + ".tmp";
    for (const bool fullDevice : {false, true}) {
        SCOPED_TRACE(fullDevice ? "a full disk" : "a folder in the way");
        ScratchDirectory dir;
        ASSERT_FALSE(dir.path.empty());
        EngineSession engine(dir.path.string(), false, 0, false, fullDevice ? 22 : 0);
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send("xboard\nnew\nforce\ne2e4\nsaveboard\nping 1\n"));
        ASSERT_TRUE(engine.waitForLine("pong 1"));
        const std::string saved = dir.read(GameFileName);
        ASSERT_EQ(saved, "[Result \"*\"]\n1. e4 *\n");

        if (!fullDevice) fs::create_directory(dir.path / partial);
        ASSERT_TRUE(engine.send("e7e5\nsaveboard\nping 2\n"));
        ASSERT_TRUE(engine.waitForLine("pong 2"));
        EXPECT_NE(engine.outputSoFar().find("telluser Could not save the game: "), std::string::npos)
            << engine.outputSoFar();
        EXPECT_EQ(dir.read(GameFileName), saved);
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir.path / GameFileName)));
        ASSERT_TRUE(engine.send("quit\n"));
        EXPECT_EQ(engine.finish().exitCode, 0);
    }
}

// A save that works replaces the file whole and leaves nothing beside it.
TEST(ResourceFailure, SaveReplacesTheFileWhole) {
    ScratchDirectory dir;
    ASSERT_FALSE(dir.path.empty());
    {
        std::ofstream old(dir.path / GameFileName);
        old << "an older and much longer game file, which a save must not leave a tail of\n";
    }
    EngineSession engine(dir.path.string());
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nnew\nforce\nd2d4\nsaveboard\nping 1\n"));
    ASSERT_TRUE(engine.waitForLine("pong 1"));
    EXPECT_EQ(engine.outputSoFar(), "pong 1\n");
    EXPECT_EQ(dir.read(GameFileName), "[Result \"*\"]\n1. d4 *\n");
    EXPECT_FALSE(fs::exists(dir.path / (std::string(GameFileName) + ".tmp")));
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

// Under 400 MB of address space 256 threads cannot all start: the user is
// told how many run, and they search.
TEST(ResourceFailure, ThreadsThatCannotStartAreSaid) {
    if (AddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory needs more address space";
    if (!LimitsHold) GTEST_SKIP() << "an emulator does not hold the engine to a memory limit";
    constexpr std::size_t Limit = std::size_t(400) << 20;
    const EngineResult uci = runLimited(
        "uci\nsetoption name Threads value 256\nisready\nposition startpos\ngo depth 6\nisready\nquit\n",
        Limit);
    ASSERT_EQ(uci.exitCode, 0) << uci.output;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(uci.output, found,
                                  std::regex("info string Threads 256: only ([0-9]+) could be started\n")))
        << uci.output;
    EXPECT_GE(std::stoi(found[1]), 1);
    EXPECT_NE(uci.output.find("\nbestmove "), std::string::npos) << uci.output;

    const EngineResult xboard = runLimited("xboard\nprotover 2\ncores 256\nsd 5\ngo\nquit\n", Limit);
    ASSERT_EQ(xboard.exitCode, 0) << xboard.output;
    EXPECT_TRUE(std::regex_search(xboard.output, std::regex("telluser cores 256: [0-9]+ used\n")))
        << xboard.output;
    EXPECT_NE(xboard.output.find("\nmove "), std::string::npos) << xboard.output;
}

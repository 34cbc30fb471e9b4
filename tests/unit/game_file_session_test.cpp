// The game file written by "saveboard", through the real engine in a
// directory of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "record/pgn.h"
#include "support/engine_process.h"

using morvane::GameFileName;
using morvane::testing::EngineResult;
using morvane::testing::EngineSession;
using morvane::testing::runEngine;

namespace {

namespace fs = std::filesystem;

struct ScratchDirectory {
    fs::path path;
    ScratchDirectory() {
        char name[] = "/tmp/morvane-save-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~ScratchDirectory() {
        if (!path.empty()) fs::remove_all(path);
    }
    std::string gameFile() const {
        std::ifstream in(path / GameFileName);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST(GameFile, SaveboardOverwritesWithTheGameSoFar) {
    ScratchDirectory dir;
    ASSERT_FALSE(dir.path.empty());
    // A longer game first, so that a file only written over would keep its tail.
    EngineResult result = runEngine(
        "xboard\nnew\nforce\ne2e4\ne7e5\ng1f3\nb8c6\nsaveboard\n"
        "new\nforce\nf2f3\ne7e5\ng2g4\nd8h4\nsaveboard\nquit\n",
        20, dir.path.string());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "0-1 {Black}\n");
    EXPECT_EQ(dir.gameFile(), "[Result \"0-1\"]\n1. f3 e5\n2. g4 Qh4#\n0-1\n");
}

TEST(GameFile, SaveboardDuringASearchWritesNothing) {
    ScratchDirectory dir;
    ASSERT_FALSE(dir.path.empty());
    EngineSession engine(dir.path.string());
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nnew\nst 1\ngo\nsaveboard\n"));
    ASSERT_TRUE(engine.waitForLine("move ", 30));
    EXPECT_FALSE(fs::exists(dir.path / GameFileName));

    // Idle again, the same command writes the engine's move.
    ASSERT_TRUE(engine.send("saveboard\nping 1\n"));
    ASSERT_TRUE(engine.waitForLine("pong 1"));
    const std::string file = dir.gameFile();
    EXPECT_EQ(file.rfind("[Result \"*\"]\n1. ", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.size() - 3), " *\n") << file;
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

}  // namespace

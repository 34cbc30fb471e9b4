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

// A link planted at the temporary name or at the game file's own name is
// never written through: the file it leads to stays as it was, none is
// made where a dangling one leads, and the game file is a file of its own.
TEST(GameFile, SaveboardNeverWritesThroughALink) {
    struct Case {
        const char* name;
        const char* linkAt;  // in the engine's folder
        bool dangling;       // the link leads to a file that does not exist
    };
    const Case cases[] = {
        {"a link at the temporary name", "game_001.pgn.tmp", false},
        {"a dangling link at the temporary name", "game_001.pgn.tmp", true},
        {"a link at the game file", "game_001.pgn", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir;
        ASSERT_FALSE(dir.path.empty());
        const fs::path work = dir.path / "a";
        fs::create_directory(work);
        const fs::path outside = dir.path / "precious.txt";
        if (!c.dangling) std::ofstream(outside) << "PRECIOUS\n";
        fs::create_symlink("../precious.txt", work / c.linkAt);
        EngineResult result = runEngine("xboard\nnew\nforce\ne2e4\nsaveboard\nquit\n", 20, work.string());
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output, "");
        if (c.dangling) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
        } else {
            std::ifstream in(outside);
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_EQ(text.str(), "PRECIOUS\n");
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / GameFileName)));
        std::ifstream in(work / GameFileName);
        std::stringstream game;
        game << in.rdbuf();
        EXPECT_EQ(game.str(), "[Result \"*\"]\n1. e4 *\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(work / "game_001.pgn.tmp")));
    }
}

}  // namespace

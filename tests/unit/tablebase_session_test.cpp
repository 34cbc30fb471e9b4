// The endgame tables through both protocols, on the real binary: the four
// options, xboard's egtpath, what loading says, tbhits in UCI lines and the
// moves played keeping the tables' result.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_process.h"
#include "tablebase_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// Walks the output line by line, so the latest match wins over earlier ones. Text after the final
// newline counts as a line too, and the result is empty when nothing matches.
std::string lastLineWith(const std::string& output, const std::string& prefix) {
    std::string last;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        // Searching backwards from position 0 can match only at 0, which makes this a starts-with
        // test.
        if (line.rfind(prefix, 0) == 0) last = line;
        start = end + 1;
    }
    return last;
}

// Waits until the output holds count lines starting with prefix.
bool waitForLines(EngineSession& engine, const std::string& prefix, int count) {
    // The bound on polls turns a line that never comes into false instead of an endless wait.
    for (int polls = 0; polls < 400; ++polls) {
        int seen = 0;
        const std::string& output = engine.outputSoFar();
        // Each poll recounts from the start of the session's output, so count is a total and not a
        // number of new lines. A match inside a line is passed over. The prefix must not be empty,
        // or at would never advance.
        for (std::size_t at = 0; (at = output.find(prefix, at)) != std::string::npos; at += prefix.size())
            if (at == 0 || output[at - 1] == '\n') ++seen;
        if (seen >= count) return true;
        engine.collect(0.05);
    }
    return false;
}

// Shared by both protocols: UCI puts "info string " before it, xboard "telluser ". The counts must
// agree with the folder testTables() names.
const std::string Loaded = "Syzygy tablebases: 12 tables (6 WDL, 6 DTZ), up to 4 pieces";

TEST(TablebaseSession, UciOptionsLoadingAndTableHits) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("uci\n"));
    ASSERT_TRUE(engine.waitForLine("uciok")) << engine.outputSoFar();
    // Checked before the skip below, so the options must be announced even in a build without
    // tablebases. The added newline rejects a line that goes on after the expected text.
    for (const char* line : {"option name SyzygyPath type string default <empty>",
                             "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
                             "option name Syzygy50MoveRule type check default true",
                             "option name SyzygyProbeLimit type spin default 7 min 0 max 7"})
        EXPECT_NE(engine.outputSoFar().find(std::string(line) + "\n"), std::string::npos) << line;
    if (!tablebasesBuilt()) GTEST_SKIP() << "built without tablebases";

    ASSERT_TRUE(engine.send("setoption name SyzygyPath value " + testTables() + "\nisready\n"));
    // Waiting for the answer to isready, sent after the path, puts the loading message in the
    // output before it is read.
    ASSERT_TRUE(engine.waitForLine("readyok"));
    EXPECT_EQ(lastLineWith(engine.outputSoFar(), "info string Syzygy"), "info string " + Loaded);

    // Drawn, and lost after either bishop move that hangs the bishop.
    ASSERT_TRUE(engine.send("position fen 8/8/8/4k3/8/8/2b5/4K2R b - - 0 1\ngo depth 8\n"));
    ASSERT_TRUE(engine.waitForLine("bestmove ")) << engine.outputSoFar();
    const std::string best = lastLineWith(engine.outputSoFar(), "bestmove ");
    // Thirteen characters are "bestmove " (9) and a move's two squares (4), so anything after the
    // move is ignored.
    EXPECT_NE(best.substr(0, 13), "bestmove c2d1") << best;
    EXPECT_NE(best.substr(0, 13), "bestmove c2h7") << best;
    EXPECT_NE(lastLineWith(engine.outputSoFar(), "info depth 8 ").find(" tbhits "), std::string::npos)
        << engine.outputSoFar();

    // A folder missing: said, and the engine plays on without tables.
    ASSERT_TRUE(engine.send("setoption name SyzygyPath value /no/such/folder\nisready\n"));
    // The first readyok is still in the output, so only a second one shows that this path was
    // handled.
    ASSERT_TRUE(waitForLines(engine, "readyok", 2));
    EXPECT_EQ(lastLineWith(engine.outputSoFar(), "info string Syzygy"),
              "info string Syzygy tablebases: none found; no folder /no/such/folder");
    ASSERT_TRUE(engine.send("position startpos\ngo depth 3\n"));
    ASSERT_TRUE(waitForLines(engine, "bestmove ", 2)) << engine.outputSoFar();
    EXPECT_EQ(lastLineWith(engine.outputSoFar(), "info depth 3 ").find(" tbhits "), std::string::npos);
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(TablebaseSession, XboardEgtpathAndOptions) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nprotover 2\n"));
    // This line ends the feature list, so the features checked next have all arrived.
    ASSERT_TRUE(engine.waitForLine("feature done=1")) << engine.outputSoFar();
    EXPECT_NE(engine.outputSoFar().find("feature egt=\"syzygy\"\n"), std::string::npos);
    EXPECT_NE(engine.outputSoFar().find("feature option=\"SyzygyPath -path \"\n"), std::string::npos);
    EXPECT_NE(engine.outputSoFar().find("feature option=\"SyzygyProbeLimit -spin 7 0 7\"\n"),
              std::string::npos);

    // The limit of 8 is one above the largest allowed. Every ping in this test has its own number,
    // so an old pong cannot pass for a new one.
    ASSERT_TRUE(engine.send("egtpath gaviota /some/where\noption SyzygyProbeLimit=8\nping 1\n"));
    ASSERT_TRUE(engine.waitForLine("pong 1"));
    EXPECT_NE(engine.outputSoFar().find("Error (only syzygy tables are read): egtpath gaviota /some/where\n"),
              std::string::npos)
        << engine.outputSoFar();
    EXPECT_NE(engine.outputSoFar().find("Error (option SyzygyProbeLimit takes a number from 0 to 7)"),
              std::string::npos)
        << engine.outputSoFar();
    if (!tablebasesBuilt()) GTEST_SKIP() << "built without tablebases";

    // xboard's own folder for them, which the user may not have: no dialog.
    ASSERT_TRUE(engine.send("egtpath syzygy /EGT/Syzygy\nping 4\n"));
    ASSERT_TRUE(engine.waitForLine("pong 4"));
    EXPECT_NE(engine.outputSoFar().find("\n# Syzygy tablebases: none found; no folder /EGT/Syzygy\n"),
              std::string::npos)
        << engine.outputSoFar();
    // This looks through the whole output, so it has to come before the successful load below,
    // which does send telluser.
    EXPECT_EQ(engine.outputSoFar().find("telluser"), std::string::npos) << engine.outputSoFar();

    ASSERT_TRUE(engine.send("egtpath syzygy " + testTables() + "\nping 2\n"));
    ASSERT_TRUE(engine.waitForLine("pong 2"));
    EXPECT_EQ(lastLineWith(engine.outputSoFar(), "telluser "), "telluser " + Loaded);
    // xboard sends it again at every new game: said once.
    ASSERT_TRUE(engine.send("new\negtpath syzygy " + testTables() + "\nping 3\n"));
    ASSERT_TRUE(engine.waitForLine("pong 3"));
    const std::string& output = engine.outputSoFar();
    // The first and last occurrence being the same means there is exactly one, since the check
    // above expects it to be present.
    EXPECT_EQ(output.find("telluser " + Loaded), output.rfind("telluser " + Loaded)) << output;

    // Won: the under-promotions that only draw are not played.
    ASSERT_TRUE(engine.send("new\nforce\nsetboard 8/P7/8/8/8/8/6k1/4K3 w - - 0 1\nsd 6\ngo\n"));
    ASSERT_TRUE(engine.waitForLine("move ")) << engine.outputSoFar();
    const std::string move = lastLineWith(engine.outputSoFar(), "move ");
    // White has seven legal moves: four promotions and the king's d1, d2 and e2, as f1 and f2 are
    // covered by the black king. Without the knight and bishop promotions these five remain.
    EXPECT_TRUE(move == "move a7a8q" || move == "move a7a8r" || move == "move e1d1" || move == "move e1d2" ||
                move == "move e1e2")
        << move;
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

}  // namespace

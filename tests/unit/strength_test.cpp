// The levels below full strength: the lowest still plays legal moves and
// takes free material, and a limited Elo plays the levels around it.
#include "search/strength.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "board/board.h"
#include "driver/coordinate_move.h"
#include "support/engine_process.h"

using morvane::testing::EngineSession;
using namespace morvane;

namespace {

// Counts the lines that start with prefix: rfind from position 0 matches only there, and each true
// comparison adds 1.
int countLines(const std::string& text, const std::string& prefix) {
    int count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0;
    return count;
}

// Later matches overwrite earlier ones, so the last answer remains, or an empty string if there
// was none. In "bestmove c3d5 ponder e7e5" the space is found at 13, which gives 4 characters from
// position 9. Without a ponder move find returns npos, and substr cuts the oversized length at the
// end of the line.
std::string lastBestMove(const std::string& text) {
    std::string move;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("bestmove ", 0) == 0) move = line.substr(9, line.find(' ', 9) - 9);
    return move;
}

// Each step needs the one before it, and && stops at the first failure: the board must be set
// before the text is parsed, and the move parsed before it is made. The text is taken by value, so
// the parser works on its own buffer.
bool isLegal(const char* fen, std::string text) {
    Board board;
    Move move;
    return board.setFromFen(fen) && parseCoordinateMove(text.data(), board, move) && board.makeMove(move);
}

TEST(StrengthSession, LowestLevelPlaysLegalMovesAndTakesAHangingQueen) {
    struct Case {
        const char* fen;
        const char* capture;
    };
    const Case cases[] = {
        // A knight takes the queen for nothing.
        {"rnb1kbnr/pppp1ppp/8/3qp3/8/2N5/PPPPPPPP/R1BQKBNR w KQkq - 0 3", "c3d5"},
        // Black, a pawn takes the queen for nothing.
        {"rnbqkbnr/pp1ppppp/8/2p5/3Q4/8/PPP1PPPP/RNB1KBNR b KQkq - 0 2", "c5d4"},
    };
    constexpr int Tries = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send("uci\nsetoption name Skill Level value 0\n"));
        int captures = 0;
        for (int i = 0; i < Tries; ++i) {
            ASSERT_TRUE(engine.send(std::string("position fen ") + c.fen + "\ngo wtime 60000 btime 60000\n"));
            // The output of all tries accumulates, so try i is answered once more than i bestmove
            // lines are there. The wait gives up after 400 rounds, and the assertion after it then
            // fails instead of the test hanging.
            for (int wait = 0; wait < 400 && countLines(engine.outputSoFar(), "bestmove ") <= i; ++wait)
                engine.collect(0.05);
            ASSERT_EQ(countLines(engine.outputSoFar(), "bestmove "), i + 1);
            const std::string move = lastBestMove(engine.outputSoFar());
            EXPECT_TRUE(isLegal(c.fen, move)) << move;
            captures += move == c.capture;
        }
        // Evaluated from left to right, 20 * 3 / 4 is 15. The level may miss the queen in up to
        // five tries, but every move it plays must still be legal.
        EXPECT_GE(captures, Tries * 3 / 4);
    }
}

TEST(Strength, LimitedEloPlaysTheLevelsAroundIt) {
    Strength strength;
    strength.limited = true;
    struct Case {
        int elo;
        std::set<int> levels;
    };
    // Halfway between two neighbouring levels, where either of them is a fitting answer.
    const int midway = (EloLadder::elo[6] + EloLadder::elo[7]) / 2;
    const Case cases[] = {
        {midway, {6, 7}},
        {EloLadder::elo[12], {12}},
        {EloLadder::lowest() - 500, {0}},
        {EloLadder::highest() + 500, {FullStrength}},
        {0, {FullStrength}},  // no Elo given: the ladder's top
    };
    for (const Case& c : cases) {
        // levelForSearch may answer differently from call to call, so the set gathers 200 answers.
        // Comparing whole sets demands that both neighbours turn up for the midway Elo and that no
        // other level ever does.
        std::set<int> played;
        strength.elo = c.elo;
        for (int i = 0; i < 200; ++i) played.insert(strength.levelForSearch());
        EXPECT_EQ(played, c.levels) << "Elo " << c.elo;
    }
    // The Elo of 0 left by the last case would mean full strength. With limited off it must be
    // ignored and the set level returned.
    strength.limited = false;
    strength.level = 3;
    EXPECT_EQ(strength.levelForSearch(), 3);
}

TEST(Strength, LadderRisesWithTheLevel) {
    // Equal neighbours fail as well, since an Elo between two levels has clear neighbours only if
    // the ladder rises at every step.
    for (int level = 1; level < EloLadder::Levels; ++level)
        EXPECT_LT(EloLadder::elo[level - 1], EloLadder::elo[level]);
}

}  // namespace

TEST(StrengthSession, ASpentClockAtALowLevelPlaysAMoveOfThisPosition) {
    // The lines of the search before must not be chosen from: the board
    // would take a move of another position.
    const std::string output = morvane::testing::runEngine(
                                   "xboard\nnew\noption Skill Level=3\nlevel 0 1 0\nforce\nsetboard "
                                   "4k3/8/8/8/8/8/8/RN2K1NR w - - 0 1\n"
                                   "time 6000\notim 6000\ngo\nforce\nsetboard 4k3/pppppppp/8/8/8/8/8/4K3 w - "
                                   "- 0 1\ntime 0\notim 6000\n"
                                   "go\nforce\n")
                                   .output;
    // Searching from the end finds the answer to the second go. The first search has a minute on
    // its clock and leaves lines with rook and knight moves behind, while the second starts with
    // no time at all.
    const std::size_t second = output.rfind("move ");
    ASSERT_NE(second, std::string::npos) << output;
    const std::string move = output.substr(second + 5, 4);
    EXPECT_EQ(move.substr(0, 2), "e1") << output;  // the king is all White has
}

TEST(StrengthSession, ALevelShowsTheLinesTheUserAskedFor) {
    // A weaker level searches four lines to choose from: a user who left
    // MultiPV at 1 sees one line a depth, one who asked for more sees the
    // level's lines.
    struct Case {
        const char* what;
        const char* session;
        const char* done;
        const char* thinking;  // how a thinking line starts
        // With MultiPV at 2 the expected number is 4, not 2: the lines shown are those the level
        // searches, not the number the user set.
        int linesPerDepth;
    };
    const Case cases[] = {
        {"UCI, MultiPV 1", "uci\nsetoption name Skill Level value 5\nposition startpos\ngo depth 4\n",
         "bestmove", "info depth ", 1},
        {"UCI, MultiPV 2",
         "uci\nsetoption name Skill Level value 5\nsetoption name MultiPV value 2\nposition startpos\ngo "
         "depth 4\n",
         "bestmove", "info depth ", 4},
        {"xboard, MultiPV 1", "xboard\nprotover 2\noption Skill Level=5\nnew\npost\nsd 4\ngo\n", "move ", "",
         1},
        {"xboard, MultiPV 2",
         "xboard\nprotover 2\noption Skill Level=5\noption MultiPV=2\nnew\npost\nsd 4\ngo\n", "move ", "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send(c.session));
        ASSERT_TRUE(engine.waitForLine(c.done)) << engine.outputSoFar();
        // The depth of each thinking line, counted.
        std::map<int, int> perDepth;
        std::istringstream in(engine.outputSoFar());
        for (std::string line; std::getline(in, line);) {
            const std::size_t prefix = std::string(c.thinking).size();
            // The xboard prefix is empty and matches every line, so the digit after the prefix is
            // what tells a thinking line from other output. The size check keeps line[prefix]
            // within the text.
            if (line.rfind(c.thinking, 0) != 0 || line.size() <= prefix || !std::isdigit(line[prefix]))
                continue;
            // stoi stops at the first character that is not a digit, so "info depth 3 score"
            // counts for depth 3.
            ++perDepth[std::stoi(line.substr(prefix))];
            if (c.linesPerDepth == 1) {
                EXPECT_EQ(line.find(" multipv "), std::string::npos) << line;
            }
        }
        // Without any thinking line the loop below would have nothing to compare and would pass.
        ASSERT_FALSE(perDepth.empty()) << engine.outputSoFar();
        for (const auto& [depth, lines] : perDepth) EXPECT_EQ(lines, c.linesPerDepth) << "depth " << depth;
        ASSERT_TRUE(engine.send("quit\n"));
        EXPECT_EQ(engine.finish().exitCode, 0);
    }
}

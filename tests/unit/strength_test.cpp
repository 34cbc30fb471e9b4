// The levels below full strength: the lowest still plays legal moves and
// takes free material, and a limited Elo plays the levels around it.
#include "search/strength.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "board/board.h"
#include "driver/coordinate_move.h"
#include "support/engine_process.h"

using morvane::testing::EngineSession;
using namespace morvane;

namespace {

// Adds the comparison itself, 1 for a line that begins with prefix. getline also returns a last
// line that has no newline yet, so a half-written answer already counts.
int countLines(const std::string& text, const std::string& prefix) {
    int count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) count += line.rfind(prefix, 0) == 0;
    return count;
}

// Gives the word after the last "bestmove ", whose length is the 9 skipped, and leaves out a
// ponder move behind it. When no space follows, find returns npos and the count still reaches past
// the line's end. Without such a line the result is empty, which isLegal is then left to refuse.
std::string lastBestMove(const std::string& text) {
    std::string move;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("bestmove ", 0) == 0) move = line.substr(9, line.find(' ', 9) - 9);
    return move;
}

// The order matters: the parser reads the board set from the FEN, and makeMove comes last because
// it changes that board. text is taken by value so that data() gives the parser a buffer of this
// function's own.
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
        // One engine plays the 20 tries of a position, so the level is set once and the answers
        // add up in one output.
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send("uci\nsetoption name Skill Level value 0\n"));
        int captures = 0;
        for (int i = 0; i < Tries; ++i) {
            ASSERT_TRUE(engine.send(std::string("position fen ") + c.fen + "\ngo wtime 60000 btime 60000\n"));
            // Answer i is the one numbered i + 1, so the loop runs while no more than i are there.
            // 400 waits of 0.05 s allow about 20 s, and the exact count is asserted afterwards.
            for (int wait = 0; wait < 400 && countLines(engine.outputSoFar(), "bestmove ") <= i; ++wait)
                engine.collect(0.05);
            ASSERT_EQ(countLines(engine.outputSoFar(), "bestmove "), i + 1);
            const std::string move = lastBestMove(engine.outputSoFar());
            EXPECT_TRUE(isLegal(c.fen, move)) << move;
            captures += move == c.capture;
        }
        // 15 of 20 are enough, since a low level may choose differently from one try to the next.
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
    // The rounded-down mean lies between the two rungs, so neither level matches it exactly.
    const int midway = (EloLadder::elo[6] + EloLadder::elo[7]) / 2;
    const Case cases[] = {
        {midway, {6, 7}},
        {EloLadder::elo[12], {12}},
        {EloLadder::lowest() - 500, {0}},
        {EloLadder::highest() + 500, {FullStrength}},
        {0, {FullStrength}},  // no Elo given: the ladder's top
    };
    for (const Case& c : cases) {
        std::set<int> played;
        strength.elo = c.elo;
        // levelForSearch may give different levels for the same Elo, so 200 answers are gathered
        // in a set. The midway Elo must bring up both neighbours, an Elo on a rung that level
        // alone, and one beyond either end of the ladder the end level.
        for (int i = 0; i < 200; ++i) played.insert(strength.levelForSearch());
        EXPECT_EQ(played, c.levels) << "Elo " << c.elo;
    }
    strength.limited = false;
    // The Elo left over from the last case must have no effect once the limit is off.
    strength.level = 3;
    EXPECT_EQ(strength.levelForSearch(), 3);
}

// The rise has to be strict: with two equal rungs an Elo would have no single place on the ladder.
TEST(Strength, LadderRisesWithTheLevel) {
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
    // The last "move " in the output belongs to the second "go", the one given with no time left.
    // Five characters are skipped for the word itself and four taken for the two squares.
    const std::size_t second = output.rfind("move ");
    ASSERT_NE(second, std::string::npos) << output;
    const std::string move = output.substr(second + 5, 4);
    EXPECT_EQ(move.substr(0, 2), "e1") << output;  // the king is all White has
}

// A short match in a real GUI: xboard, headless under xvfb-run, runs two
// games of the engine against fairymax and saves them as PGN. Each game must
// end by the rules (mate, a draw, or the GUI's adjudication), and never by an
// illegal move, a crash, a lost connection or a lost flag of the engine.
// The same match runs again with the engine in UCI mode behind polyglot.
//
// MORVANE_MATCH_ENGINE names another engine program to stand in for ours,
// which proves the harness on its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/xboard_harness.h"

namespace {

using namespace morvane::testing;

TEST(XboardMatch, EndingsAreJudgedFromTheSavedComment) {
    struct Case {
        const char* result;
        const char* ending;
        bool engineWhite;
        bool good;
    };
    const Case cases[] = {
        {"0-1", "Xboard adjudication: Checkmate", true, true},
        {"1-0", "White mates", true, true},
        {"1-0", "White", true, true},
        {"1/2-1/2", "Draw by repetition", false, true},
        {"1/2-1/2", "Xboard adjudication: Insufficient mating material", true, true},
        {"1/2-1/2", "Draw by fifty moves rule", true, true},
        {"1/2-1/2", "Xboard adjudication: Stalemate", false, true},
        {"0-1", "Black wins on time", false, true},
        {"0-1", "Black wins on time", true, false},
        {"0-1", "Xboard: Forfeit due to illegal move: e2e5 (e2e5)", true, false},
        {"1-0", "False draw claim: 'Draw by material insufficient'", false, false},
        {"0-1", "False draw claim: 'Draw by repetition'", false, true},  // the opponent's
        {"1-0", "Error: first chess program (morvane) exited unexpectedly", false, false},
        {"1-0", "Error writing to second chess program", true, false},
        {"*", "xboard exit", true, false},
        {"1-0", "+0.35/9", true, false},
    };
    for (const Case& c : cases) {
        GameRecord game;
        game.white = c.engineWhite ? "e" : "o";
        game.black = c.engineWhite ? "o" : "e";
        game.result = c.result;
        game.movetext = std::string("1. e4 {+0.10/5} e5 {") + c.ending + "} " + c.result + "\n";
        EXPECT_EQ(faultOf(game, "e").empty(), c.good) << c.result << " {" << c.ending << "}";
    }
}

TEST(XboardMatch, SetUpProblemsOfTheGuiAreNamed) {
    const struct {
        const char* log;
        bool problem;
    } cases[] = {
        {"Can't have a match with no chess programs\n", true},
        {"sh: 1: aplay: not found\nxboard: Unrecognized argument -frist\n", true},
        {"xboard: No value provided for argument -fcp\n", true},
        {"xboard: Match morvane 0.2.0 vs. Fairy-Max 5.0b: final score 1-0-0\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(!xboardSetUpProblem(c.log).empty(), c.problem) << c.log;
}

// Two games of 40 moves in 10 seconds against fairymax, in a directory of
// their own. Empty when both ended by the rules with nothing held against
// the engine; otherwise what went wrong, with the record kept in `dir`.
std::string playTwoGames(const fs::path& dir, const std::string& engineCommand,
                         const std::string& engineName) {
    const fs::path games = dir / "games.pgn";
    const fs::path log = dir / "xboard.log";
    const fs::path debug = dir / "xboard.debug";

    // A private HOME keeps xboard's own files out of the user's home (its
    // settings file is read all the same: see xboardSetUpProblem), and no
    // sound program runs headless. Claims are tested and mates, stalemates and material
    // draws detected by the GUI; long games are adjudicated as draws to keep
    // the run near a minute. "computer" is not sent: fairymax dies on it.
    std::string command = "cd " + shellQuoted(dir.string()) + " && HOME=" + shellQuoted(dir.string());
    if (std::string timeout = findProgram("timeout"); !timeout.empty()) command += " " + timeout + " 600";
    command += " " + shellQuoted(findProgram("xvfb-run")) + " -a " + shellQuoted(findProgram("xboard")) +
               " -fcp " + shellQuoted(engineCommand) + " -fd " + shellQuoted(dir.string()) + " -fn " +
               shellQuoted(engineName) + " -scp " + shellQuoted(findProgram("fairymax")) + " -sd " +
               shellQuoted(dir.string()) + " -sn fairymax" +
               " -firstComputerString '' -secondComputerString ''"
               " -mg 2 -tc 0:10 -mps 40 -xponder -autoflag"
               " -testClaims true -checkMates true -materialDraws true -ruleMoves 51 -repeatsToDraw 3"
               " -adjudicateDrawMoves 80"
               " -noGUI -xexit -xpopup -saveSettingsOnExit false -soundProgram ''"
               " -sgf " +
               shellQuoted(games.string()) + " -debug -nameOfDebugFile " + shellQuoted(debug.string()) +
               " > " + shellQuoted(log.string()) + " 2>&1";
    const int status = std::system(command.c_str());

    const std::string pgn = readFile(games);
    const std::vector<GameRecord> records = parseGames(pgn);
    std::string fault;
    if (records.size() != 2) fault = "expected 2 saved games, found " + std::to_string(records.size());
    for (size_t i = 0; i < records.size() && fault.empty(); ++i) {
        const GameRecord& game = records[i];
        std::cout << "game " << i + 1 << ": " << game.white << " - " << game.black << " " << game.result
                  << " {" << endingComment(game.movetext) << "}" << std::endl;
        fault = faultOf(game, engineName);
        if (!fault.empty()) fault = "game " + std::to_string(i + 1) + ": " + fault;
    }
    if (fault.empty()) return "";
    return xboardSetUpProblem(readFile(log)) + fault + "\nxboard status " + std::to_string(status) +
           "\n--- games\n" + pgn + "--- xboard output\n" + readFile(log) + "--- kept in " + dir.string();
}

fs::path makeMatchDirectory() {
    char dirTemplate[] = "/tmp/morvane-match-XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) return {};
    return dirTemplate;
}

TEST(XboardMatch, TwoGamesAgainstFairymaxEndByTheRules) {
    if (matchProgramsMissing()) GTEST_SKIP() << "needs xboard, xvfb-run with Xvfb and xauth, and fairymax";

    std::string engine = MORVANE_BINARY;
    std::string engineName = "morvane";
    if (const char* other = std::getenv("MORVANE_MATCH_ENGINE"); other && *other) {
        engine = other;
        engineName = fs::path(engine).filename().string() + "-tested";
    }

    const fs::path dir = makeMatchDirectory();
    ASSERT_FALSE(dir.empty());
    const std::string fault = playTwoGames(dir, engine, engineName);
    EXPECT_EQ(fault, "");
    if (fault.empty()) fs::remove_all(dir);
}

// The same match with the engine in UCI mode behind polyglot, a real UCI
// client that speaks xboard to the GUI. Its log holds every UCI line.
TEST(XboardMatch, TwoGamesThroughPolyglotInUciMode) {
    const std::string polyglot = findProgram("polyglot");
    if (matchProgramsMissing() || polyglot.empty())
        GTEST_SKIP() << "needs polyglot, xboard, xvfb-run with Xvfb and xauth, and fairymax";

    const fs::path dir = makeMatchDirectory();
    ASSERT_FALSE(dir.empty());
    const fs::path log = dir / "polyglot.log";
    const std::string adapter = shellQuoted(polyglot) + " -noini -log true -lf " + shellQuoted(log.string()) +
                                " -ec " + shellQuoted(MORVANE_BINARY) + " -ed " + shellQuoted(dir.string());
    std::string fault = playTwoGames(dir, adapter, "morvane");

    // One answer to every "go", and no move or position the engine refused.
    int searches = 0, answers = 0, refusals = 0;
    std::stringstream lines(readFile(log));
    for (std::string line; std::getline(lines, line);) {
        searches += line.find("Adapter->Engine: go ") != std::string::npos;
        answers += line.find("Engine->Adapter: bestmove ") != std::string::npos;
        // The lag the engine measures, the hash size in use (xboard asks
        // polyglot for 68 MB, its 64 and 4 for tablebases) and the Syzygy
        // tables found in xboard's folder for them are news, not refusals.
        refusals += line.find("Engine->Adapter: info string") != std::string::npos &&
                    line.find("Engine->Adapter: info string lag ") == std::string::npos &&
                    line.find("Engine->Adapter: info string hash size ") == std::string::npos &&
                    line.find("Engine->Adapter: info string Syzygy tablebases: ") == std::string::npos;
    }
    EXPECT_GT(searches, 20) << "--- kept in " << dir.string();
    EXPECT_EQ(answers, searches) << "--- kept in " << dir.string();
    EXPECT_EQ(refusals, 0) << "--- kept in " << dir.string();
    EXPECT_EQ(fault, "");
    if (fault.empty() && !HasFailure()) fs::remove_all(dir);
}

// The xboard modes other than a plain clock game: fixed time and depth, the
// analysis of a game file, and mate scores in the saved game.
TEST(XboardModes, FixedTimePerMoveIsSpentAndNeverLost) {
    if (matchProgramsMissing()) GTEST_SKIP() << "needs xboard, xvfb-run with Xvfb and xauth, and fairymax";
    // One second a move: xboard sends "st 1", then "time 100" before every move.
    // The engine keeps 50 ms of it and the Move Overhead, here 100 ms as for
    // a busy machine; a loaded machine may still now and then take more
    // before xboard reads the move, so a game lost on time is played again,
    // up to three games in all. An engine that overruns its second loses
    // all three.
    XboardRun run;
    std::vector<GameRecord> games;
    for (int game = 1; game <= 3; ++game) {
        if (game > 1) fs::remove_all(run.dir);
        run = runXboard("st",
                        "-mg 1 -searchTime 0:01 -adjudicateDrawMoves 20 -checkMates true"
                        " -firstOptions 'Move Overhead=100'",
                        true, 300);
        games = parseGames(run.pgn);
        ASSERT_EQ(games.size(), 1u) << keptIn(run);
        if (faultOf(games[0], "morvane").rfind("lost on time", 0) != 0) break;
        std::cout << "game " << game << " lost on time: " << endingComment(games[0].movetext) << std::endl;
    }
    EXPECT_EQ(faultOf(games[0], "morvane"), "") << keptIn(run);

    // From the last line sent before each of the engine's moves to the move.
    // A search that finds a forced mate ends there, by the rules: those
    // moves are counted apart.
    long sent = -1, total = 0, longest = 0;
    int moves = 0, mates = 0;
    bool mateFound = false;
    for (const EngineLine& line : engineLines(run.debug)) {
        if (!line.fromEngine && (line.text == "go" || isCoordinateMove(line.text))) {
            sent = line.milliseconds;
            mateFound = false;
        }
        if (line.fromEngine && thinkingDepth(line.text) > 0) {
            std::stringstream fields(line.text);
            long depth = 0, score = 0;
            fields >> depth >> score;
            mateFound = score >= 100000 || score <= -100000;
        }
        if (line.fromEngine && line.text.rfind("move ", 0) == 0 && sent >= 0) {
            if (mateFound) {
                ++mates;
            } else {
                total += line.milliseconds - sent;
                longest = std::max(longest, line.milliseconds - sent);
                ++moves;
            }
            sent = -1;
        }
    }
    ASSERT_GT(moves, 5) << keptIn(run);
    std::cout << moves << " moves, mean " << total / moves << " ms, longest " << longest << " ms; " << mates
              << " moves of a forced mate" << std::endl;
    // The second, less the lag and the overhead set aside on every move:
    // the lag measured grows on a loaded machine.
    EXPECT_GE(total / moves, 750) << keptIn(run);
    fs::remove_all(run.dir);
}

TEST(XboardModes, FixedDepthHoldsUnderTheClock) {
    if (matchProgramsMissing()) GTEST_SKIP() << "needs xboard, xvfb-run with Xvfb and xauth, and fairymax";
    // "sd 6" once, "level" and "time" as in any clock game.
    XboardRun run = runXboard("depth", "-mg 1 -depth 6 -tc 1 -mps 40 -adjudicateDrawMoves 20", true, 300);
    const std::vector<GameRecord> games = parseGames(run.pgn);
    ASSERT_EQ(games.size(), 1u) << keptIn(run);
    EXPECT_EQ(faultOf(games[0], "morvane"), "") << keptIn(run);
    int deepest = 0, atSix = 0;
    for (const EngineLine& line : engineLines(run.debug)) {
        if (!line.fromEngine) continue;
        deepest = std::max(deepest, thinkingDepth(line.text));
        if (thinkingDepth(line.text) == 6) ++atSix;
    }
    EXPECT_EQ(deepest, 6) << keptIn(run);
    EXPECT_GT(atSix, 5) << keptIn(run);
    fs::remove_all(run.dir);
}

TEST(XboardModes, AnalyzeFileFollowsTheGame) {
    if (matchProgramsMissing()) GTEST_SKIP() << "needs xboard, xvfb-run with Xvfb and xauth, and fairymax";
    // xboard steps through the game, sending each move during the analysis.
    XboardRun run =
        runXboard("analyze", "-initialMode AnalyzeFile -loadGameFile input -timeDelay 0.5", false, 15,
                  "[Event \"t\"]\n[White \"a\"]\n[Black \"b\"]\n[Result \"*\"]\n\n"
                  "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 *\n");
    const std::vector<EngineLine> lines = engineLines(run.debug);
    EXPECT_EQ(run.debug.find("llegal"), std::string::npos) << run.debug;
    // Every move of the game reached the engine during the analysis, and
    // each was analysed: a depth-1 line follows it.
    int moves = 0, analysed = 0;
    bool analysing = false, waiting = false;
    for (const EngineLine& line : lines) {
        if (!line.fromEngine && line.text == "analyze") analysing = true;
        if (!line.fromEngine && line.text == "exit") analysing = false;
        if (analysing && !line.fromEngine && isCoordinateMove(line.text)) {
            ++moves;
            waiting = true;
        }
        if (waiting && line.fromEngine && thinkingDepth(line.text) == 1) {
            ++analysed;
            waiting = false;
        }
    }
    EXPECT_EQ(moves, 7) << run.debug;  // the first is played before "analyze"
    EXPECT_EQ(analysed, 7) << run.debug;
    if (!HasFailure()) fs::remove_all(run.dir);
}

TEST(XboardModes, SavedGameShowsAMateAsAMate) {
    if (matchProgramsMissing()) GTEST_SKIP() << "needs xboard, xvfb-run with Xvfb and xauth, and fairymax";
    // White mates in 2: xboard writes the protocol's mate score 100002 as
    // +1000.02, as it does for fairymax's.
    XboardRun run = runXboard("mate", "-mg 1 -searchTime 0:01 -checkMates true -lpf input", true, 60,
                              "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10\n");
    const std::vector<GameRecord> games = parseGames(run.pgn);
    ASSERT_EQ(games.size(), 1u) << keptIn(run);
    EXPECT_EQ(games[0].result, "1-0") << keptIn(run);
    EXPECT_NE(games[0].movetext.find("Nf6+ {+1000.02/"), std::string::npos) << keptIn(run);
    EXPECT_NE(games[0].movetext.find("Bxf7# {+1000.01/"), std::string::npos) << keptIn(run);
    fs::remove_all(run.dir);
}

}  // namespace

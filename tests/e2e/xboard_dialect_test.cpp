// What xboard itself does to the engine beyond a plain match: File > New
// Game while the engine thinks, and the moves of a time control counted
// from a position set up with Black to move.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/xboard_harness.h"

extern char** environ;

namespace {

using namespace morvane::testing;
using namespace std::chrono_literals;

// xboard with its window on a virtual screen, driven by key presses as a
// user would: the keys are its menus' shortcuts.
class XboardWindow {
  public:
    XboardWindow(const fs::path& directory, const std::string& arguments, int seconds) : dir(directory) {
        const std::string quotedDir = shellQuoted(dir.string());
        // The inner shell tells where the screen is, for xdotool.
        const std::string xboard = "echo \"$DISPLAY $XAUTHORITY\" > display && exec " +
                                   shellQuoted(findProgram("xboard")) + " " + arguments;
        std::string command = "cd " + quotedDir + " && HOME=" + quotedDir + " exec";
        if (std::string timeout = findProgram("timeout"); !timeout.empty())
            command += " " + timeout + " " + std::to_string(seconds);
        command += " " + shellQuoted(findProgram("xvfb-run")) + " -a -s '-screen 0 640x640x24' sh -c " +
                   shellQuoted(xboard) + " > xboard.log 2>&1";
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
    }
    ~XboardWindow() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    bool running() const { return pid > 0; }

    // Types in xboard's main window: `keys` is an xdotool command, such as
    // "key ctrl+n" or "type e2e4".
    bool press(const std::string& keys) {
        if (screen.empty()) {
            std::stringstream words(readFile(dir / "display"));
            std::string display, authority;
            if (!(words >> display >> authority)) return false;
            screen = "DISPLAY=" + shellQuoted(display) + " XAUTHORITY=" + shellQuoted(authority) + " ";
        }
        // No window manager runs: the focus is given to the board's window.
        const std::string command = screen + shellQuoted(findProgram("xdotool")) +
                                    " search --onlyvisible --class xboard windowfocus --sync " + keys +
                                    " > /dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // Waits for xboard to exit, at most `limit`; false if it did not.
    bool waitForExit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid > 0 && std::chrono::steady_clock::now() < end) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return pid <= 0;
    }

  private:
    fs::path dir;
    pid_t pid = -1;
    std::string screen;  // the environment that reaches the virtual screen
};

// The lines of xboard's debug log as they are written.
class LogFollower {
  public:
    explicit LogFollower(const fs::path& file) : path(file) {}
    // The next whole line, or false when none has been written yet.
    bool next(std::string& line) {
        if (!in.is_open()) {
            in.open(path);
            if (!in.is_open()) return false;
        }
        while (true) {
            const int c = in.get();
            if (c == EOF) {
                in.clear();
                return false;
            }
            if (c == '\n') break;
            partial += char(c);
        }
        line.swap(partial);
        partial.clear();
        return true;
    }

  private:
    fs::path path;
    std::ifstream in;
    std::string partial;
};

fs::path makeDirectory(const std::string& name) {
    std::string pattern = "/tmp/morvane-" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

TEST(XboardDialect, NewGameWhileTheEngineThinksThenAWholeGame) {
    if (matchProgramsMissing() || findProgram("xdotool").empty())
        GTEST_SKIP() << "needs xboard, xvfb-run with Xvfb and xauth, fairymax and xdotool";
    const fs::path dir = makeDirectory("newgame");
    ASSERT_FALSE(dir.empty());
    const std::string quotedDir = shellQuoted(dir.string());
    // The engine plays White in Two Machines mode; long games are drawn, to
    // keep the run short.
    const std::string arguments =
        "-fcp " + shellQuoted(MORVANE_BINARY) + " -fd " + quotedDir + " -fn morvane -scp " +
        shellQuoted(findProgram("fairymax")) + " -sd " + quotedDir +
        " -sn fairymax -firstComputerString '' -secondComputerString ''"
        " -initialMode TwoMachines -tc 0:15 -mps 40 -xponder -quietPlay true -autoCallFlag true"
        " -testLegality true -testClaims true -checkMates true -materialDraws true -ruleMoves 51"
        " -repeatsToDraw 3 -adjudicateDrawMoves 60"
        " -popupExitMessage false -saveSettingsOnExit false -sgf games.pgn"
        " -debug -nameOfDebugFile xboard.debug";
    XboardWindow xboard(dir, arguments, 150);
    ASSERT_TRUE(xboard.running());

    // After the engine's third move, New Game as soon as fairymax's move
    // reaches it: xboard sends "force" and "new" during the engine's search.
    // Then the user plays 1.e4, typed on the board, and the engine answers
    // as Black; Two Machines plays the game on to its end. A New Game that
    // loses the race against a quick move is tried again in a fresh game,
    // up to three times.
    enum class Step { Playing, Resetting, Reset, Answering, Finishing, Quitting };
    Step step = Step::Playing;
    LogFollower log(dir / "xboard.debug");
    int engineMoves = 0, attempts = 0, movesAfterReset = 0;
    bool thinking = false, hit = false;
    std::string answer, trace;
    auto stepBegan = std::chrono::steady_clock::now();
    const auto end = stepBegan + 140s;
    auto moveOn = [&](Step next) {
        step = next;
        stepBegan = std::chrono::steady_clock::now();
    };
    while (std::chrono::steady_clock::now() < end && step != Step::Quitting) {
        std::string raw;
        if (!log.next(raw)) {
            const std::vector<GameRecord> games = parseGames(readFile(dir / "games.pgn"));
            const bool finished = !games.empty() && !endingComment(games[0].movetext).empty();
            // A game xboard saved, or a reset or an answer to 1.e4 that
            // never comes.
            const bool waiting = step == Step::Resetting || step == Step::Reset || step == Step::Answering;
            if (finished || (waiting && std::chrono::steady_clock::now() - stepBegan > 10s)) {
                if (!finished) trace += "xboard's reset or the engine's answer did not come in 10 s\n";
                std::this_thread::sleep_for(300ms);
                // xdotool may fail here as the window it typed in closes:
                // the exit is checked below.
                xboard.press("key ctrl+q");
                moveOn(Step::Quitting);
            }
            std::this_thread::sleep_for(5ms);
            continue;
        }
        EngineLine line;
        if (!parseEngineLine(raw, line) || line.engine != "first") continue;
        const std::string& text = line.text;
        if (line.fromEngine && text.rfind("move ", 0) == 0) {
            ++engineMoves;
            thinking = false;
            if (step == Step::Resetting || step == Step::Reset) ++movesAfterReset;
            if (step == Step::Answering) {
                answer = text.substr(5);
                EXPECT_TRUE(xboard.press("key ctrl+t"));
                moveOn(Step::Finishing);
            }
        }
        if (!line.fromEngine && text == "force" && step == Step::Resetting) {
            hit = thinking;
            trace += "New Game " + std::to_string(attempts) + ": force " + (hit ? "during" : "after") +
                     " the engine's search\n";
        }
        if (!line.fromEngine && text == "new") {
            if (step == Step::Resetting) moveOn(Step::Reset);
            engineMoves = 0;
            thinking = false;
        }
        // xboard's ping after "new" is answered: the new game is ready.
        if (line.fromEngine && text.rfind("pong", 0) == 0 && step == Step::Reset) {
            if (hit) {
                EXPECT_TRUE(xboard.press("type e2e4") && xboard.press("key Return"));
                moveOn(Step::Answering);
            } else {
                EXPECT_TRUE(xboard.press("key ctrl+t"));
                moveOn(Step::Playing);
            }
        }
        if (!line.fromEngine && (text == "go" || isCoordinateMove(text))) {
            thinking = true;
            if (step == Step::Playing && engineMoves >= 3 && attempts < 3) {
                ++attempts;
                EXPECT_TRUE(xboard.press("key ctrl+n"));
                moveOn(Step::Resetting);
            }
        }
    }
    EXPECT_TRUE(xboard.waitForExit(10s)) << "xboard did not finish the game in time";

    const std::string debug = readFile(dir / "xboard.debug");
    const std::string pgn = readFile(dir / "games.pgn");
    const std::string kept = trace + "--- games\n" + pgn + "--- kept in " + dir.string();
    EXPECT_TRUE(hit) << kept;
    EXPECT_EQ(movesAfterReset, 0) << kept;
    EXPECT_TRUE(isCoordinateMove(answer)) << "the engine's answer to 1.e4: " << answer << "\n" << kept;
    EXPECT_EQ(debug.find("llegal"), std::string::npos) << kept;
    EXPECT_EQ(debug.find("rejected"), std::string::npos) << kept;
    const std::vector<GameRecord> games = parseGames(pgn);
    ASSERT_EQ(games.size(), 1u) << kept;
    EXPECT_EQ(games[0].movetext.rfind("1. e4 ", 0), 0u) << kept;
    EXPECT_EQ(faultOf(games[0], "morvane"), "") << kept;
    std::cout << trace << games[0].white << " - " << games[0].black << " " << games[0].result << " {"
              << endingComment(games[0].movetext) << "}" << std::endl;
    if (!HasFailure()) fs::remove_all(dir);
}

// One move of the engine: its clock when xboard sent the move or "go", in
// centiseconds, and the milliseconds until its answer.
struct TimedMove {
    long clock;
    long used;
};

// The engine's moves game by game, from xboard's debug log.
std::vector<std::vector<TimedMove>> timedMoves(const std::string& debug) {
    std::vector<std::vector<TimedMove>> games;
    long clock = -1, sent = -1;
    for (const EngineLine& line : engineLines(debug)) {
        // xboard may send "new" twice before a game.
        if (!line.fromEngine && line.text == "new" && (games.empty() || !games.back().empty()))
            games.emplace_back();
        if (!line.fromEngine && line.text.rfind("time ", 0) == 0) clock = std::atol(line.text.c_str() + 5);
        if (!line.fromEngine && (line.text == "go" || isCoordinateMove(line.text))) sent = line.milliseconds;
        if (line.fromEngine && line.text.rfind("move ", 0) == 0 && sent >= 0 && clock > 0 && !games.empty()) {
            games.back().push_back({clock, line.milliseconds - sent});
            sent = -1;
        }
    }
    return games;
}

TEST(XboardDialect, PeriodsCountedFromBlackToMove) {
    if (matchProgramsMissing()) GTEST_SKIP() << "needs xboard, xvfb-run with Xvfb and xauth, and fairymax";
    // 10 moves in 4 seconds from a position with Black to move, the engine
    // White, then Black. xboard counts White's moves from one here: White's
    // period ends a move earlier than Black's. At the first move of a new
    // period the engine plans for 10 moves (a thirteenth of its clock, with
    // its extra time at most 0.18 of it); had it taken that move for the
    // last of the old period, it would spend a quarter of its new clock.
    // The periods are short so that a game seldom ends before the first.
    // A period begins where the clock before a move exceeds the one before
    // the move before it.
    auto periodsOf = [](const std::vector<TimedMove>& played) {
        int periods = 0;
        for (size_t i = 1; i < played.size(); ++i)
            if (played[i].clock > played[i - 1].clock) ++periods;
        return periods;
    };
    XboardRun run;
    std::vector<GameRecord> games;
    std::vector<std::vector<TimedMove>> moves;
    // A game can end before its first period is over (the opponent's flag
    // on a loaded machine): then the match is played once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) {
            std::cout << "a game ended in its first period: the match again" << std::endl;
            fs::remove_all(run.dir);
        }
        run = runXboard(
            "periods",
            "-mg 2 -lpf input -lpi 1 -tc 0:04 -mps 10 -matchPause 500 -quietPlay true -autoCallFlag true"
            " -testLegality true -testClaims true -checkMates true -materialDraws true -adjudicateDrawMoves "
            "14",
            true, 120, "rnbqkb1r/pppppppp/5n2/8/2PP4/8/PP2PPPP/RNBQKBNR b KQkq c3 0 2\n");
        games = parseGames(run.pgn);
        moves = timedMoves(run.debug);
        if (moves.size() == 2 && periodsOf(moves[0]) > 0 && periodsOf(moves[1]) > 0) break;
    }
    ASSERT_EQ(games.size(), 2u) << keptIn(run);
    ASSERT_EQ(moves.size(), 2u) << keptIn(run);
    for (size_t g = 0; g < games.size(); ++g) {
        EXPECT_EQ(faultOf(games[g], "morvane"), "") << "game " << g + 1 << "\n" << keptIn(run);
        int periods = 0;
        for (size_t i = 1; i < moves[g].size(); ++i) {
            if (moves[g][i].clock <= moves[g][i - 1].clock) continue;
            ++periods;
            const double share = moves[g][i].used / (moves[g][i].clock * 10.0);
            std::cout << "game " << g + 1 << ", the engine's move " << i + 1 << ": " << moves[g][i].used
                      << " ms of " << moves[g][i].clock * 10 << " ms" << std::endl;
            EXPECT_LT(share, 0.215) << "game " << g + 1 << ", move " << i + 1 << "\n" << keptIn(run);
        }
        EXPECT_GE(periods, 1) << "game " << g + 1 << " ended in its first period\n" << keptIn(run);
    }
    if (!HasFailure()) fs::remove_all(run.dir);
}

}  // namespace

// A short match in a real GUI: xboard, headless under xvfb-run, runs two
// games of the engine against fairymax and saves them as PGN. Each game must
// end by the rules (mate, a draw, or the GUI's adjudication), and never by an
// illegal move, a crash, a lost connection or a lost flag of the engine.
//
// MORVANE_MATCH_ENGINE names another engine program to stand in for ours,
// which proves the harness on its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string findProgram(const std::string& name) {
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream in(path);
        for (std::string dir; std::getline(in, dir, ':');)
            if (!dir.empty()) dirs.push_back(dir);
    }
    // Debian installs the games and their engines outside the usual PATH.
    dirs.push_back("/usr/games");
    dirs.push_back("/usr/local/games");
    for (const std::string& dir : dirs) {
        fs::path candidate = fs::path(dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct GameRecord {
    std::string white, black, result, movetext;
};

std::string tagValue(const std::string& line) {
    size_t open = line.find('"');
    size_t close = line.rfind('"');
    if (open == std::string::npos || close <= open) return "";
    return line.substr(open + 1, close - open - 1);
}

// Splits a file of games into their tags of interest and move text.
std::vector<GameRecord> parseGames(const std::string& text) {
    std::vector<GameRecord> games;
    std::stringstream in(text);
    bool inMoves = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("[", 0) == 0) {
            if (inMoves || games.empty()) games.emplace_back();
            inMoves = false;
            GameRecord& game = games.back();
            if (line.rfind("[White ", 0) == 0) game.white = tagValue(line);
            if (line.rfind("[Black ", 0) == 0) game.black = tagValue(line);
            if (line.rfind("[Result ", 0) == 0) game.result = tagValue(line);
        } else if (!games.empty() && !line.empty()) {
            inMoves = true;
            games.back().movetext += line + "\n";
        }
    }
    return games;
}

// The GUI writes why a game ended as the last comment before the result.
std::string endingComment(const std::string& movetext) {
    size_t close = movetext.rfind('}');
    if (close == std::string::npos) return "";
    size_t open = movetext.rfind('{', close);
    if (open == std::string::npos) return "";
    return movetext.substr(open + 1, close - open - 1);
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Empty when the game ended by the rules with nothing held against the
// engine named `engine`; otherwise what went wrong.
std::string faultOf(const GameRecord& game, const std::string& engine) {
    const std::string ending = endingComment(game.movetext);
    const bool engineWhite = game.white == engine;
    if (!engineWhite && game.black != engine) return "the engine played neither side";
    const bool engineLost = game.result == (engineWhite ? "0-1" : "1-0");
    if (game.result != "1-0" && game.result != "0-1" && game.result != "1/2-1/2")
        return "unfinished game (" + game.result + "): " + ending;
    // Words of faults first: they may share words with good endings.
    for (const char* fault :
         {"llegal", "orfeit", "alse", "xited", "rror", "onnection", "bort", "xboard exit"})
        if (contains(ending, fault)) return "ended by a fault: " + ending;
    if (contains(ending, "on time")) return engineLost ? "lost on time: " + ending : "";
    if (contains(ending, "resign")) return engineLost ? "resigned: " + ending : "";
    for (const char* rule :
         {"ate",  // mate, checkmate, stalemate
          "epetition", "aterial", "50", "ifty", "rivial draw", "long game", "djudication", "White", "Black"})
        if (contains(ending, rule)) return "";
    return "unexplained ending: " + ending;
}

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

TEST(XboardMatch, TwoGamesAgainstFairymaxEndByTheRules) {
    const std::string xboard = findProgram("xboard");
    const std::string xvfbRun = findProgram("xvfb-run");
    const std::string fairymax = findProgram("fairymax");
    if (xboard.empty() || xvfbRun.empty() || fairymax.empty() || findProgram("Xvfb").empty() ||
        findProgram("xauth").empty())
        GTEST_SKIP() << "needs xboard, xvfb-run with Xvfb and xauth, and fairymax";

    std::string engine = MORVANE_BINARY;
    std::string engineName = "morvane";
    if (const char* other = std::getenv("MORVANE_MATCH_ENGINE"); other && *other) {
        engine = other;
        engineName = fs::path(engine).filename().string() + "-tested";
    }

    char dirTemplate[] = "/tmp/morvane-match-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const fs::path dir = dirTemplate;
    const fs::path games = dir / "games.pgn";
    const fs::path log = dir / "xboard.log";
    const fs::path debug = dir / "xboard.debug";

    // A private HOME keeps the user's settings out and xboard's own out of
    // the user's home. Claims are tested and mates, stalemates and material
    // draws detected by the GUI; long games are adjudicated as draws to keep
    // the run near a minute. "computer" is not sent: fairymax dies on it.
    std::string command = "cd " + shellQuoted(dir.string()) + " && HOME=" + shellQuoted(dir.string());
    if (std::string timeout = findProgram("timeout"); !timeout.empty()) command += " " + timeout + " 600";
    command += " " + shellQuoted(xvfbRun) + " -a " + shellQuoted(xboard) + " -fcp " + shellQuoted(engine) +
               " -fd " + shellQuoted(dir.string()) + " -fn " + shellQuoted(engineName) + " -scp " +
               shellQuoted(fairymax) + " -sd " + shellQuoted(dir.string()) + " -sn fairymax" +
               " -firstComputerString '' -secondComputerString ''"
               " -mg 2 -tc 0:10 -mps 40 -xponder -autoflag"
               " -testClaims true -checkMates true -materialDraws true -ruleMoves 51 -repeatsToDraw 3"
               " -adjudicateDrawMoves 80"
               " -noGUI -xexit -xpopup -saveSettingsOnExit false"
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
    EXPECT_EQ(fault, "") << "xboard status " << status << "\n--- games\n"
                         << pgn << "--- xboard output\n"
                         << readFile(log) << "--- kept in " << dir.string();
    if (fault.empty()) fs::remove_all(dir);
}

}  // namespace

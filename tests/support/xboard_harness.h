// What the tests in a real GUI share: finding the programs, running xboard
// headless with the engine and fairymax, and reading what it saved: the
// games as PGN and its debug log of every line to and from the engines.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace morvane::testing {

namespace fs = std::filesystem;

inline std::string findProgram(const std::string& name) {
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

inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct GameRecord {
    std::string white, black, result, movetext;
};

inline std::string tagValue(const std::string& line) {
    size_t open = line.find('"');
    size_t close = line.rfind('"');
    if (open == std::string::npos || close <= open) return "";
    return line.substr(open + 1, close - open - 1);
}

// Splits a file of games into their tags of interest and move text.
inline std::vector<GameRecord> parseGames(const std::string& text) {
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
inline std::string endingComment(const std::string& movetext) {
    size_t close = movetext.rfind('}');
    if (close == std::string::npos) return "";
    size_t open = movetext.rfind('{', close);
    if (open == std::string::npos) return "";
    return movetext.substr(open + 1, close - open - 1);
}

inline bool contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// Empty when the game ended by the rules with nothing held against the
// engine named `engine`; otherwise what went wrong.
inline std::string faultOf(const GameRecord& game, const std::string& engine) {
    const std::string ending = endingComment(game.movetext);
    const bool engineWhite = game.white == engine;
    if (!engineWhite && game.black != engine) return "the engine played neither side";
    const bool engineLost = game.result == (engineWhite ? "0-1" : "1-0");
    if (game.result != "1-0" && game.result != "0-1" && game.result != "1/2-1/2")
        return "unfinished game (" + game.result + "): " + ending;
    // Words of faults first: they may share words with good endings.
    for (const char* fault : {"llegal", "orfeit", "xited", "rror", "onnection", "bort", "xboard exit"})
        if (contains(ending, fault)) return "ended by a fault: " + ending;
    // A false claim loses the game for the side that made it.
    if (contains(ending, "alse")) return engineLost ? "ended by a false claim: " + ending : "";
    if (contains(ending, "on time")) return engineLost ? "lost on time: " + ending : "";
    if (contains(ending, "resign")) return engineLost ? "resigned: " + ending : "";
    for (const char* rule :
         {"ate",  // mate, checkmate, stalemate
          "epetition", "aterial", "50", "ifty", "rivial draw", "long game", "djudication", "White", "Black"})
        if (contains(ending, rule)) return "";
    return "unexplained ending: " + ending;
}

// xboard's own complaints about its options. It reads the settings file
// ~/.xboardrc of the user running it whatever $HOME says (Debian's
// /etc/xboard/xboard.conf loads it), so a damaged line there makes every
// match fail before a game: that is the machine's set-up, not the engine.
inline std::string xboardSetUpProblem(const std::string& log) {
    std::stringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const char* complaint : {"Can't have a match with no chess programs", "Unrecognized argument",
                                      "No value provided for argument", "Unrecognized boolean argument",
                                      "Failed to start first chess program"})
            if (line.find(complaint) != std::string::npos)
                return "xboard set-up problem, not a fault of the engine: xboard said \"" + line +
                       "\". The tests pass every option they rely on, yet xboard also reads the "
                       "settings file ~/.xboardrc of this user (Debian's /etc/xboard/xboard.conf loads it, "
                       "whatever $HOME says): look for a damaged line there, or move it away.\n";
    return "";
}

inline bool matchProgramsMissing() {
    return findProgram("xboard").empty() || findProgram("xvfb-run").empty() ||
           findProgram("fairymax").empty() || findProgram("Xvfb").empty() || findProgram("xauth").empty();
}

struct XboardRun {
    fs::path dir;
    std::string pgn;    // the saved games
    std::string debug;  // xboard's debug log: every line to and from the engines
    std::string log;    // what xboard wrote itself
    int status = 0;
};

// Runs xboard headless with the engine first, and fairymax second when
// `opponent` is set; `seconds` bounds the run.
inline XboardRun runXboard(const std::string& name, const std::string& arguments, bool opponent, int seconds,
                           const std::string& files = "") {
    XboardRun run;
    std::string dirName = "/tmp/morvane-" + name + "-XXXXXX";
    std::vector<char> dirTemplate(dirName.begin(), dirName.end());
    dirTemplate.push_back('\0');
    if (mkdtemp(dirTemplate.data()) == nullptr) return run;
    run.dir = dirTemplate.data();
    if (!files.empty()) std::ofstream(run.dir / "input") << files;
    const std::string dir = shellQuoted(run.dir.string());
    std::string command = "cd " + dir + " && HOME=" + dir;
    if (std::string timeout = findProgram("timeout"); !timeout.empty())
        command += " " + timeout + " " + std::to_string(seconds);
    command += " " + shellQuoted(findProgram("xvfb-run")) + " -a " + shellQuoted(findProgram("xboard")) +
               " -fcp " + shellQuoted(MORVANE_BINARY) + " -fd " + dir + " -fn morvane";
    if (opponent)
        command += " -scp " + shellQuoted(findProgram("fairymax")) + " -sd " + dir + " -sn fairymax";
    command += " -firstComputerString '' -secondComputerString '' -xponder -autoflag " + arguments +
               " -noGUI -xexit -xpopup -saveSettingsOnExit false -soundProgram '' -sgf " +
               shellQuoted((run.dir / "games.pgn").string()) + " -debug -nameOfDebugFile " +
               shellQuoted((run.dir / "xboard.debug").string()) + " > " +
               shellQuoted((run.dir / "xboard.log").string()) + " 2>&1";
    run.status = std::system(command.c_str());
    run.pgn = readFile(run.dir / "games.pgn");
    run.debug = readFile(run.dir / "xboard.debug");
    run.log = readFile(run.dir / "xboard.log");
    return run;
}

// One line of xboard's debug log to or from an engine, such as
// "1044 >first : e2e4" or "1044 <second: move e7e5". An empty send is logged
// without its line end, so one line may begin with several of them.
struct EngineLine {
    long milliseconds;
    bool fromEngine;
    std::string text;
    std::string engine;  // "first" or "second"
};

inline bool parseEngineLine(const std::string& line, EngineLine& parsed) {
    size_t at = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    if (at == 0 || at + 2 >= line.size() || line[at] != ' ' || (line[at + 1] != '<' && line[at + 1] != '>'))
        return false;
    const size_t colon = line.find(':', at);
    if (colon == std::string::npos) return false;
    std::string engine = line.substr(at + 2, colon - at - 2);
    while (!engine.empty() && engine.back() == ' ') engine.pop_back();
    if (engine != "first" && engine != "second") return false;
    std::string text = line.substr(colon + 1);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    if (parseEngineLine(text, parsed)) return true;
    parsed = {std::atol(line.c_str()), line[at + 1] == '<', text, engine};
    return true;
}

// What xboard sent to `engine` and what it wrote, with xboard's clock in
// milliseconds.
inline std::vector<EngineLine> engineLines(const std::string& debug, const std::string& engine = "first") {
    std::vector<EngineLine> lines;
    std::stringstream in(debug);
    for (std::string line; std::getline(in, line);) {
        EngineLine parsed;
        if (parseEngineLine(line, parsed) && parsed.engine == engine) lines.push_back(parsed);
    }
    return lines;
}

inline bool isCoordinateMove(const std::string& text) {
    return text.size() >= 4 && text[0] >= 'a' && text[0] <= 'h' && text[1] >= '1' && text[1] <= '8' &&
           text[2] >= 'a' && text[2] <= 'h' && text[3] >= '1' && text[3] <= '8';
}

// Depth of a thinking line, 0 for any other line.
inline int thinkingDepth(const std::string& text) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
    return std::atoi(text.c_str());
}

inline std::string keptIn(const XboardRun& run) {
    return xboardSetUpProblem(run.log) + "--- games\n" + run.pgn + "--- kept in " + run.dir.string();
}

}  // namespace morvane::testing

#include "driver/engine_options.h"

#include <cerrno>
#include <cstdlib>

#include "book/opening_book.h"
#include "driver/debug_log.h"
#include "driver/hash_notice.h"
#include "search/player.h"
#include "search/strength.h"
#include "search/tablebases.h"

namespace morvane {

namespace {

std::string setHash(Player& player, const OptionValue& value) {
    return hashSizeNotice(player.setHashSize(int(value.number)));
}

std::string setThreads(Player& player, const OptionValue& value) {
    const int running = player.setThreads(int(value.number));
    if (running >= value.number) return {};
    return "Threads " + std::to_string(value.number) + ": only " + std::to_string(running) +
           " could be started";
}

std::string clearHash(Player& player, const OptionValue&) {
    if (player.mainHash.log2Size > 0) player.mainHash.create(player.mainHash.log2Size);
    if (player.quiesceHash.log2Size > 0) player.quiesceHash.create(player.quiesceHash.log2Size);
    return {};
}

// Fischer random rules for the positions set from now on; xboard says
// "variant fischerandom" instead.
std::string setChess960(Player& player, const OptionValue& value) {
    player.board.chess960 = value.number != 0;
    return {};
}

// Opens the traffic log, or closes it for an empty name; a file that cannot
// be opened is told.
std::string setDebugLogFile(Player&, const OptionValue& value) {
    std::string problem;
    debugLog().open(value.text, problem);
    return problem;
}

char lowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerCase(a[i]) != lowerCase(b[i])) return false;
    return true;
}

// A whole decimal number, blanks around it allowed; false for anything else.
bool readNumber(std::string_view text, int64_t& number) {
    std::string copy(text);
    const char* start = copy.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    number = value;
    return true;
}

bool readCheck(std::string_view text, int64_t& number) {
    if (sameName(text, "true") || text == "1") {
        number = 1;
        return true;
    }
    if (sameName(text, "false") || text == "0") {
        number = 0;
        return true;
    }
    return false;
}

const char* uciTypeName(OptionType type) {
    switch (type) {
        case OptionType::Check:
            return "check";
        case OptionType::Spin:
            return "spin";
        case OptionType::Button:
            return "button";
        default:
            // UCI has no file type: a path is a string.
            return "string";
    }
}

const char* xboardTypeName(OptionType type) {
    switch (type) {
        case OptionType::Check:
            return "-check";
        case OptionType::Spin:
            return "-spin";
        case OptionType::File:
            return "-file";
        case OptionType::Path:
            return "-path";
        case OptionType::Button:
            return "-button";
        default:
            return "-string";
    }
}

}  // namespace

// Loads the endgame tables of the path and tells what was found; an empty
// path unloads them and says nothing.
std::string setSyzygyPath(Player& player, const OptionValue& value) {
    const TablebaseReport report = player.endgameTables().load(value.text);
    if (value.text.empty()) return {};
    if (!tablebasesBuilt()) return "Syzygy tablebases: not in this build, SyzygyPath is not read";
    std::string notice = report.summary();
    for (const std::string& problem : report.problems) notice += "; " + problem;
    return notice;
}

std::string setSyzygyProbeDepth(Player& player, const OptionValue& value) {
    player.endgameTables().settings.probeDepth = int(value.number);
    return {};
}

std::string setSyzygy50MoveRule(Player& player, const OptionValue& value) {
    player.endgameTables().settings.rule50 = value.number != 0;
    return {};
}

std::string setSyzygyProbeLimit(Player& player, const OptionValue& value) {
    player.endgameTables().settings.probeLimit = int(value.number);
    return {};
}

// name, type, default, min, max, default text, offered to, what it sets, default found at start
const OptionRow OptionTable[int(OptionId::Count)] = {
    // The hash takes what "memory" takes; 64 MB is the size it starts with.
    {OptionId::Hash, "Hash", OptionType::Spin, 64, 1, MaximumHashMegabytes, "", OfferedToUci, &setHash,
     nullptr},
    // Search threads; xboard says "cores".
    {OptionId::Threads, "Threads", OptionType::Spin, 1, 1, MaxSearchThreads, "", OfferedToUci, &setThreads,
     nullptr},
    {OptionId::ClearHash, "Clear Hash", OptionType::Button, 0, 0, 0, "", OfferedToBoth, &clearHash, nullptr},
    // Milliseconds reserved on every move on top of the lag the engine
    // measures, for a GUI or network slower than the engine can see.
    {OptionId::MoveOverhead, "Move Overhead", OptionType::Spin, 10, 0, 5000, "", OfferedToBoth, nullptr,
     nullptr},
    // The GUI's word that it will send "go ponder"; xboard has "hard" and "easy".
    {OptionId::Ponder, "Ponder", OptionType::Check, 0, 0, 0, "", OfferedToUci, nullptr, nullptr},
    // The best lines an analysis shows; a game plays the first.
    {OptionId::MultiPv, "MultiPV", OptionType::Spin, 1, 1, MaxLines, "", OfferedToBoth, nullptr, nullptr},
    // Weaker play for people: a level, or an Elo from the measured ladder.
    {OptionId::SkillLevel, "Skill Level", OptionType::Spin, FullStrength, 0, FullStrength, "", OfferedToBoth,
     nullptr, nullptr},
    {OptionId::LimitStrength, "UCI_LimitStrength", OptionType::Check, 0, 0, 0, "", OfferedToBoth, nullptr,
     nullptr},
    {OptionId::Elo, "UCI_Elo", OptionType::Spin, EloLadder::elo[FullStrength], EloLadder::elo[0],
     EloLadder::elo[FullStrength], "", OfferedToBoth, nullptr, nullptr},
    // At full strength, a random choice among moves of the same score.
    {OptionId::Variety, "Variety", OptionType::Check, 0, 0, 0, "", OfferedToBoth, nullptr, nullptr},
    // The opening book: each protocol's usual name for switching it on, the
    // file (the Debian book when it is installed), and how far the choice
    // strays from the heaviest move (100: by the weights, 0: the heaviest).
    // The drivers hand them to their book before each use.
    {OptionId::OwnBook, "OwnBook", OptionType::Check, 0, 0, 0, "", OfferedToUci, nullptr, nullptr},
    {OptionId::UseBook, "Use Book", OptionType::Check, 0, 0, 0, "", OfferedToXboard, nullptr, nullptr},
    {OptionId::BookFile, "Book File", OptionType::File, 0, 0, 0, "", OfferedToBoth, nullptr,
     &defaultBookFile},
    {OptionId::BookVariety, "Book Variety", OptionType::Spin, MaxBookVariety, 0, MaxBookVariety, "",
     OfferedToBoth, nullptr, nullptr},
    // Castling written as the king taking its own rook, FENs with file letters.
    {OptionId::Chess960, "UCI_Chess960", OptionType::Check, 0, 0, 0, "", OfferedToUci, &setChess960, nullptr},
    // Every line in and out, appended to this file; empty: no log.
    {OptionId::DebugLogFile, "Debug Log File", OptionType::File, 0, 0, 0, "", OfferedToBoth, &setDebugLogFile,
     nullptr},
    // Syzygy endgame tables: their folders (several with ':' between them;
    // xboard also says "egtpath syzygy"), the least remaining depth and the
    // most pieces the search probes, and whether a win the fifty-move rule
    // spoils is a draw. Empty path: no tables, every search as without.
    {OptionId::SyzygyPath, "SyzygyPath", OptionType::Path, 0, 0, 0, "", OfferedToBoth, &setSyzygyPath,
     nullptr},
    {OptionId::SyzygyProbeDepth, "SyzygyProbeDepth", OptionType::Spin, 1, 1, 100, "", OfferedToBoth,
     &setSyzygyProbeDepth, nullptr},
    {OptionId::Syzygy50MoveRule, "Syzygy50MoveRule", OptionType::Check, 1, 0, 0, "", OfferedToBoth,
     &setSyzygy50MoveRule, nullptr},
    {OptionId::SyzygyProbeLimit, "SyzygyProbeLimit", OptionType::Spin, 7, 0, 7, "", OfferedToBoth,
     &setSyzygyProbeLimit, nullptr},
};

EngineOptions::EngineOptions() {
    for (const OptionRow& row : OptionTable) {
        OptionValue& start = defaults[int(row.id)];
        start.number = row.defaultNumber;
        start.text = row.foundDefault != nullptr ? row.foundDefault() : std::string(row.defaultText);
        values[int(row.id)] = start;
    }
}

std::vector<std::string> EngineOptions::uciLines() const {
    std::vector<std::string> lines;
    for (const OptionRow& row : OptionTable) {
        if (!(row.offeredTo & OfferedToUci)) continue;
        std::string line = std::string("option name ") + row.name + " type " + uciTypeName(row.type);
        switch (row.type) {
            case OptionType::Check:
                line += row.defaultNumber ? " default true" : " default false";
                break;
            case OptionType::Spin:
                line += " default " + std::to_string(row.defaultNumber) + " min " + std::to_string(row.min) +
                        " max " + std::to_string(row.max);
                break;
            case OptionType::String:
            case OptionType::File:
            case OptionType::Path:
                line += " default " +
                        (defaults[int(row.id)].text.empty() ? "<empty>" : defaults[int(row.id)].text);
                break;
            case OptionType::Button:
                break;
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> EngineOptions::xboardLines() const {
    std::vector<std::string> lines;
    for (const OptionRow& row : OptionTable) {
        if (!(row.offeredTo & OfferedToXboard)) continue;
        std::string line = std::string("feature option=\"") + row.name + " " + xboardTypeName(row.type);
        switch (row.type) {
            case OptionType::Check:
                line += row.defaultNumber ? " 1" : " 0";
                break;
            case OptionType::Spin:
                line += " " + std::to_string(row.defaultNumber) + " " + std::to_string(row.min) + " " +
                        std::to_string(row.max);
                break;
            case OptionType::String:
            case OptionType::File:
            case OptionType::Path:
                line += " " + defaults[int(row.id)].text;
                break;
            case OptionType::Button:
                break;
        }
        lines.push_back(line + "\"");
    }
    return lines;
}

std::string EngineOptions::set(std::string_view name, std::string_view value, uint8_t frontEnd,
                               Player& player, std::string& notice) {
    for (const OptionRow& row : OptionTable) {
        if (!(row.offeredTo & frontEnd) || !sameName(name, row.name)) continue;
        OptionValue next = values[int(row.id)];
        switch (row.type) {
            case OptionType::Check:
                if (!readCheck(value, next.number)) return "takes true or false";
                break;
            case OptionType::Spin:
                if (!readNumber(value, next.number) || next.number < row.min || next.number > row.max)
                    return "takes a number from " + std::to_string(row.min) + " to " +
                           std::to_string(row.max);
                break;
            case OptionType::String:
            case OptionType::File:
            case OptionType::Path:
                next.text = value == "<empty>" ? std::string() : std::string(value);
                break;
            case OptionType::Button:
                break;
        }
        values[int(row.id)] = next;
        if (row.apply != nullptr) notice = row.apply(player, next);
        return {};
    }
    return "is not an option";
}

}  // namespace morvane

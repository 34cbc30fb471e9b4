/*
 * Reads a suite of chess positions with their wanted or unwanted moves, searches each one and
 * reports how many were solved. The command checks its arguments, then reads the whole file before
 * a player is created, so a bad file ends it early. Each usable line becomes an entry whose FEN
 * has passed the engine's test and whose moves were read as legal on that board. One player then
 * searches the entries in file order under the same limits. The moves are kept as text and read
 * again on a fresh board to judge the search's answer.
 */
#include "driver/epd_suite.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "board/board.h"
#include "record/san.h"
#include "record/san_reader.h"
#include "search/clock.h"
#include "search/player.h"
#include "search/search_threads.h"

namespace morvane {

namespace {

constexpr int64_t DefaultMoveTime = 1000;
// A search's time limit is a 32-bit count of milliseconds.
constexpr int64_t LongestMoveTime = 1000LL * 60 * 60 * 24;

// Only digits pass, so a sign or an empty word is refused. The length is not bounded: a caller
// that converts the word must still check for overflow.
bool isNumber(const std::string& word) {
    if (word.empty()) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    return true;
}

// The operations after the position: "opcode operand ...;", with operands
// in double quotes kept whole.
bool splitOperations(const std::string& text, std::vector<std::vector<std::string>>& operations,
                     std::string& reason) {
    // For example, bm Nf3 e4; id "a b"; gives two operations: bm, Nf3, e4 and then id, a b.
    std::vector<std::string> current;
    std::string word;
    bool quoted = false, inWord = false;
    auto endWord = [&] {
        if (inWord) current.push_back(word);
        word.clear();
        inWord = false;
    };
    for (char c : text) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            // The opening quote already counts as a word, so an operand of two quotes with nothing
            // between them is kept as an empty one. Blanks and semicolons inside quotes do not
            // split.
            quoted = inWord = true;
        } else if (c == ';') {
            endWord();
            // A stray semicolon adds nothing, so each stored operation has at least its opcode;
            // readMoves and parseEpdLine index element 0 relying on this.
            if (!current.empty()) operations.push_back(current);
            current.clear();
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            endWord();
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        reason = "a quoted operand is not closed";
        return false;
    }
    endWord();
    // The last operation may lack its semicolon.
    if (!current.empty()) operations.push_back(current);
    return true;
}

// The moves of a bm or am operation, each one legal move of the position.
bool readMoves(Board& board, const std::vector<std::string>& operation, std::vector<std::string>& moves,
               std::string& reason) {
    if (operation.size() < 2) {
        reason = operation[0] + " without a move";
        return false;
    }
    for (std::size_t i = 1; i < operation.size(); ++i) {
        Move move;
        const SanReading reading = readSan(board, operation[i], move);
        if (reading != SanReading::Found) {
            reason = operation[0] + " " + operation[i] +
                     (reading == SanReading::Ambiguous ? " fits more than one legal move"
                                                       : " is no legal move in the position");
            return false;
        }
        // The move was read only to prove that the text fits one legal move. The text itself is
        // kept, for the report and for namesMove.
        moves.push_back(operation[i]);
    }
    return true;
}

// Compares moves, not spellings, so the search's answer needs no particular notation. The board
// must stand at the position before the move; an empty list gives false.
bool namesMove(Board& board, const std::vector<std::string>& texts, const Move& move) {
    for (const std::string& text : texts) {
        Move named;
        if (readSan(board, text, named) == SanReading::Found && named.sameAs(move)) return true;
    }
    return false;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

bool parseEpdLine(const std::string& line, EpdEntry& entry, std::string& reason) {
    // Clears what an earlier line left in the entry. After a refusal it may be partly filled, so
    // it is of use only when the result is true.
    entry = EpdEntry{};
    std::istringstream in(line);
    std::string field;
    std::string fen;
    for (int i = 0; i < 4; ++i) {
        if (!(in >> field)) {
            reason = "fewer than the four fields of a position";
            return false;
        }
        fen += (i ? " " : "") + field;
    }
    // The clocks may follow as two numbers, as in a FEN.
    std::streampos rest = in.tellg();
    std::string halfmove, fullmove;
    // With "3 20 bm e4;" after the fourth field the FEN ends in 3 20. With "bm e4;" the words read
    // are no numbers, so rest still points behind the fourth field and they are read again as
    // operations.
    if (in >> halfmove >> fullmove && isNumber(halfmove) && isNumber(fullmove)) {
        fen += " " + halfmove + " " + fullmove;
        rest = in.tellg();
    } else {
        fen += " 0 1";
    }
    std::vector<std::vector<std::string>> operations;
    // tellg gives -1 once reading has reached the end of the line, which here means that no
    // operations follow.
    const std::string text = rest < 0 ? std::string() : line.substr(std::size_t(rest));
    if (!splitOperations(text, operations, reason)) return false;
    // The engine's own test of a position it can play from.
    Board board;
    // setFromFen also fills the board on which readMoves reads the moves below, so this must come
    // before the operations.
    if (!Player::acceptsPosition(fen.c_str()) || !board.setFromFen(fen.c_str())) {
        reason = "the position " + fen + " is refused";
        return false;
    }
    entry.fen = fen;
    for (const std::vector<std::string>& operation : operations) {
        const std::string& opcode = operation[0];
        // Moves are appended, so a repeated bm or am adds to its list, while a later id replaces
        // the earlier one. One unreadable move refuses the whole line; other opcodes are passed
        // over.
        if (opcode == "bm" && !readMoves(board, operation, entry.bestMoves, reason)) return false;
        if (opcode == "am" && !readMoves(board, operation, entry.avoidMoves, reason)) return false;
        if (opcode == "id" && operation.size() >= 2) entry.id = operation[1];
    }
    if (entry.bestMoves.empty() && entry.avoidMoves.empty()) {
        reason = "no bm or am operation";
        return false;
    }
    return true;
}

// The file must come in empty, since an empty name is what marks it as not yet given. An option
// given twice keeps its last value.
bool parseEpdArguments(const std::vector<std::string>& arguments, std::string& file, EpdSettings& settings,
                       std::string& refusal) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        int64_t* field = nullptr;
        int64_t low = 1, high = 0;
        // The settings hold these two as int, while field points to 64 bits. They are parsed here
        // and copied over only after the range check.
        int64_t depth = 0, threads = 0;
        if (word == "--movetime") {
            field = &settings.moveTime;
            high = LongestMoveTime;
        } else if (word == "--depth") {
            field = &depth;
            high = DeepestSearch;
        } else if (word == "--threads") {
            field = &threads;
            high = MaxSearchThreads;
        } else if (word.rfind("--", 0) == 0 || !file.empty()) {
            refusal = "epd: '" + word + "' is not an argument it takes";
            return false;
        } else {
            file = word;
            continue;
        }
        if (i + 1 >= arguments.size() || !isNumber(arguments[i + 1])) {
            refusal = "epd: " + word + " needs a number";
            return false;
        }
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good number.
        errno = 0;
        const long long value = std::strtoll(arguments[++i].c_str(), nullptr, 10);
        // The low bound of 1 refuses 0, which leaves 0 in the settings to mean "not given".
        if (errno == ERANGE || value < low || value > high) {
            refusal = "epd: " + word + " takes " + std::to_string(low) + " to " + std::to_string(high);
            return false;
        }
        *field = value;
        if (field == &depth) settings.depth = int(depth);
        if (field == &threads) settings.threads = int(threads);
    }
    if (file.empty()) {
        refusal = "epd: which file?";
        return false;
    }
    // With --depth alone the time stays 0 and only the depth limits the search; with both, both
    // are passed on.
    if (settings.moveTime == 0 && settings.depth == 0) settings.moveTime = DefaultMoveTime;
    return true;
}

int runEpdCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::string path, refusal;
    EpdSettings settings;
    if (!parseEpdArguments(arguments, path, settings, refusal)) {
        err << refusal << "\nusage: epd FILE [--movetime MS] [--depth N] [--threads N]\n" << std::flush;
        return 2;
    }
    std::ifstream file(path);
    if (!file) {
        err << "epd: cannot read " << path << '\n' << std::flush;
        return 1;
    }
    std::vector<EpdEntry> entries;
    std::vector<int> lineNumbers;
    int skipped = 0, number = 0;
    for (std::string line; std::getline(file, line);) {
        // Counted before blank and comment lines are passed over, so the numbers reported match
        // the file's own lines.
        ++number;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        EpdEntry entry;
        std::string reason;
        if (parseEpdLine(line, entry, reason)) {
            entries.push_back(entry);
            // Kept in step with entries: the same index gives the line an entry came from.
            lineNumbers.push_back(number);
        } else {
            out << "line " << number << " skipped: " << reason << '\n' << std::flush;
            ++skipped;
        }
    }
    if (entries.empty()) {
        err << "epd: " << path << " holds no position to solve\n" << std::flush;
        return 1;
    }

    std::unique_ptr<Player> player = std::make_unique<Player>();
    if (player->setThreads(settings.threads) < settings.threads)
        out << "epd: only " << player->threadCount() << " threads could be started\n";
    // The cast fits, as the arguments allow at most 86,400,000 milliseconds.
    const SearchLimits limits{.timeLimit = int32_t(settings.moveTime),
                              .maxDepth = settings.depth > 0 ? settings.depth : DeepestSearch,
                              .analyzing = false};
    std::size_t idWidth = 8;
    for (const EpdEntry& entry : entries)
        idWidth = std::max(idWidth, std::min<std::size_t>(entry.id.size(), 32));
    int solved = 0;
    int64_t totalNodes = 0;
    const int64_t start = clockMilliseconds();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const EpdEntry& entry = entries[i];
        // A board apart from the player's, kept at the position before the move, because both
        // formatSan and namesMove read the answer from there.
        Board board;
        board.setFromFen(entry.fen.c_str());
        player->setPosition(entry.fen.c_str());
        const int64_t began = clockMilliseconds();
        SearchResult result;
        const bool found = player->think(result, nullptr, limits);
        const int64_t spent = clockMilliseconds() - began;
        const int64_t nodes = result.nodes + result.helperNodes;
        totalNodes += nodes;
        char san[SanBufferSize] = "none";
        if (found) formatSan(board, result.bestMove, san);
        // An entry with only am is solved by any move found that is not listed; with both bm and
        // am, both must hold. The found test comes first, so no answer is judged when the search
        // gave none.
        const bool good = found &&
                          (entry.bestMoves.empty() || namesMove(board, entry.bestMoves, result.bestMove)) &&
                          !namesMove(board, entry.avoidMoves, result.bestMove);
        if (good) ++solved;
        std::string wanted;
        if (!entry.bestMoves.empty()) wanted = "bm " + joined(entry.bestMoves);
        if (!entry.avoidMoves.empty())
            wanted += (wanted.empty() ? "am " : "; am ") + joined(entry.avoidMoves);
        const std::string id = entry.id.empty() ? "line " + std::to_string(lineNumbers[i]) : entry.id;
        char line[512];
        // snprintf cuts a line that outgrows the buffer, such as one with a very long id or move
        // list; the newline is added afterwards and is not lost.
        std::snprintf(line, sizeof line, "%4zu %-*s %-10s %-8s (%s)  depth %d, %lld ms, %lld nodes", i + 1,
                      int(idWidth), id.c_str(), good ? "solved" : "not solved", san, wanted.c_str(),
                      int(result.depth), static_cast<long long>(spent), static_cast<long long>(nodes));
        out << line << '\n' << std::flush;
    }
    const int64_t elapsed = clockMilliseconds() - start;
    char summary[160];
    // Skipped lines do not count here: 3 solved of 4 entries is 75.0% however many were refused.
    // The divisor is not zero, since an empty suite has returned above.
    std::snprintf(summary, sizeof summary, "solved %d of %zu (%.1f%%) in %.1f s, %lld nodes", solved,
                  entries.size(), 100.0 * solved / double(entries.size()), double(elapsed) / 1000.0,
                  static_cast<long long>(totalNodes));
    out << summary;
    if (skipped > 0) out << "; " << skipped << (skipped == 1 ? " line" : " lines") << " skipped";
    out << '\n' << std::flush;
    return 0;
}

}  // namespace morvane

// The UCI front-end on arbitrary input lines, as the command loop target
// does for xboard. Each input is one session: its lines and a closing
// "isready" go down a pipe that then closes, as when a GUI sends them and
// exits. Unless the session said "quit", the engine must answer every
// "isready" with one "readyok" and every "go" with one "bestmove" (a "go"
// dropped during a busy search is said so); every "bestmove" must be a legal
// move of the position searched, or "0000" where there is none or no
// position was set. The game position must stay consistent.
//
// As the GUI, the target asks for small hash tables ("Hash" above 1 MB
// becomes 1 MB). The fuzzing build stops every search at depth 2 and polls
// every 64 nodes, so lines also arrive inside searches.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "board/consistency.h"
#include "driver/uci_driver.h"
#include "fuzz_output.h"

namespace morvane {

struct UciTestAccess {
    static void reset(UciDriver& driver) {
        static const Board blank;
        driver.quitRequested = false;
        driver.positionSet = true;
        driver.untilStopped = false;
        driver.stopReceived = false;
        driver.deferred.clear();
        driver.clock = ClockSettings{};
        driver.options = EngineOptions{};
        // The book off and closed, as the options now say.
        driver.book.configure(false, std::string(), MaxBookVariety);
        driver.lag = LagMeter{};
        driver.optionsForAnalysis.clear();
        driver.ponder = decltype(driver.ponder){};
        Player& player = driver.player;
        player.board = blank;
        player.rootBoard = blank;
        player.pendingCommand = 0;
        player.pendingFen[0] = 0;
        player.stopRequested = false;
        player.stopCauses = 0;
        player.setHashSize(1);
        player.setPosition(nullptr);
        driver.reader.~LineReader();
        new (&driver.reader) LineReader(driver.inputHandle);
    }

    static const Board& board(const UciDriver& driver) { return driver.player.board; }
    static bool positionSet(const UciDriver& driver) { return driver.positionSet; }
    static bool readAndHandleLine(UciDriver& driver) { return driver.readAndHandleLine(); }
    // A session that ends during a search leaves the lines it kept for after
    // it unanswered: the GUI has gone.
    static int keptGos(const UciDriver& driver) {
        int count = 0;
        for (const std::string& line : driver.deferred) count += isSearchingGo(line);
        return count;
    }

    // A "go" that a "bestmove" answers: every one but "go perft".
    static bool isSearchingGo(std::string line) {
        WordCursor words(line.data());
        const char* first = words.next();
        if (first == nullptr || std::string_view(first) != "go") return false;
        const char* second = words.next();
        return second == nullptr || std::string_view(second) != "perft";
    }
};

}  // namespace morvane

namespace {

using namespace morvane;

constexpr size_t MaxSessionBytes = 32768;
constexpr size_t MaxSessionLines = 160;
constexpr const char* DroppedGo = "info string too many commands during the search, dropped: go";

UciDriver* driver = nullptr;
fuzz::LineSink sink;

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string firstWord(const std::string& line) {
    size_t start = 0;
    while (start < line.size() && isSeparator(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && line[end] != '\0' && !isSeparator(line[end])) ++end;
    return line.substr(start, end - start);
}

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// A hash request of more than 1 MB becomes 1 MB: gigabytes per session
// would only measure the allocator.
std::string asSmallHash(const std::string& line) {
    const std::string lower = lowered(line);
    if (lower.find("hash") == std::string::npos || lower.find("clear") != std::string::npos) return line;
    const size_t value = lower.find("value");
    if (value == std::string::npos) return line;
    const long long megabytes = std::strtoll(line.c_str() + value + 5, nullptr, 10);
    return megabytes > 1 ? "setoption name Hash value 1" : line;
}

// A tester's count or bench as a short one: a deep "go perft" or a whole
// bench takes minutes, far past the fuzzer's time for an input.
std::string asShortCount(const std::string& line) {
    const std::string word = firstWord(line);
    if (word == "bench") return "bench 1 1 1";
    if (word != "go" || UciTestAccess::isSearchingGo(line)) return line;
    const size_t perft = line.find("perft");
    if (perft == std::string::npos) return line;
    const long long depth = std::strtoll(line.c_str() + perft + 5, nullptr, 10);
    return depth > 3 ? "go perft 3" : line;
}

int countLines(const std::string& text, std::string_view line) {
    int count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        count += std::string_view(text).substr(start, end - start) == line;
        start = end + 1;
    }
    return count;
}

int countPrefixed(const std::string& text, std::string_view prefix) {
    int count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        count += std::string_view(text).substr(start, end - start).substr(0, prefix.size()) == prefix;
        start = end + 1;
    }
    return count;
}

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "FAULT: %s\n%s\n--- output ---\n%s\n", what, detail.c_str(), sink.text().c_str());
    std::abort();
}

// Each "bestmove" against the position the driver has just searched.
void checkLine(const std::string& line) {
    if (line.rfind("bestmove ", 0) != 0) return;
    // The move, without the reply it expects ("ponder ...").
    const std::string move = line.substr(9, line.find(' ', 9) - 9);
    const Board& board = UciTestAccess::board(*driver);
    if (move == "0000") {
        if (UciTestAccess::positionSet(*driver) && fuzz::hasLegalMove(board))
            fail("bestmove 0000 with a legal move to play", fuzz::fenOf(board));
        return;
    }
    if (!UciTestAccess::positionSet(*driver)) fail("a move without a position", line);
    if (!fuzz::isLegalMoveText(board, move)) fail("an illegal bestmove", line + "\n" + fuzz::fenOf(board));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    close(fuzz::newInputPipe());
    const InputHandle input = standardInputHandle();
    const bool isPipe = input.present && setUpConsole(input);
    static LineReader reader(input);
    driver = new UciDriver(input, isPipe, reader);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxSessionBytes) return -1;
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string session;
    bool quits = false;
    int gos = 0, readies = 1;
    size_t start = 0, lines = 0;
    while (start <= input.size() && lines++ < MaxSessionLines) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        start = end + 1;
        if (end == input.size() && line.empty()) break;
        const std::string word = firstWord(line);
        if (word == "setoption") line = asSmallHash(line);
        line = asShortCount(line);
        quits = quits || word == "quit";
        gos += UciTestAccess::isSearchingGo(line);
        readies += word == "isready";
        session += line;
        session += '\n';
    }
    session += "isready\n";

    UciTestAccess::reset(*driver);
    const int feed = fuzz::newInputPipe();
    fuzz::writeAll(feed, session);
    close(feed);

    sink.start(size, checkLine);
    std::cout.clear();
    std::streambuf* saved = std::cout.rdbuf(&sink);
    while (UciTestAccess::readAndHandleLine(*driver)) {
    }
    std::cout.rdbuf(saved);
    std::cout.clear();

    const std::string& output = sink.text();
    if (sink.sinkMode() != fuzz::SinkMode::Failing) {
        const int bestmoves = countPrefixed(output, "bestmove ");
        const int dropped = countLines(output, DroppedGo);
        if (quits) {
            if (bestmoves > gos) fail("more bestmoves than gos", session);
        } else {
            if (bestmoves + dropped + UciTestAccess::keptGos(*driver) != gos)
                fail("a go without its one bestmove", session);
            if (countLines(output, "readyok") != readies) fail("an isready without its one readyok", session);
        }
    }
    const Board& board = UciTestAccess::board(*driver);
    if (board.state != Unset && !isBoardConsistent(board)) fail("inconsistent game position", session);
    return 0;
}

// The whole command loop on arbitrary input lines. Each input is one session:
// its lines and a closing "ping" go down a pipe that then closes, as when a
// GUI sends them and exits. The engine must answer the ping (unless the
// session said "quit" first) and leave a consistent game position (the
// board check of Debug builds, run once the session is over). Every "move"
// the engine sends must be the move it has just played, legal by the fuzz
// support's own test. The output may fail or stall (see fuzz_output.h).
//
// As the GUI, the target asks for small hash tables ("memory" above 1 MB
// becomes "memory 1": a table of gigabytes per session would only measure
// the allocator). The fuzzing build stops every search at depth 2 and
// polls for input every 64 nodes, so that sessions stay short and lines
// still arrive inside searches, where they are served as they are.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "board/consistency.h"
#include "driver/xboard_driver.h"
#include "fuzz_output.h"

namespace morvane {

struct DriverTestAccess {
    // The state of a driver just started, except for the smaller hash tables.
    static void reset(XboardDriver& driver) {
        static const Board blank;
        driver.protocolVersion = 0;
        driver.quitRequested = false;
        driver.forceMode = false;
        driver.positionValid = true;
        driver.gameFinished = false;
        driver.prediction = Prediction{};
        driver.ponder = Ponder{};
        driver.leavingAnalysis = false;
        driver.analysisMove.clear();
        driver.editSideToMove = White;
        driver.editColor = White;
        driver.clock = ClockSettings{};
        driver.limits = SearchLimits{};
        driver.options = EngineOptions{};
        driver.lag = LagMeter{};
        driver.optionsForAnalysis.clear();
        // The book off and closed, as the options now say.
        driver.book.configure(false, std::string(), MaxBookVariety);
        driver.post = false;
        driver.thinking = false;
        Player& player = driver.player;
        player.board = blank;
        player.rootBoard = blank;
        player.pendingCommand = 0;
        player.pendingFen[0] = 0;
        player.stopRequested = false;
        player.stopCauses = 0;
        player.setHashSize(1);  // also clears the tables
        // The input is a new pipe on the same descriptor: start reading afresh.
        driver.reader.~LineReader();
        new (&driver.reader) LineReader(driver.inputHandle);
    }

    static const Board& board(const XboardDriver& driver) { return driver.player.board; }
};

}  // namespace morvane

namespace {

using namespace morvane;

constexpr size_t MaxSessionBytes = 32768;  // well inside a pipe's buffer
// Each line can start a search: more lines would make slow sessions, not
// new ones.
constexpr size_t MaxSessionLines = 160;
constexpr const char* FinalPing = "ping 424242\n";
constexpr const char* FinalPong = "pong 424242\n";

XboardDriver* driver = nullptr;
fuzz::LineSink sink;

// The command the driver will see: it reads at most this much of a line.
Command parseAsDriver(const std::string& line, std::string& scratch) {
    scratch.assign(line, 0, XboardDriver::LineBufferSize - 1);
    return CommandParser().parse(scratch.data());
}

void fail(const char* what, const std::string& output) {
    std::fprintf(stderr, "%s\n--- output ---\n%s\n", what, output.c_str());
    std::abort();
}

// A "move" line is written once the move is on the game board.
void checkLine(const std::string& line) {
    if (line.rfind("move ", 0) != 0) return;
    const std::string move = line.substr(5);
    const Board& board = DriverTestAccess::board(*driver);
    char last[CoordinateBufferSize];
    if (board.historyCount < 1 ||
        !formatCoordinateMove(board.history[board.historyCount - 1].move, last, false) || move != last)
        fail("a move that is not the one played", sink.text());
    Board before = board;
    before.unmakeMove();
    if (!fuzz::isLegalMoveText(before, move)) fail("an illegal move", fuzz::fenOf(before) + "\n" + line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    close(fuzz::newInputPipe());
    // Set up as the program's entry does; the reader lives as long as the driver.
    const InputHandle input = standardInputHandle();
    const bool isPipe = input.present && setUpConsole(input);
    static LineReader reader(input);
    driver = new XboardDriver(input, isPipe, reader);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MaxSessionBytes) return -1;
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string session;
    std::string scratch;
    bool quits = false;
    size_t start = 0;
    size_t lines = 0;
    while (start <= input.size() && lines++ < MaxSessionLines) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        start = end + 1;
        if (end == input.size() && line.empty()) break;
        const Command command = parseAsDriver(line, scratch);
        if (command.type == Memory && intParameter(command) > 1) line = "memory 1";
        if (command.type == Quit) quits = true;
        session += line;
        session += '\n';
    }
    session += FinalPing;

    DriverTestAccess::reset(*driver);
    const int feed = fuzz::newInputPipe();
    fuzz::writeAll(feed, session);
    close(feed);

    sink.start(size, checkLine);
    std::cout.clear();
    std::streambuf* saved = std::cout.rdbuf(&sink);
    while (driver->readAndHandleLine()) {
    }
    std::cout.rdbuf(saved);
    std::cout.clear();

    const std::string& output = sink.text();
    if (!quits && sink.sinkMode() != fuzz::SinkMode::Failing &&
        ("\n" + output).find(std::string("\n") + FinalPong) == std::string::npos)
        fail("no answer to the closing ping", output);
    // A set-up being edited or refused is no game yet: nothing is played on it.
    const Board& board = DriverTestAccess::board(*driver);
    if (board.state != Unset && !isBoardConsistent(board)) fail("inconsistent game position", output);
    return 0;
}

// The whole command loop on arbitrary input lines. Each input is one session:
// its lines and a closing "ping" go down a pipe that then closes, as when a
// GUI sends them and exits. The engine must answer the ping (unless the
// session said "quit" first) and leave a consistent game position (the
// board check of Debug builds, run once the session is over).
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
#include <sstream>
#include <string>
#include <vector>

#include "board/consistency.h"
#include "driver/xboard_driver.h"

namespace morvane {

struct DriverTestAccess {
    // The state of a driver just started, except for the smaller hash tables.
    static void reset(XboardDriver& driver) {
        static const Board blank;
        driver.protocolVersion = 0;
        driver.quitRequested = false;
        driver.forceMode = false;
        driver.positionValid = true;
        driver.editSideToMove = White;
        driver.editColor = White;
        driver.clock = ClockSettings{};
        driver.post = false;
        driver.thinking = false;
        Player& player = driver.player;
        player.board = blank;
        player.rootBoard = blank;
        player.pendingCommand = 0;
        player.pendingFen[0] = 0;
        player.analyzing = false;
        player.stopRequested = false;
        player.stopCauses = 0;
        player.timeLimit = 0;
        player.maxDepth = 2;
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

// Puts a fresh pipe on standard input; returns its writing end.
int newInputPipe() {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    if (dup2(ends[0], STDIN_FILENO) < 0) std::abort();
    close(ends[0]);
    return ends[1];
}

void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::abort();
        done += size_t(n);
    }
}

// The command the driver will see: it reads at most this much of a line.
Command parseAsDriver(const std::string& line, std::string& scratch) {
    scratch.assign(line, 0, XboardDriver::LineBufferSize - 1);
    return CommandParser().parse(scratch.data());
}

void fail(const char* what, const std::string& output) {
    std::fprintf(stderr, "%s\n--- output ---\n%s\n", what, output.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    close(newInputPipe());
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
    const int feed = newInputPipe();
    writeAll(feed, session);
    close(feed);

    std::ostringstream captured;
    std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
    while (driver->readAndHandleLine()) {
    }
    std::cout.rdbuf(saved);

    const std::string output = captured.str();
    if (!quits && ("\n" + output).find(std::string("\n") + FinalPong) == std::string::npos)
        fail("no answer to the closing ping", output);
    // A set-up being edited or refused is no game yet: nothing is played on it.
    const Board& board = DriverTestAccess::board(*driver);
    if (board.state != Unset && !isBoardConsistent(board)) fail("inconsistent game position", output);
    return 0;
}

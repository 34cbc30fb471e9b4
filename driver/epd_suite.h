// "morvane epd FILE": solves a test suite of EPD lines (a position, then
// operations such as bm, am and id), one search a position, and says which
// it solved. A line it cannot use is named and skipped.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace morvane {

// One EPD line read: the position as a FEN and its operations.
struct EpdEntry {
    std::string fen;
    std::string id;
    std::vector<std::string> bestMoves;   // bm: a solution is one of them
    std::vector<std::string> avoidMoves;  // am: a solution is none of them
};

// False, with the reason, for a line that is no EPD position with a bm or
// an am; comments (#) and blank lines are for the caller to pass over.
bool parseEpdLine(const std::string& line, EpdEntry& entry, std::string& reason);

struct EpdSettings {
    int64_t moveTime = 0;  // milliseconds a position; 0: none
    int depth = 0;         // plies; 0: none
    int threads = 1;
};

// The arguments after "epd": the file, then --movetime MS, --depth N and
// --threads N in any order; without a limit a second a position.
bool parseEpdArguments(const std::vector<std::string>& arguments, std::string& file, EpdSettings& settings,
                       std::string& refusal);

// Runs the suite: one line a position, then the summary. The exit code:
// 0 when the suite ran (solved or not), 1 when the file cannot be read or
// holds no position, 2 for arguments it refuses.
int runEpdCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace morvane

// The UCI front-end: a translator between UCI's lines and the game layer
// the xboard driver stands on too. The GUI chooses it with "uci" as its first
// command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/console.h"
#include "driver/game_control.h"
#include "driver/line_reader.h"
#include "driver/uci_output.h"

namespace morvane {

// True when the line's first word is "uci".
bool isUciCommand(const char* line);

// Hands out the words of a line one by one, ending each in place.
class WordCursor {
  public:
    explicit WordCursor(char* line) : cursor(line) {}
    // Null after the last word.
    char* next();
    // The next word if it is a decimal number (a sign allowed), else null
    // and the word stays for next().
    char* nextNumber();
    // Whether the next word is this one; takes nothing.
    bool nextIs(std::string_view word) const;

  private:
    char* cursor;
};

// What one "go" asks for. Times are milliseconds; a missing clock is empty.
struct GoLimits {
    std::optional<int64_t> time[2];  // btime, wtime: by Colour
    int64_t increment[2] = {0, 0};
    int64_t movesToGo = 0;
    // Limits as sent; a value of 0 or less is still a limit, the smallest.
    std::optional<int64_t> moveTime;
    std::optional<int64_t> depth;
    std::optional<int64_t> nodes;
    bool infinite = false;
    bool ponder = false;
    // The parameters that came without their number, which are ignored.
    std::string withoutValue;
    // "searchmoves": the only root moves to search, as sent.
    std::vector<std::string> searchMoves;
};

GoLimits parseGoLimits(WordCursor& words);

// Lets the fuzz target put a driver back to its start-up state between
// sessions and see the position it answers for.
struct UciTestAccess;

class UciDriver final : public GameControl {
    friend struct UciTestAccess;

  public:
    // A "position" line holds the whole game: room for more moves than the
    // history keeps, as a GUI may go on after a rule draw.
    static constexpr std::size_t LineBufferSize = 65536;

    // Answers the line that chose UCI (run), then every other until "quit"
    // or the end of input.
    UciDriver(InputHandle input, bool isPipe, LineReader& lineReader);

  private:
    bool readAndHandleLine() override;
    // Reads a line into buffer; a line cut at the buffer's end is refused
    // here, with a message, as an empty line.
    bool readLine(char* buffer);
    bool handleLine(char* line) override;
    // During "go": answers "isready" at once, stops on "stop", "ponderhit"
    // and "quit", and keeps every other line for after the search.
    void handleLineWhileThinking(const char* line);
    void tellUser(const std::string& text) override;
    void setOptionAndAnswer(const std::string& name, const std::string& value,
                            const std::string& text) override;
    // A "go infinite" or "go ponder" that has gone as deep as it can waits
    // for its "stop" or "ponderhit"; an analysis takes the options set
    // meanwhile and searches again.
    bool waitAfterSearch(SearchLimits& limits) override;

    void handleUci();
    // "bench [depth] [threads] [hash]", as on the command line.
    void handleBench(WordCursor& words);
    // "go perft N", "d" and "eval": what testers ask of the position.
    void handlePerft(WordCursor& words);
    void handleSetOption(WordCursor& words);
    void handlePosition(WordCursor& words);
    bool setUpPosition(WordCursor& words);
    bool playPositionMove(char* text);
    bool playPastRuleDraw(char* text);
    void handleGo(WordCursor& words);
    // The one place where "go" meets the clock settings: the limits of
    // its search.
    void applyGoLimits(const GoLimits& go);
    // A limit as sent (0: none sent); one of 0 or less is raised to 1, said
    // with an "info string".
    int64_t smallestLimit(const char* name, const std::optional<int64_t>& value);
    // "searchmoves": every other root move is left out of this search.
    void chooseRootMoves(const GoLimits& go);
    // The move sent, empty when there is none.
    Move writeBestMove(const SearchResult& result, bool found);
    // Pairs the clock of this "go" with the last move.
    void measureLag(const GoLimits& go);

    void pollInput() override;

    UciOutput infoOutput{out};
    InputHandle inputHandle;
    bool inputIsPipe = false;
    LineReader& reader;
    bool quitRequested = false;
    // False after a refused "position": "go" then has nothing to search.
    bool positionSet = true;
    bool untilStopped = false;  // this "go" is "infinite", or "ponder" until its "ponderhit"
    bool stopReceived = false;  // "stop", or "ponderhit" to a "go infinite"
    std::deque<std::string> deferred;
    // One line of the command loop and one read during a search: too big
    // for the stack of a search, and allocated once.
    std::unique_ptr<char[]> loopLine{new char[LineBufferSize]};
    std::unique_ptr<char[]> searchLine{new char[LineBufferSize]};
};

}  // namespace morvane

// The protocol driver: reads the GUI's commands line by line, parses them
// and runs their handlers. One instance lives for the whole run.
#pragma once

#include <array>
#include <cstddef>
#include <iostream>
#include <string>

#include "driver/command_parser.h"
#include "driver/console.h"
#include "driver/engine_options.h"
#include "driver/game_control.h"
#include "driver/levelled_search.h"
#include "driver/line_reader.h"
#include "driver/xboard_output.h"

namespace morvane {

// Lets the fuzz target put a driver back to its start-up state between
// sessions and keep its searches shallow.
struct DriverTestAccess;

// The reply a finished search expects from the opponent, and the position
// (its key) it answers.
struct Prediction {
    Move reply;
    uint64_t positionKey = 0;
};

// Thinking on the opponent's time: the expected reply is made on the game
// and searched until the opponent's move comes. A line that the ponder
// search cannot serve stops it and waits, as `deferredLine`, until the
// reply is taken back.
struct Ponder {
    enum Phase { Off, Pondering, Hit };
    bool enabled = false;  // "hard"; "easy" turns it off
    Phase phase = Off;
    char replyText[8] = {};
    int movesPlayed = 0;         // the engine's count for the clock once the reply is played
    uint64_t engineMoveKey = 0;  // the position the engine's last move was made in
    uint64_t replyKey = 0;       // the position after the reply, which a hit searches
    int64_t hitAt = 0;           // when the expected move came, and the clock then
    int32_t clockAtHit = 0;
    std::string deferredLine;
    bool restart = false;  // the ponder search is to start again ("cores")
};

class XboardDriver : private GameControl {
    friend struct DriverTestAccess;

  public:
    static constexpr std::size_t LineBufferSize = 4096;

    // The input is set up and its first line read before the driver exists:
    // that line chose the protocol.
    XboardDriver(InputHandle input, bool isPipe, LineReader& lineReader);
    ~XboardDriver();

    // Handles the first line, if there is one, then runs the command loop
    // until "quit" or the end of input.
    void run(char* firstLine);

    // Reads, parses and dispatches one line; false once the loop is to end.
    // Re-entered from inside a search, so the line lives on this call's stack.
    bool readAndHandleLine();
    bool handleLine(char* line);

    void dispatch(const Command& command);

  private:
    using Handler = void (XboardDriver::*)(const Command&);
    static const std::array<Handler, CommandTypeCount> dispatchTable;

    // The engine's callbacks: they reach the driver through driverInstance.
    static void pollInputCallback();
    static int extraTimeCallback();

    void writeLine(const char* text);

    // protocol
    void handleProtover(const Command& command);
    void handlePing(const Command& command);
    void handleQuit(const Command& command);
    void handleOption(const Command& command);

    // game control
    void handleMemory(const Command& command);
    void handleCores(const Command& command);
    void handleNew(const Command& command);
    void handleUserMove(const Command& command);
    void handleGo(const Command& command);
    void handleUndo(const Command& command);
    void handleRemove(const Command& command);
    void handleForce(const Command& command);
    void handleEdit(const Command& command);
    void handleEditClear(const Command& command);
    void handleEditColor(const Command& command);
    void handleEditPlace(const Command& command);
    void handleDot(const Command& command);
    void handlePost(const Command& command);
    void handleNoPost(const Command& command);
    void handleAnalyze(const Command& command);
    void handleStop(const Command& command);
    void handleSaveBoard(const Command& command);
    void handleSetBoard(const Command& command);
    void handleResult(const Command& command);
    void handleHint(const Command& command);
    void handleBook(const Command& command);
    void handleVariant(const Command& command);
    void applyRulesAfterSearch();
    // "exclude MOVE", "include MOVE", "exclude all", "include all": the root
    // moves an analysis leaves out.
    void handleRootMoves(const Command& command);

    bool applyUserMove(const Command& command, int& state, bool& whiteMoved);
    bool playMoveText(char* text, int& state, bool& whiteMoved);
    bool playAnalysisMove();
    bool thinkAndMove(char* moveLine, int& state, bool& whiteMoved);
    // Plays the move a search found, if the game still wants one; the
    // move's text (empty when none) goes to moveLine.
    bool playFound(bool found, const SearchResult& result, char* moveLine, int& state, bool& whiteMoved);
    // Searches, writes the engine's move and its result, then ponders for
    // as long as the opponent plays the expected replies.
    void moveAndPonder();

    // pondering
    void handleHard(const Command& command);
    void handleEasy(const Command& command);
    // Ponders on the expected reply; true when the opponent played it and
    // the search's move is in moveLine.
    bool ponderOnReply(char* moveLine, int& state, bool& whiteMoved);
    // A line that arrives while pondering; false when it is for the
    // handlers as usual.
    bool interceptWhilePondering(const Command& command, const std::string& line);
    void ponderHit();

    // opening book
    // Hands the book options to the book; called before each use.
    void configureBook();
    // Plays a book move at once, with a thinking line that says so; false
    // when the book is off, unusable or has no move it may play here.
    bool playBookMove(char* moveLine, int& state, bool& whiteMoved);
    // Whether the book holds a move it would play in the game's position.
    bool bookAnswers();
    void reportBookProblem();
    // True when the engine is to answer the position with a move now.
    bool playsOn() const { return !forceMode && !gameFinished && positionValid; }
    // The opponent's expected reply for "hint": from the game's last search
    // when the game still stands where that search left it, else from a
    // short search of its own; empty when there is no legal move.
    Move hintMove();
    void printResult(int state, bool whiteMoved);
    void saveGame();
    // A game as long as the history goes on from its position as a new set-up.
    void keepRoomInHistory();

    // clock
    void handleTime(const Command& command);
    void handleLevel(const Command& command);
    void handleSetMoveTime(const Command& command);
    void handleSetDepth(const Command& command);
    void computeTimeLimit();
    int movesPlayed() const;

    // input while thinking
    bool inputPending() const;
    void pollInput();

    CommandParser parser;
    EngineOptions options;
    Strength strength;
    int protocolVersion = 0;
    bool quitRequested = false;
    bool forceMode = false;
    bool positionValid = true;
    // The rules a "new" (normal chess) or a "variant" asked for during a
    // search: the search's board keeps its rules until the search has ended.
    // -1 none, 0 normal chess, 1 Fischer random.
    int8_t rulesAfterSearch = -1;
    bool gameFinished = false;  // "result" came: nothing is searched until a new game or position
    Prediction prediction;
    Ponder ponder;
    bool leavingAnalysis = false;  // "exit" during an analysis
    std::string analysisMove;      // a move received during an analysis, not yet played
    std::ostream& out = std::cout;
    XboardOutput thinkingOutput{out};
    InputHandle inputHandle;
    bool inputIsPipe = false;
    LineReader& reader;
};

}  // namespace morvane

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

class XboardDriver final : public GameControl {
    friend struct DriverTestAccess;

  public:
    static constexpr std::size_t LineBufferSize = 4096;

    // The input is set up and its first line read before the driver exists:
    // that line chose the protocol. run handles it, then the command loop
    // until "quit" or the end of input.
    XboardDriver(InputHandle input, bool isPipe, LineReader& lineReader);

    // Reads, parses and dispatches one line; false once the loop is to end.
    // Re-entered from inside a search, so the line lives on this call's stack.
    bool readAndHandleLine() override;
    bool handleLine(char* line) override;

    void dispatch(const Command& command);

  private:
    using Handler = void (XboardDriver::*)(const Command&);
    static const std::array<Handler, CommandTypeCount> dispatchTable;

    void tellUser(const std::string& text) override;
    void setOptionAndAnswer(const std::string& name, const std::string& value,
                            const std::string& text) override;
    // The wait of a ponder search that has gone as deep as it can.
    bool waitAfterSearch(SearchLimits& limits) override;

    // protocol
    void handleProtover(const Command& command);
    void handlePing(const Command& command);
    void handleQuit(const Command& command);
    void handleOption(const Command& command);
    // "egtpath syzygy PATH": the SyzygyPath option.
    void handleEgtPath(const Command& command);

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
    // Takes what stopped the analysis: the options set, then the move sent;
    // false when the move was refused.
    bool serveAnalysisChanges(SearchLimits& analysis);
    bool thinkAndMove(char* moveLine, int& state, bool& whiteMoved);
    // Plays the move a search found, if the game still wants one; the
    // move's text (empty when none) goes to moveLine.
    bool playFound(const MoveAnswer& answer, char* moveLine, int& state, bool& whiteMoved);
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
    // The thinking line of a book move played.
    void showBookMove(const BookPick& pick);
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

    // input while thinking
    bool inputPending() const;
    void pollInput() override;

    CommandParser parser;
    int protocolVersion = 0;
    bool quitRequested = false;
    bool forceMode = false;
    bool positionValid = true;
    // The rules a "new" (normal chess) or a "variant" asked for during a
    // search: the search's board keeps its rules until the search has ended.
    // -1 none, 0 normal chess, 1 Fischer random.
    int8_t rulesAfterSearch = -1;
    bool gameFinished = false;     // "result" came: nothing is searched until a new game or position
    bool leavingAnalysis = false;  // "exit" during an analysis
    std::string analysisMove;      // a move received during an analysis, not yet played
    XboardOutput thinkingOutput{out};
    InputHandle inputHandle;
    bool inputIsPipe = false;
    LineReader& reader;
};

}  // namespace morvane

// The protocol driver: reads the GUI's commands line by line, parses them
// and runs their handlers. One instance lives for the whole run.
#pragma once

#include <array>
#include <cstddef>
#include <iostream>
#include <string>

#include "driver/command_parser.h"
#include "driver/console.h"
#include "driver/game_control.h"
#include "driver/line_reader.h"
#include "driver/xboard_output.h"

namespace morvane {

// Lets the fuzz target put a driver back to its start-up state between
// sessions and keep its searches shallow.
struct DriverTestAccess;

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

    // game control
    void handleMemory(const Command& command);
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

    bool applyUserMove(const Command& command, int& state, bool& whiteMoved);
    bool playMoveText(char* text, int& state, bool& whiteMoved);
    bool playAnalysisMove();
    bool thinkAndMove(char* moveLine, int& state, bool& whiteMoved);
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
    int protocolVersion = 0;
    bool quitRequested = false;
    bool forceMode = false;
    bool positionValid = true;
    bool leavingAnalysis = false;  // "exit" during an analysis
    std::string analysisMove;      // a move received during an analysis, not yet played
    std::ostream& out = std::cout;
    XboardOutput thinkingOutput{out};
    InputHandle inputHandle;
    bool inputIsPipe = false;
    LineReader& reader;
};

}  // namespace morvane

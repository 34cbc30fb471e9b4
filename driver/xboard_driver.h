// The protocol driver: reads the GUI's commands line by line, parses them
// and runs their handlers. One instance lives for the whole run.
#pragma once

#include <array>
#include <cstddef>
#include <iostream>

#include "driver/command_parser.h"
#include "driver/console.h"
#include "driver/game_control.h"
#include "driver/line_reader.h"

namespace morvane {

// Lets the fuzz target put a driver back to its start-up state between
// sessions and keep its searches shallow.
struct DriverTestAccess;

class XboardDriver : private GameControl {
    friend struct DriverTestAccess;

  public:
    static constexpr std::size_t LineBufferSize = 4096;

    XboardDriver();
    ~XboardDriver();

    // Runs the command loop until "quit" or the end of input.
    void run();

    // Reads, parses and dispatches one line; false once the loop is to end.
    // Re-entered from inside a search, so the line lives on this call's stack.
    bool readAndHandleLine();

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
    bool thinkAndMove(char* moveLine, int& state, bool& whiteMoved);
    void printResult(int state, bool whiteMoved);
    void saveGame();

    // clock
    void handleTime(const Command& command);
    void handleLevel(const Command& command);
    void handleSetMoveTime(const Command& command);
    void handleSetDepth(const Command& command);
    void computeTimeLimit();

    // input while thinking
    bool inputPending() const;
    void pollInput();

    CommandParser parser;
    int protocolVersion = 0;
    bool quitRequested = false;
    bool forceMode = false;
    bool positionValid = true;
    std::ostream& out = std::cout;
    InputHandle inputHandle;
    bool inputIsPipe = false;
    LineReader reader;
};

}  // namespace morvane

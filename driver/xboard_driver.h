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

class XboardDriver : private GameControl {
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

    void writeLine(const char* text);

    void handleProtover(const Command& command);
    void handlePing(const Command& command);
    void handleQuit(const Command& command);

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

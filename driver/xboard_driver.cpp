#include "driver/xboard_driver.h"

#include <string>

namespace morvane {

XboardDriver::XboardDriver(InputHandle input, bool isPipe, LineReader& lineReader)
    : GameControl(this), inputHandle(input), inputIsPipe(isPipe), reader(lineReader) {
    player.setPollInput(&XboardDriver::pollInputCallback);
}

XboardDriver::~XboardDriver() {
    player.setPollInput(nullptr);
    driverInstance = nullptr;
}

const std::array<XboardDriver::Handler, CommandTypeCount> XboardDriver::dispatchTable = [] {
    std::array<Handler, CommandTypeCount> table{};
    table[Ping] = &XboardDriver::handlePing;
    table[Protover] = &XboardDriver::handleProtover;
    table[Quit] = &XboardDriver::handleQuit;
    table[Memory] = &XboardDriver::handleMemory;
    table[New] = &XboardDriver::handleNew;
    table[UserMove] = &XboardDriver::handleUserMove;
    table[Go] = &XboardDriver::handleGo;
    table[SetMoveTime] = &XboardDriver::handleSetMoveTime;
    table[SetDepth] = &XboardDriver::handleSetDepth;
    table[UndoMove] = &XboardDriver::handleUndo;
    table[Remove] = &XboardDriver::handleRemove;
    table[Force] = &XboardDriver::handleForce;
    table[Edit] = &XboardDriver::handleEdit;
    table[Post] = &XboardDriver::handlePost;
    table[NoPost] = &XboardDriver::handleNoPost;
    table[Analyze] = &XboardDriver::handleAnalyze;
    table[Exit] = &XboardDriver::handleStop;
    table[Time] = &XboardDriver::handleTime;
    table[Level] = &XboardDriver::handleLevel;
    table[Dot] = &XboardDriver::handleDot;
    table[MoveNow] = &XboardDriver::handleStop;
    table[EditColor] = &XboardDriver::handleEditColor;
    table[EditClear] = &XboardDriver::handleEditClear;
    table[EditPlace] = &XboardDriver::handleEditPlace;
    table[SaveBoard] = &XboardDriver::handleSaveBoard;
    table[SetBoard] = &XboardDriver::handleSetBoard;
    // "xboard", "option" and "otim" need no action.
    return table;
}();

void XboardDriver::run(char* firstLine) {
    if (firstLine != nullptr && !handleLine(firstLine)) return;
    while (readAndHandleLine()) {
    }
}

bool XboardDriver::readAndHandleLine() {
    char line[LineBufferSize];
    if (!reader.readLine(line, sizeof line)) {
        // The GUI has gone: end as if it had said "quit".
        Command quit;
        quit.type = Quit;
        dispatch(quit);
        return false;
    }
    return handleLine(line);
}

bool XboardDriver::handleLine(char* line) {
    Command command = parser.parse(line);
    if (command.type != Unrecognized) dispatch(command);
    return !quitRequested;
}

void XboardDriver::dispatch(const Command& command) {
    Handler handler = dispatchTable[command.type];
    if (handler != nullptr) (this->*handler)(command);
}

void XboardDriver::writeLine(const char* text) {
    std::string line(text);
    line += '\n';
    // One write per line, so a line never arrives in pieces.
    out << line << std::flush;
}

void XboardDriver::handleProtover(const Command& command) {
    protocolVersion = intParameter(command);
    if (protocolVersion < 2) return;
    writeLine("feature done=0");
    writeLine("feature setboard=1");
    writeLine("feature myname=\"morvane\" memory=1");
    writeLine("feature done=1");
}

void XboardDriver::handlePing(const Command& command) {
    writeLine(("pong " + std::to_string(intParameter(command))).c_str());
}

void XboardDriver::handleQuit(const Command&) {
    quitRequested = true;
    player.stopRequested = true;
}

}  // namespace morvane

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
    table[Option] = &XboardDriver::handleOption;
    // "xboard" and "otim" need no action.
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
    for (const std::string& line : options.xboardLines()) writeLine(line.c_str());
    writeLine("feature done=1");
}

void XboardDriver::handlePing(const Command& command) {
    writeLine(("pong " + std::to_string(intParameter(command))).c_str());
}

// "option NAME=VALUE", or "option NAME" for a button.
void XboardDriver::handleOption(const Command& command) {
    std::string words;
    for (const std::string& word : command.params) words += (words.empty() ? "" : " ") + word;
    const std::size_t equals = words.find('=');
    const std::string name = words.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : words.substr(equals + 1);
    // The hash is not resized under a running search.
    const std::string refusal =
        thinking ? std::string("cannot be set during a search") : options.set(name, value, OfferedToXboard, player);
    if (!refusal.empty()) writeLine(("Error (option " + name + " " + refusal + "): option " + words).c_str());
}

void XboardDriver::handleQuit(const Command&) {
    quitRequested = true;
    player.stopRequested = true;
}

}  // namespace morvane

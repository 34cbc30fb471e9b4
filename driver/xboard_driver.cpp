#include "driver/xboard_driver.h"

#include <cstring>
#include <string>

#include "driver/version.h"
#include "search/tablebases.h"

namespace morvane {

XboardDriver::XboardDriver(InputHandle input, bool isPipe, LineReader& lineReader)
    : GameControl(OfferedToXboard), inputHandle(input), inputIsPipe(isPipe), reader(lineReader) {}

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
    table[Result] = &XboardDriver::handleResult;
    table[Hint] = &XboardDriver::handleHint;
    table[Book] = &XboardDriver::handleBook;
    table[Variant] = &XboardDriver::handleVariant;
    table[Hard] = &XboardDriver::handleHard;
    table[Easy] = &XboardDriver::handleEasy;
    table[Option] = &XboardDriver::handleOption;
    table[Exclude] = &XboardDriver::handleRootMoves;
    table[Include] = &XboardDriver::handleRootMoves;
    table[Cores] = &XboardDriver::handleCores;
    table[EgtPath] = &XboardDriver::handleEgtPath;
    // "xboard", "otim" and the Accepted words need no action.
    return table;
}();

bool XboardDriver::readAndHandleLine() {
    char line[LineBufferSize];
    // A line that stopped pondering comes first.
    if (!ponder.deferredLine.empty() && ponder.phase == Ponder::Off) {
        std::strncpy(line, ponder.deferredLine.c_str(), sizeof line - 1);
        line[sizeof line - 1] = '\0';
        ponder.deferredLine.clear();
        return handleLine(line);
    }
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
    // The parser cuts the line into words: a line that stops pondering is
    // kept whole to be served once the reply is taken back.
    const std::string whole = ponder.phase == Ponder::Pondering ? std::string(line) : std::string();
    Command command = parser.parse(line);
    if (interceptWhilePondering(command, whole)) return !quitRequested;
    if (command.type != Unrecognized)
        dispatch(command);
    else if (!command.params.empty())
        writeLine(("Error (unknown command): " + command.params.front()).c_str());
    return !quitRequested;
}

void XboardDriver::dispatch(const Command& command) {
    Handler handler = dispatchTable[command.type];
    if (handler != nullptr) (this->*handler)(command);
}

void XboardDriver::tellUser(const std::string& text) { writeLine("telluser " + text); }

void XboardDriver::handleProtover(const Command& command) {
    protocolVersion = intParameter(command);
    if (protocolVersion < 2) return;
    // done=0 first: xboard then waits for done=1 instead of a timeout.
    writeLine("feature done=0");
    writeLine("feature ping=1 setboard=1 analyze=1 sigint=0 colors=0 reuse=1 memory=1 nps=0 exclude=1 smp=1");
    writeLine(
        (std::string("feature variants=\"normal,fischerandom\" myname=\"") + EngineName + "\"").c_str());
    // Every build says so, one without tablebases too: it answers egtpath
    // that it reads none.
    writeLine("feature egt=\"syzygy\"");
    for (const std::string& line : options.xboardLines()) writeLine(line.c_str());
    writeLine("feature done=1");
}

void XboardDriver::handlePing(const Command& command) {
    // The GUI matches the answer to its question by the text it sent.
    writeLine(("pong " + (command.params.empty() ? std::string("0") : command.params.front())).c_str());
}

// "option NAME=VALUE", or "option NAME" for a button.
void XboardDriver::handleOption(const Command& command) {
    std::string words;
    for (const std::string& word : command.params) words += (words.empty() ? "" : " ") + word;
    const std::size_t equals = words.find('=');
    const std::string name = words.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : words.substr(equals + 1);
    // An analysis starts again with it; the engine's own search keeps what
    // it was started with.
    if (thinking && player.currentLimits().analyzing)
        keepForAnalysis(name, value, words);
    else if (thinking)
        writeLine("Error (option " + name + " cannot be set during a search): option " + words);
    else
        setOptionAndAnswer(name, value, words);
}

// "egtpath syzygy PATH": the SyzygyPath option, set as "option" sets it.
void XboardDriver::handleEgtPath(const Command& command) {
    std::string text = "egtpath", path;
    for (std::size_t i = 0; i < command.params.size(); ++i) {
        text += " " + command.params[i];
        if (i > 0) path += (i > 1 ? " " : "") + command.params[i];
    }
    if (command.params.empty() || command.params.front() != "syzygy") {
        writeLine("Error (only syzygy tables are read): " + text);
        return;
    }
    if (thinking && player.currentLimits().analyzing) {
        keepForAnalysis("SyzygyPath", path, text);
    } else if (thinking) {
        writeLine("Error (egtpath cannot be set during a search): " + text);
    } else if (!path.empty() && path == player.endgameTables().path()) {
        // xboard sends it again with every new game: the tables are loaded.
    } else {
        // xboard sends the folder of its settings to every engine that can
        // read the tables, whether the user has any (Debian's xboard.conf
        // names /EGT/Syzygy): finding none goes to its log, not a dialog.
        std::string notice;
        setOption("SyzygyPath", path, notice);
        if (notice.rfind("Syzygy tablebases: none found", 0) == 0 || !tablebasesBuilt())
            writeLine("# " + notice);
        else if (!notice.empty())
            tellUser(notice);
    }
}

void XboardDriver::setOptionAndAnswer(const std::string& name, const std::string& value,
                                      const std::string& text) {
    std::string notice;
    const std::string refusal = setOption(name, value, notice);
    if (!refusal.empty()) writeLine("Error (option " + name + " " + refusal + "): option " + text);
    if (!notice.empty()) tellUser(notice);
}

void XboardDriver::handleQuit(const Command&) {
    quitRequested = true;
    player.stopRequested = true;
}

}  // namespace morvane

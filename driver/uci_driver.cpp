#include "driver/uci_driver.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "driver/coordinate_move.h"
#include "driver/hash_notice.h"
#include "driver/version.h"
#include "movegen/moves_generator.h"
#include "search/clock.h"

namespace morvane {

namespace {

UciDriver* uciInstance = nullptr;

constexpr int FenBufferSize = 128;
// The positions tried here make at most one move.
constexpr int ScratchHistorySize = 16;
// Lines a GUI sends during a search, kept for after it; more are dropped.
constexpr std::size_t DeferredLimit = 64;
constexpr const char* NoPositionNotice = "info string illegal position, no position until a good one";

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view firstWord(const char* line) {
    while (isSeparator(*line)) ++line;
    const char* end = line;
    while (*end != '\0' && !isSeparator(*end)) ++end;
    return std::string_view(line, std::size_t(end - line));
}

// A decimal number read in 64 bits, saturating; 0 when there is none.
int64_t numberOf(const char* word) {
    if (word == nullptr) return 0;
    char* end = nullptr;
    const long long value = std::strtoll(word, &end, 10);
    return end == word ? 0 : value;
}

int clampToInt(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// Four square characters and an optional promotion letter, nothing else.
bool isMoveText(const char* text) {
    const std::size_t length = std::strlen(text);
    return length == 4 || (length == 5 && std::strchr("nbrqNBRQ", text[4]) != nullptr);
}

// Any legal move, or an empty one when there is none. The copy ignores the
// draw rules, which would refuse every move of a game they have ended.
Move anyLegalMove(const Board& board) {
    char fen[FenBufferSize];
    UndoInfo history[ScratchHistorySize];
    Board scratch(history);
    scratch.ruleDrawsDisabled = true;
    scratch.chess960 = board.chess960;
    if (!board.toFen(fen) || !scratch.setFromFen(fen) || isGameOver(scratch.state)) return NullMove;
    MovesGenerator generator(scratch);
    for (;;) {
        Move move = generator.nextMove();
        if (move.to < 0) return NullMove;
        const bool legal = scratch.makeMove(move);
        scratch.unmakeMove();
        if (legal) return move;
    }
}

bool isLegalHere(Board& board, Move move) {
    move.flags &= uint16_t(~MoveFlagLegal);
    if (move.isEmpty() || isGameOver(board.state) || !board.isPseudoLegal(move)) return false;
    const bool legal = board.makeMove(move);
    board.unmakeMove();
    return legal;
}

}  // namespace

bool isUciCommand(const char* line) { return line != nullptr && firstWord(line) == "uci"; }

char* WordCursor::next() {
    while (isSeparator(*cursor)) ++cursor;
    if (*cursor == '\0') return nullptr;
    char* word = cursor;
    while (*cursor != '\0' && !isSeparator(*cursor)) ++cursor;
    if (*cursor != '\0') *cursor++ = '\0';
    return word;
}

char* WordCursor::nextNumber() {
    const char* start = cursor;
    while (isSeparator(*start)) ++start;
    const char* digit = (*start == '-' || *start == '+') ? start + 1 : start;
    if (*digit < '0' || *digit > '9') return nullptr;
    return next();
}

GoLimits parseGoLimits(WordCursor& words) {
    GoLimits go;
    bool inSearchMoves = false;
    for (char* word = words.next(); word != nullptr; word = words.next()) {
        const std::string_view name(word);
        // The moves of "searchmoves" run up to the next word that is none.
        if (inSearchMoves && isMoveText(word)) {
            go.searchMoves.emplace_back(word);
            continue;
        }
        inSearchMoves = false;
        if (name == "searchmoves") {
            inSearchMoves = true;
            continue;
        }
        if (name == "infinite") {
            go.infinite = true;
            continue;
        }
        if (name == "ponder") {
            go.ponder = true;
            continue;
        }
        std::optional<int64_t>* slot = nullptr;
        int64_t* field = nullptr;
        if (name == "wtime") {
            slot = &go.time[White];
        } else if (name == "btime") {
            slot = &go.time[Black];
        } else if (name == "winc") {
            field = &go.increment[White];
        } else if (name == "binc") {
            field = &go.increment[Black];
        } else if (name == "movestogo") {
            field = &go.movesToGo;
        } else if (name == "movetime") {
            field = &go.moveTime;
        } else if (name == "depth") {
            field = &go.depth;
        } else if (name == "nodes") {
            field = &go.nodes;
        } else {
            // Anything else ("mate") is not used.
            continue;
        }
        // A parameter without its number takes nothing from the next word.
        const char* number = words.nextNumber();
        if (number == nullptr) {
            if (!go.withoutValue.empty()) go.withoutValue += ' ';
            go.withoutValue += name;
            continue;
        }
        if (slot != nullptr) *slot = numberOf(number);
        if (field != nullptr) *field = numberOf(number);
    }
    return go;
}

UciDriver::UciDriver(InputHandle input, bool isPipe, LineReader& lineReader)
    : inputHandle(input), inputIsPipe(isPipe), reader(lineReader) {
    uciInstance = this;
    // A GUI may say "go" before any "position".
    player.setPosition(nullptr);
    player.setPollInput(&UciDriver::pollInputCallback);
}

UciDriver::~UciDriver() {
    player.setPollInput(nullptr);
    uciInstance = nullptr;
}

void UciDriver::run(char* firstLine) {
    if (firstLine != nullptr) handleLine(firstLine);
    while (!quitRequested && readAndHandleLine()) {
    }
}

bool UciDriver::readAndHandleLine() {
    char* line = loopLine.get();
    if (!deferred.empty()) {
        const std::size_t length = std::min(deferred.front().size(), LineBufferSize - 1);
        std::memcpy(line, deferred.front().data(), length);
        line[length] = '\0';
        deferred.pop_front();
    } else if (!readLine(line)) {
        // The GUI has gone: end as if it had said "quit".
        quitRequested = true;
        return false;
    }
    handleLine(line);
    return !quitRequested;
}

bool UciDriver::readLine(char* buffer) {
    bool cut = false;
    if (!reader.readLine(buffer, LineBufferSize, &cut)) return false;
    if (!cut) return true;
    // Only a game of more moves than any game has makes a line this long;
    // its position is refused rather than cut short: a "position" without a
    // text, handled in its turn, refuses it.
    const bool position = firstWord(buffer) == "position";
    writeLine((std::string("info string line longer than ") + std::to_string(LineBufferSize - 1) +
               " characters ignored")
                  .c_str());
    std::strcpy(buffer, position ? "position" : "");
    return true;
}

void UciDriver::writeLine(const char* text) {
    std::string line(text);
    line += '\n';
    // One write per line, so a line never arrives in pieces.
    out << line << std::flush;
}

void UciDriver::handleLine(char* line) {
    WordCursor words(line);
    const char* word = words.next();
    if (word == nullptr) return;
    const std::string_view command(word);
    if (command == "uci") {
        handleUci();
    } else if (command == "isready") {
        // The options are set by now: a book that cannot be used is told
        // before the game starts.
        configureBook();
        book.isUsable();
        reportBookProblem();
        writeLine("readyok");
    } else if (command == "setoption") {
        handleSetOption(words);
    } else if (command == "ucinewgame") {
        player.setPosition(nullptr);
    } else if (command == "position") {
        handlePosition(words);
    } else if (command == "go") {
        handleGo(words);
    } else if (command == "quit") {
        quitRequested = true;
    }
    // "stop" and "ponderhit" without a search, "debug", "register" and
    // unknown commands: nothing.
}

void UciDriver::handleLineWhileThinking(const char* line) {
    const std::string_view command = firstWord(line);
    if (command == "isready") {
        writeLine("readyok");
    } else if (command == "ponderhit" && ponder.active) {
        ponderHit();
    } else if (command == "stop" || (command == "ponderhit" && untilStopped)) {
        stopReceived = true;
        player.stopRequested = true;
    } else if (command == "quit") {
        quitRequested = true;
        player.stopRequested = true;
    } else if (!command.empty() && deferred.size() < DeferredLimit) {
        // A GUI sends these only after "bestmove"; they wait for it here.
        deferred.emplace_back(line);
    } else if (!command.empty()) {
        writeLine(
            ("info string too many commands during the search, dropped: " + std::string(command)).c_str());
    }
}

void UciDriver::handleUci() {
    writeLine((std::string("id name ") + EngineName).c_str());
    writeLine("id author the morvane developers");
    for (const std::string& line : options.uciLines()) writeLine(line.c_str());
    writeLine("uciok");
}

void UciDriver::handleSetOption(WordCursor& words) {
    const char* word = words.next();
    if (word == nullptr || std::string_view(word) != "name") return;
    // Names and values may hold blanks: "Clear Hash".
    std::string name, value;
    std::string* part = &name;
    for (word = words.next(); word != nullptr; word = words.next()) {
        if (part == &name && std::string_view(word) == "value") {
            part = &value;
            continue;
        }
        if (!part->empty()) *part += ' ';
        *part += word;
    }
    std::string notice;
    const std::string refusal = options.set(name, value, OfferedToUci, player, notice);
    if (!refusal.empty()) writeLine(("info string option " + name + " " + refusal + ", not set").c_str());
    if (!notice.empty()) writeLine(("info string " + notice).c_str());
}

void UciDriver::handlePosition(WordCursor& words) {
    positionSet = setUpPosition(words);
    if (!positionSet) writeLine(NoPositionNotice);
}

bool UciDriver::setUpPosition(WordCursor& words) {
    std::string fen;
    char* word = words.next();
    if (word != nullptr && std::string_view(word) == "startpos") {
        fen = InitialFen;
        word = words.next();
    } else if (word != nullptr && std::string_view(word) == "fen") {
        for (word = words.next(); word != nullptr && std::string_view(word) != "moves"; word = words.next()) {
            if (!fen.empty()) fen += ' ';
            fen += word;
        }
    }
    // A refused text is never searched as the position before it.
    UndoInfo history[ScratchHistorySize];
    Board scratch(history);
    scratch.chess960 = player.board.chess960;
    if (fen.empty() || !scratch.setFromFen(fen.c_str())) return false;
    // The hash tables stay: the next position is mostly the last one and a
    // move or two. "ucinewgame" clears them.
    player.board.setFromFen(fen.c_str());
    if (word == nullptr || std::string_view(word) != "moves") return true;
    bool restarted = false;
    for (word = words.next(); word != nullptr; word = words.next()) {
        // A game longer than the history goes on from its position as a new
        // set-up, which keeps the position and the fifty-move count.
        if (player.board.historyCount >= GameHistoryLimit && player.board.restartHistory()) restarted = true;
        if (!playPositionMove(word)) {
            writeLine(
                (std::string("info string illegal move ") + word + ", the moves from there are not played")
                    .c_str());
            break;
        }
    }
    if (restarted)
        writeLine(("info string the game is longer than the " + std::to_string(GameHistoryLimit) +
                   " half-moves kept: the earlier ones no longer count for repetitions")
                      .c_str());
    return true;
}

bool UciDriver::playPositionMove(char* text) {
    if (!isMoveText(text)) return false;
    Board& board = player.board;
    if (!isGameOver(board.state)) {
        Move move;
        if (!parseCoordinateMove(text, board, move)) return false;
        if (!board.makeMove(move)) {
            board.unmakeMove();
            return false;
        }
        if (!isGameOver(board.state)) return true;
        // A draw by the rules: the board keeps the turn and takes no more moves.
        board.unmakeMove();
    }
    return playPastRuleDraw(text);
}

// In UCI the GUI judges the game, and it may play on after a repetition,
// fifty moves or bare kings. The move is then made on a copy that ignores
// the draw rules, and the game goes on from the position it reaches; the
// moves before it no longer count for repetitions.
bool UciDriver::playPastRuleDraw(char* text) {
    char before[FenBufferSize], after[FenBufferSize];
    UndoInfo history[ScratchHistorySize];
    Board scratch(history);
    scratch.ruleDrawsDisabled = true;
    scratch.chess960 = player.board.chess960;
    Move move;
    if (!player.board.toFen(before) || !scratch.setFromFen(before) || isGameOver(scratch.state) ||
        !parseCoordinateMove(text, scratch, move))
        return false;
    const bool legal = scratch.makeMove(move);
    if (!legal || !scratch.toFen(after)) {
        scratch.unmakeMove();
        return false;
    }
    if (player.board.setFromFen(after)) return true;
    player.board.setFromFen(before);
    return false;
}

SearchLimits UciDriver::applyGoLimits(const GoLimits& go) {
    // Each "go" brings all its limits: nothing of the last one holds but
    // the lag measured over the game.
    const int32_t lagReserve = clock.lagReserve;
    clock = ClockSettings{};
    clock.lagReserve = lagReserve;
    SearchLimits limits{.timeLimit = 0, .maxDepth = DeepestSearch, .analyzing = go.infinite};
    nodeLimit = std::max<int64_t>(go.nodes, 0);
    if (go.infinite) return limits;
    // "depth" is "sd", "movetime" is "st", and the side to move's clock is
    // "time" with "movestogo" as the moves of the period.
    if (go.depth > 0) clock.setDepth(clampToInt(go.depth), limits);
    const int side = player.board.sideToMove;
    if (go.moveTime > 0) {
        clock.setMoveTime(0, limits);
        // "st" counts whole seconds; the GUI's milliseconds are kept as they are.
        clock.fixedMoveTime = int32_t(std::clamp<int64_t>(go.moveTime, 1, INT32_MAX));
    } else if (go.time[side]) {
        clock.setLevel(clampToInt(std::max<int64_t>(go.movesToGo, 0)), 0, go.increment[side], limits);
        clock.setClock(*go.time[side], limits);
    }
    clock.computeTimeLimit(movesPlayed(), limits.timeLimit);
    return limits;
}

int UciDriver::movesPlayed() const {
    // "movestogo" counts the moves left from now: none of the period is
    // played. In sudden death the game's moves tell how long it may last.
    return clock.movesPerPeriod > 0 ? 0 : player.board.historyCount / 2;
}

void UciDriver::chooseRootMoves(const GoLimits& go) {
    RootChoice& choice = player.rootChoice;
    Board& board = player.board;
    choice.excluded.count = 0;
    choice.positionKey = board.hashKey;
    if (go.searchMoves.empty()) return;
    RootMoveSet chosen;
    for (const std::string& text : go.searchMoves) {
        std::string copy = text;
        Move move;
        if (parseCoordinateMove(copy.data(), board, move) && isLegalHere(board, move))
            chosen.add(move);
        else
            writeLine(("info string searchmoves: " + text + " is not a legal move here, left out").c_str());
    }
    if (chosen.count == 0) {
        writeLine("info string searchmoves: no legal move among them, every move is searched");
        return;
    }
    MovesGenerator generator(board);
    for (Move* move = &generator.nextMove(); move->to >= 0; move = &generator.nextMove())
        if (!chosen.holds(*move)) choice.excluded.add(*move);
}

int UciDriver::extraTimeCallback() {
    UciDriver* driver = uciInstance;
    if (driver == nullptr) return 0;
    return driver->clock.grantExtraTime(driver->movesPlayed(), driver->player.currentLimits().timeLimit);
}

void UciDriver::measureLag(const GoLimits& go) {
    const Board& board = player.board;
    const std::optional<int64_t>& time = go.time[board.sideToMove];
    // The engine's last move was made two plies before this position.
    if (time && board.historyCount >= 2 &&
        lag.clockReported(*time, board.history[board.historyCount - 2].hashBefore))
        writeLine(("info string lag " + std::to_string(lag.lastSample()) + " ms, reserving " +
                   std::to_string(lag.estimate()) + " ms a move")
                      .c_str());
    clock.lagReserve = clampToInt(lag.estimate() + options.number(OptionId::MoveOverhead));
}

void UciDriver::handleGo(WordCursor& words) {
    const int64_t start = clockMilliseconds();
    const GoLimits go = parseGoLimits(words);
    if (!go.withoutValue.empty())
        writeLine(("info string go: no value for " + go.withoutValue + ", ignored").c_str());
    if (!positionSet) {
        // The GUI waits for an answer to every "go".
        writeLine("info string no position");
        writeLine("bestmove 0000");
        return;
    }
    measureLag(go);
    SearchLimits limits = applyGoLimits(go);
    // An analysis ("infinite") or a ponder search is not answered from the book.
    if (!go.infinite && !go.ponder && answerFromBook(go, start)) return;
    chooseRootMoves(go);
    // Either answers only once told to, even when the search has gone as
    // deep as it can. A ponder search is the search of this "go" with its
    // clock held back until "ponderhit".
    untilStopped = go.infinite || go.ponder;
    ponder.active = go.ponder;
    ponder.hitAt = -1;
    if (ponder.active) {
        ponder.timeLimit = limits.timeLimit;
        limits.timeLimit = 0;
    }
    player.setExtraTime(untilStopped ? nullptr : &UciDriver::extraTimeCallback);
    stopReceived = false;
    SearchResult result;
    // A game's move at the level asked for; an analysis at full strength.
    std::optional<LevelledSearch> levelled;
    if (!go.infinite) {
        levelled.emplace(strength, options, player);
        limits = levelled->limit(limits);
    }
    const bool found = clock.answersAtOnce() && !untilStopped ? player.answerAtOnce(result)
                                                              : player.think(result, &infoOutput, limits);
    while (untilStopped && !stopReceived && !quitRequested) {
        char* line = searchLine.get();
        if (!readLine(line)) {
            quitRequested = true;
            break;
        }
        handleLineWhileThinking(line);
    }
    nodeLimit = 0;
    untilStopped = false;
    ponder.active = false;
    player.setExtraTime(nullptr);
    if (levelled) result.bestMove = levelled->choose(result.bestMove);
    levelled.reset();
    const Move sent = writeBestMove(result, found);
    const std::optional<int64_t>& time = go.time[player.board.sideToMove];
    // After a ponder hit the engine's clock ran from the hit; a ponder
    // search stopped without one was not the engine's move.
    const int64_t thoughtFrom = go.ponder ? ponder.hitAt : start;
    if (!sent.isEmpty() && time && !go.infinite && thoughtFrom >= 0)
        lag.moveSent(*time, go.increment[player.board.sideToMove], clockMilliseconds() - thoughtFrom,
                     player.board.hashKey);
}

void UciDriver::ponderHit() {
    ponder.active = false;
    untilStopped = false;
    ponder.hitAt = clockMilliseconds();
    // The search gets the clock's share on top of the time it has had, and
    // answers at once when it has had more.
    int32_t share = ponder.timeLimit;
    if (share > 0) {
        const int64_t spent = ponder.hitAt - player.startClock;
        share = spent >= share ? 1 : int32_t(std::min<int64_t>(spent + share, INT32_MAX));
    }
    player.setTimeLimit(share);
    player.setExtraTime(&UciDriver::extraTimeCallback);
}

Move UciDriver::writeBestMove(const SearchResult& result, bool found) {
    Board& board = player.board;
    Move move = found ? result.bestMove : NullMove;
    // A search stopped before its first move, or a game the rules have
    // drawn, still gets a legal move.
    if (!isLegalHere(board, move)) move = anyLegalMove(board);
    char text[CoordinateBufferSize];
    if (!formatCoordinateMove(move, text, false)) {
        // Mated or stalemated: no move, and the score says which.
        writeLine(board.checkCount > 0 ? "info depth 0 score mate 0" : "info depth 0 score cp 0");
        writeLine("bestmove 0000");
        return NullMove;
    }
    std::string line = std::string("bestmove ") + text;
    // The reply the line expects, for the GUI's "go ponder".
    if (move.sameAs(result.pv[0])) {
        Move played = move;
        played.flags &= uint16_t(~MoveFlagLegal);
        char reply[CoordinateBufferSize];
        if (board.makeMove(played) && isLegalHere(board, result.pv[1]) &&
            formatCoordinateMove(result.pv[1], reply, false))
            line += std::string(" ponder ") + reply;
        board.unmakeMove();
    }
    writeLine(line.c_str());
    return move;
}

void UciDriver::configureBook() {
    book.configure(options.number(OptionId::OwnBook) != 0, options.text(OptionId::BookFile),
                   int(options.number(OptionId::BookVariety)));
}

void UciDriver::reportBookProblem() {
    std::string problem;
    if (book.takeProblem(problem)) writeLine(("info string Book not used: " + problem).c_str());
}

bool UciDriver::answerFromBook(const GoLimits& go, int64_t start) {
    configureBook();
    if (!book.isEnabled()) return false;
    BookMoves list;
    int chosen = -1;
    const bool found = book.chooseMove(player.board, list, chosen);
    reportBookProblem();
    char text[CoordinateBufferSize];
    if (!found || !formatCoordinateMove(list.moves[chosen].move, text, false)) return false;
    const uint32_t total = list.playableWeight;
    const int percent = int((uint64_t(list.moves[chosen].weight) * 100 + total / 2) / total);
    writeLine(
        (std::string("info string book move ") + text + ", weight " + std::to_string(percent) + "%").c_str());
    writeLine((std::string("bestmove ") + text).c_str());
    nodeLimit = 0;
    const std::optional<int64_t>& time = go.time[player.board.sideToMove];
    if (time)
        lag.moveSent(*time, go.increment[player.board.sideToMove], clockMilliseconds() - start,
                     player.board.hashKey);
    return true;
}

bool UciDriver::inputPending() const {
    // Lines already in the reader's buffer are invisible to the platform test.
    return reader.hasCompleteLine() || isInputWaiting(inputHandle, inputIsPipe);
}

void UciDriver::pollInput() {
    // "go nodes": the first poll at or past the count stops the search
    // (polls come every 8192 nodes), once it has a move to play.
    if (nodeLimit > 0 && player.nodes >= nodeLimit &&
        (player.iterationDepth > 1 || !player.bestMove.isEmpty()))
        player.stopRequested = true;
    if (!inputHandle.present) return;
    // After a stop the lines that follow wait for the search to end, so
    // that "bestmove" comes first.
    while (!player.stopRequested && inputPending()) {
        char* line = searchLine.get();
        if (!readLine(line)) {
            quitRequested = true;
            player.stopRequested = true;
            return;
        }
        handleLineWhileThinking(line);
    }
}

void UciDriver::pollInputCallback() {
    UciDriver* driver = uciInstance;
    if (driver != nullptr) driver->pollInput();
}

}  // namespace morvane

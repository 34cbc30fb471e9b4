#include "driver/uci_driver.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>

#include "driver/coordinate_move.h"
#include "driver/hash_notice.h"
#include "driver/tester_commands.h"
#include "driver/version.h"
#include "movegen/moves_generator.h"
#include "search/clock.h"

namespace morvane {

namespace {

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

bool WordCursor::nextIs(std::string_view word) const {
    const char* start = cursor;
    while (isSeparator(*start)) ++start;
    return std::strncmp(start, word.data(), word.size()) == 0 &&
           (start[word.size()] == '\0' || isSeparator(start[word.size()]));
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
            slot = &go.moveTime;
        } else if (name == "depth") {
            slot = &go.depth;
        } else if (name == "nodes") {
            slot = &go.nodes;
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
    : GameControl(OfferedToUci), inputHandle(input), inputIsPipe(isPipe), reader(lineReader) {
    periodFromNow = true;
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
    return handleLine(line);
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

void UciDriver::tellUser(const std::string& text) { writeLine("info string " + text); }

bool UciDriver::handleLine(char* line) {
    WordCursor words(line);
    const char* word = words.next();
    if (word == nullptr) return !quitRequested;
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
    } else if (command == "go" && words.nextIs("perft")) {
        words.next();
        handlePerft(words);
    } else if (command == "go") {
        handleGo(words);
    } else if (command == "quit") {
        quitRequested = true;
    } else if (command == "bench") {
        handleBench(words);
    } else if (command == "d") {
        if (positionSet)
            writeBoard(player.board, out);
        else
            writeLine("info string no position");
    } else if (command == "eval") {
        if (positionSet)
            writeEvaluation(player.board, out);
        else
            writeLine("info string no position");
    }
    // "stop" and "ponderhit" without a search, "debug", "register" and
    // unknown commands: nothing.
    return !quitRequested;
}

void UciDriver::handleLineWhileThinking(const char* line) {
    const std::string_view command = firstWord(line);
    if (command == "isready") {
        writeLine("readyok");
    } else if (command == "ponderhit" && ponder.phase == Ponder::Pondering) {
        // The clock of the "go ponder" starts now.
        untilStopped = false;
        startClockAtHit(ponder.timeLimit);
    } else if (command == "stop" || (command == "ponderhit" && untilStopped)) {
        stopReceived = true;
        player.stopRequested = true;
    } else if (command == "quit") {
        quitRequested = true;
        player.stopRequested = true;
    } else if (command == "setoption" && limits.analyzing) {
        std::string copy(line);
        WordCursor words(copy.data());
        words.next();
        handleSetOption(words);
    } else if (!command.empty() && deferred.size() < DeferredLimit) {
        // A GUI sends these only after "bestmove"; they wait for it here.
        deferred.emplace_back(line);
    } else if (!command.empty()) {
        writeLine(
            ("info string too many commands during the search, dropped: " + std::string(command)).c_str());
    }
}

void UciDriver::handleBench(WordCursor& words) {
    std::vector<std::string> arguments;
    for (const char* word = words.next(); word != nullptr; word = words.next()) arguments.emplace_back(word);
    std::ostringstream refusal;
    runBenchCommand(arguments, out, refusal);
    std::istringstream lines(refusal.str());
    for (std::string line; std::getline(lines, line);) writeLine(("info string " + line).c_str());
}

void UciDriver::handlePerft(WordCursor& words) {
    const char* number = words.nextNumber();
    const int64_t depth = numberOf(number);
    if (number == nullptr || depth < 1 || depth > MaxPly) {
        writeLine(("info string go perft takes a depth from 1 to " + std::to_string(MaxPly)).c_str());
        return;
    }
    if (!positionSet) {
        writeLine("info string no position");
        return;
    }
    writePerft(player.board, int(depth), out);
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
    // An analysis starts again with it.
    if (thinking && limits.analyzing)
        keepForAnalysis(name, value, name);
    else
        setOptionAndAnswer(name, value, name);
}

void UciDriver::setOptionAndAnswer(const std::string& name, const std::string& value, const std::string&) {
    std::string notice;
    const std::string refusal = setOption(name, value, notice);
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

void UciDriver::applyGoLimits(const GoLimits& go) {
    // Each "go" brings all its limits: nothing of the last one holds but
    // the lag measured over the game.
    clock = ClockSettings{};
    limits = SearchLimits{.timeLimit = 0, .maxDepth = DeepestSearch, .analyzing = go.infinite};
    limits.nodeLimit = smallestLimit("nodes", go.nodes);
    if (go.infinite) return;
    // "depth" is "sd", "movetime" is "st", and the side to move's clock is
    // "time" with "movestogo" as the moves of the period.
    if (go.depth) clock.setDepth(clampToInt(smallestLimit("depth", go.depth)), limits);
    const int side = player.board.sideToMove;
    if (go.moveTime) {
        clock.setMoveTime(0, limits);
        // "st" counts whole seconds; the GUI's milliseconds are kept as they are.
        clock.fixedMoveTime = int32_t(std::min<int64_t>(smallestLimit("movetime", go.moveTime), INT32_MAX));
    } else if (go.time[side]) {
        clock.setLevel(clampToInt(std::max<int64_t>(go.movesToGo, 0)), 0, go.increment[side], limits);
        clock.setClock(*go.time[side], limits);
    }
    computeTimeLimit();
}

int64_t UciDriver::smallestLimit(const char* name, const std::optional<int64_t>& value) {
    if (!value) return 0;
    if (*value >= 1) return *value;
    // As xboard's "st 0" and "sd 0": the smallest limit, never none.
    tellUser("go: " + std::string(name) + " " + std::to_string(*value) + ", 1 used");
    return 1;
}

void UciDriver::chooseRootMoves(const GoLimits& go) {
    RootMoveRequest& choice = limits.rootMoves;
    Board& board = player.board;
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

void UciDriver::measureLag(const GoLimits& go) {
    const Board& board = player.board;
    const std::optional<int64_t>& time = go.time[board.sideToMove];
    // The engine's last move was made two plies before this position.
    if (!time || board.historyCount < 2) return;
    const std::string sample = clockReported(*time, board.history[board.historyCount - 2].hashBefore);
    if (!sample.empty()) tellUser(sample);
}

bool UciDriver::waitAfterSearch(SearchLimits& searched) {
    for (;;) {
        if (!stopReceived && !quitRequested && takeOptionsForAnalysis(searched)) {
            // The restart asked for, if the search had finished, is this.
            if (player.isPending(PlayerCommand::Move)) player.pendingCommand = 0;
            return true;
        }
        if (!untilStopped || stopReceived || quitRequested) return false;
        char* line = searchLine.get();
        if (!readLine(line)) {
            quitRequested = true;
            return false;
        }
        handleLineWhileThinking(line);
    }
}

void UciDriver::handleGo(WordCursor& words) {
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
    applyGoLimits(go);
    chooseRootMoves(go);
    const int side = player.board.sideToMove;
    // Either of "infinite" and "ponder" answers only once told to, even
    // when the search has gone as deep as it can; neither is answered from
    // the book, and an analysis is at full strength. A ponder search is the
    // search of this "go" with its clock held back until "ponderhit".
    MoveRequest request;
    request.limits = requestLimits();
    request.output = &infoOutput;
    request.fromBook = !go.infinite && !go.ponder && go.searchMoves.empty();
    request.levelled = !go.infinite;
    request.untilStopped = go.infinite || go.ponder;
    if (go.time[side] && !go.infinite) {
        request.clockBefore = *go.time[side];
        request.increment = go.increment[side];
    }
    untilStopped = request.untilStopped;
    ponder.phase = go.ponder ? Ponder::Pondering : Ponder::Off;
    ponder.hitAt = -1;
    if (go.ponder) {
        ponder.timeLimit = request.limits.timeLimit;
        request.limits.timeLimit = 0;
        request.limits.pondering = true;
    }
    stopReceived = false;
    const MoveAnswer answer = searchGameMove(request);
    untilStopped = false;
    ponder.phase = Ponder::Off;
    char text[CoordinateBufferSize];
    if (answer.fromBook && formatCoordinateMove(answer.book.move, text, false)) {
        writeLine(std::string("info string book move ") + text + ", weight " +
                  std::to_string(answer.book.percent) + "%");
        writeLine(std::string("bestmove ") + text);
        moveSent(request, answer);
        return;
    }
    if (!writeBestMove(answer.result, answer.found).isEmpty()) moveSent(request, answer);
    // Options set as the analysis ended hold from now.
    if (player.isPending(PlayerCommand::Move)) player.pendingCommand = 0;
    takeOptionsForAnalysis(limits);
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
    if (const Move reply = expectedReply(move, result); !reply.isEmpty()) {
        Move played = move;
        played.flags &= uint16_t(~MoveFlagLegal);
        char replyText[CoordinateBufferSize];
        if (board.makeMove(played) && isLegalHere(board, reply) &&
            formatCoordinateMove(reply, replyText, false))
            line += std::string(" ponder ") + replyText;
        board.unmakeMove();
    }
    writeLine(line.c_str());
    return move;
}

void UciDriver::pollInput() {
    if (!inputHandle.present) return;
    // After a stop the lines that follow wait for the search to end, so
    // that "bestmove" comes first.
    while (!player.stopRequested && reader.hasInput(inputIsPipe)) {
        char* line = searchLine.get();
        if (!readLine(line)) {
            quitRequested = true;
            player.stopRequested = true;
            return;
        }
        handleLineWhileThinking(line);
    }
}

}  // namespace morvane

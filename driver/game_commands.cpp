// The game-control handlers: moves both ways, "go", "new", take-backs,
// force mode, positions from text or by editing, analysis and saving.
#include <algorithm>
#include <string>

#include "driver/coordinate_move.h"
#include "driver/hash_notice.h"
#include "driver/xboard_driver.h"
#include "movegen/moves_generator.h"
#include "record/game_file.h"
#include "record/pgn.h"
#include "search/clock.h"

namespace morvane {

namespace {

constexpr int EditTextLimit = 16;
// The search "hint" makes when no finished search predicts the reply.
constexpr int32_t HintDepth = 8;
constexpr int32_t HintMilliseconds = 100;

char lowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Pieces that may still castle, and pawns that may still double-step.
bool startsUnmoved(int type, int colour, int square) {
    const int homeRank = colour == White ? 0 : 7;
    switch (type) {
        case King:
            return square == makeSquare(4, homeRank);
        case Rook:
            return square == makeSquare(0, homeRank) || square == makeSquare(7, homeRank);
        case Pawn:
            return rankOf(square) == (colour == White ? 1 : 6);
        default:
            return false;
    }
}

const char* resultLine(int state, bool whiteMoved) {
    switch (state) {
        case Stalemate:
            return "1/2-1/2 {Stalemate}";
        case DrawRepetition:
            return "1/2-1/2 {Draw by repetition}";
        case DrawMaterial:
            return "1/2-1/2 {Draw by material insufficient}";
        case DrawFiftyMoves:
            return "1/2-1/2 {Draw by fifty moves rule}";
        case Checkmate:
            return whiteMoved ? "1-0 {White}" : "0-1 {Black}";
        default:
            return nullptr;
    }
}

}  // namespace

void XboardDriver::printResult(int state, bool whiteMoved) {
    const char* line = resultLine(state, whiteMoved);
    if (line != nullptr) writeLine(line);
}

void XboardDriver::handleMemory(const Command& command) {
    if (thinking) return;
    const std::string notice = hashSizeNotice(player.setHashSize(intParameter(command)));
    if (!notice.empty()) writeLine(("telluser " + notice).c_str());
}

void XboardDriver::handleCores(const Command& command) {
    // A search running now keeps its threads; the count holds from the next.
    const int64_t asked = intParameter(command);
    const int granted = player.setThreads(int(std::clamp<int64_t>(asked, 1, MaxSearchThreads)));
    if (granted != asked) {
        const std::string text = command.params.empty() ? "" : command.params.front();
        writeLine(("telluser cores " + text + ": " + std::to_string(granted) + " used").c_str());
    }
}

void XboardDriver::handleNew(const Command&) {
    // A new game has no depth limit until the GUI sets one again, and the
    // engine plays Black: it waits for White's move. A search running now
    // ends without a move; an analysis goes on with the new game.
    clock.clearDepth(limits);
    if (thinking) {
        player.requestNewGame();
        rulesAfterSearch = 0;
    } else {
        // A new game is normal chess until a "variant" says otherwise.
        player.board.chess960 = false;
        player.setPosition(nullptr);
    }
    forceMode = false;
    gameFinished = false;
    positionValid = true;
}

bool XboardDriver::applyUserMove(const Command& command, int& state, bool& whiteMoved) {
    if (thinking || command.type != UserMove) return false;
    if (!playMoveText(command.text, state, whiteMoved)) return false;
    computeTimeLimit();
    return true;
}

bool XboardDriver::playMoveText(char* text, int& state, bool& whiteMoved) {
    Board& board = player.board;
    // A board being edited, or refused by its set-up, has no game on it.
    if (board.state == Unset) return false;
    if (isGameOver(board.state)) {
        // The game is over already: the winner of a mate is the side not to move.
        state = board.state;
        whiteMoved = board.sideToMove == Black;
        return true;
    }
    whiteMoved = board.sideToMove == White;
    keepRoomInHistory();
    Move move;
    if (!parseCoordinateMove(text, board, move)) return false;
    if (!board.makeMove(move)) {
        board.unmakeMove();
        return false;
    }
    board.updateGameEnd();
    state = board.state;
    return true;
}

void XboardDriver::handleUserMove(const Command& command) {
    if (!positionValid) {
        writeLine((std::string("Illegal move: ") + command.text).c_str());
        return;
    }
    // A move during an analysis is the game going on: the search stops, and
    // the move is tried once the search has left the board.
    if (thinking && player.currentLimits().analyzing && command.text != nullptr && player.requestMove()) {
        analysisMove = command.text;
        return;
    }
    int state = Unset;
    bool whiteMoved = false;
    if (!applyUserMove(command, state, whiteMoved)) {
        writeLine((std::string("Illegal move: ") + command.text).c_str());
        return;
    }
    if (isGameOver(state)) {
        printResult(state, whiteMoved);
        return;
    }
    if (playsOn()) moveAndPonder();
}

void XboardDriver::handleGo(const Command&) {
    // A board refused or still being edited has nothing to search.
    if (!positionValid || (!thinking && player.board.state == Unset)) {
        writeLine("Error (no position): go");
        return;
    }
    forceMode = false;
    if (thinking || gameFinished) return;
    const Board& board = player.board;
    if (isGameOver(board.state)) {
        printResult(board.state, board.sideToMove == Black);
        return;
    }
    moveAndPonder();
}

void XboardDriver::moveAndPonder() {
    int state = Unset;
    bool whiteMoved = false;
    char moveLine[CoordinateBufferSize];
    bool moved = thinkAndMove(moveLine, state, whiteMoved);
    while (moved) {
        writeLine(moveLine);
        printResult(state, whiteMoved);
        moved = ponderOnReply(moveLine, state, whiteMoved);
    }
}

bool XboardDriver::thinkAndMove(char* moveLine, int& state, bool& whiteMoved) {
    if (thinking) return false;
    computeTimeLimit();
    Board& board = player.board;
    whiteMoved = board.sideToMove == White;
    state = board.state;
    if (isGameOver(board.state) || board.state == Unset) return false;
    keepRoomInHistory();
    MoveRequest request;
    request.limits = requestLimits();
    request.output = post ? &thinkingOutput : nullptr;
    // Only a clock the GUI keeps running tells the lag.
    if (clock.fixedMoveTime <= 0 && clock.remainingTime > 0 && !clock.answersAtOnce()) {
        request.clockBefore = clock.remainingTime;
        request.increment = clock.increment;
    }
    const MoveAnswer answer = searchGameMove(request);
    if (answer.fromBook)
        showBookMove(answer.book);
    else
        applyRulesAfterSearch();
    const bool moved = playFound(answer, moveLine, state, whiteMoved);
    if (moved) moveSent(request, answer);
    return moved;
}

bool XboardDriver::playFound(const MoveAnswer& answer, char* moveLine, int& state, bool& whiteMoved) {
    Board& board = player.board;
    Move move = answer.result.bestMove;
    // "force", "result" or a refused position during the search mean the
    // GUI wants no reply; a "new", "undo" or "setboard" ended the search
    // with none.
    if (!answer.found || !playsOn()) move = Move{};
    // Only a move of this position is made: a board never takes another.
    move.flags &= uint16_t(~MoveFlagLegal);
    if (!move.isEmpty() && !board.isPseudoLegal(move)) move = Move{};
    prediction = Prediction{};
    bool written = false;
    if (!move.isEmpty()) {
        whiteMoved = board.sideToMove == White;
        // Written before it is made: a castling is read off the board.
        written = formatXboardMove(board, move, moveLine, true);
        if (board.makeMove(move)) {
            board.updateGameEnd();
            // A level that chose another move than the line's has no prediction.
            prediction = Prediction{expectedReply(move, answer.result), board.hashKey};
        } else {
            board.unmakeMove();
            written = false;
        }
    }
    state = board.state;
    return written;
}

void XboardDriver::handleUndo(const Command&) {
    if (thinking) {
        player.requestUndo();
        return;
    }
    if (player.board.historyCount > 0) player.board.unmakeMove();
}

void XboardDriver::handleRemove(const Command& command) {
    if (thinking) {
        player.requestUndo();
        return;
    }
    handleUndo(command);
    handleUndo(command);
}

void XboardDriver::handleForce(const Command&) { forceMode = true; }

void XboardDriver::handleEdit(const Command&) {
    if (thinking) return;
    editColor = White;
    editSideToMove = player.board.sideToMove;
}

void XboardDriver::handleEditClear(const Command&) {
    if (thinking) return;
    player.board.clearForEdit(editSideToMove);
}

void XboardDriver::handleEditColor(const Command&) {
    if (thinking) return;
    editColor = editColor == White ? Black : White;
}

void XboardDriver::handleEditPlace(const Command& command) {
    if (thinking || command.text == nullptr) return;
    char text[EditTextLimit + 1] = {};
    for (int i = 0; i < EditTextLimit && command.text[i] != '\0'; ++i) text[i] = lowerCase(command.text[i]);
    if (text[1] < 'a' || text[1] > 'h' || text[2] < '1' || text[2] > '8') return;
    const int type = pieceTypeFromLetter(static_cast<char>(text[0] - 'a' + 'A'));
    if (type == NoPiece) return;
    const int square = makeSquare(text[1] - 'a', text[2] - '1');
    const int unmoved = startsUnmoved(type, editColor, square) ? 1 : 0;
    PieceEntry entry{static_cast<int8_t>(square), -1, static_cast<int8_t>(type),
                     static_cast<uint8_t>(editColor | (unmoved << 1))};
    player.board.placePiece(entry);
}

void XboardDriver::handleDot(const Command&) {
    if (thinking) {
        // Without thinking output the line cannot be written, and a request
        // left waiting would hold the slot that "new", "undo" and "setboard"
        // need, and make the search run a second time.
        if (post) player.requestStatus();
        return;
    }
    positionValid = player.board.finishSetup();
    if (positionValid)
        gameFinished = false;
    else
        writeLine("tellusererror Illegal position");
}

void XboardDriver::handlePost(const Command&) {
    if (!thinking) post = true;
}

void XboardDriver::handleNoPost(const Command&) {
    if (!thinking) post = false;
}

void XboardDriver::handleAnalyze(const Command&) {
    // Nothing to analyse on a board that is being edited or was refused.
    if (thinking || player.board.state == Unset) return;
    thinking = true;
    leavingAnalysis = false;
    player.setExtraTime(nullptr);
    SearchLimits analysis = requestLimits();
    analysis.timeLimit = 0;
    analysis.maxDepth = DeepestSearch;
    analysis.analyzing = true;
    analysis.rootMoves = RootMoveRequest{};
    // Only "exit" and "quit" end an analysis; until then every position the
    // game reaches is analysed, and a finished search waits for the next.
    bool search = true;
    for (;;) {
        if (search) {
            SearchResult result;
            player.think(result, post ? &thinkingOutput : nullptr, analysis);
        }
        if (leavingAnalysis || quitRequested) break;
        search = true;
        // A move or options stopped the search: take them and analyse again.
        if (!analysisMove.empty() || !optionsForAnalysis.empty()) {
            serveAnalysisChanges(analysis);
            continue;
        }
        // The search is done: commands arrive as they would during it.
        if (!readAndHandleLine() || leavingAnalysis) break;
        // The root moves left out, as "exclude" and "include" changed them.
        analysis.rootMoves = player.currentLimits().rootMoves;
        player.printFinishedStatus(post ? &thinkingOutput : nullptr);
        if (player.isPending(PlayerCommand::Move)) {
            player.serveRequest();
            search = serveAnalysisChanges(analysis);
        } else {
            // A take-back, new game or new position: analyse again.
            search = player.pendingCommand != 0;
            player.serveRequest();
        }
    }
    analysisMove.clear();
    // An option that came as the analysis ended holds for what follows.
    takeOptionsForAnalysis(analysis);
    // The game goes on with the fixed limits of its clock.
    limits.timeLimit = clock.fixedMoveTime;
    limits.limitDepth(clock.fixedDepth < 0 ? DeepestSearch : clock.fixedDepth);
    thinking = false;
    applyRulesAfterSearch();
}

bool XboardDriver::serveAnalysisChanges(SearchLimits& analysis) {
    takeOptionsForAnalysis(analysis);
    if (analysisMove.empty()) return true;
    std::string text;
    text.swap(analysisMove);
    int state = Unset;
    bool whiteMoved = false;
    if (playMoveText(text.data(), state, whiteMoved)) return true;
    writeLine(("Illegal move: " + text).c_str());
    return false;
}

void XboardDriver::handleStop(const Command& command) {
    if (thinking && player.currentLimits().analyzing) {
        // An analysis has no move to make now: only "exit" ends it.
        if (command.type != Exit) return;
        leavingAnalysis = true;
    }
    player.stopRequested = true;
}

void XboardDriver::handleSaveBoard(const Command&) { saveGame(); }

void XboardDriver::saveGame() {
    if (thinking) {
        writeLine("telluser Could not save the game: the engine is thinking");
        return;
    }
    const std::string failure = saveGameFile(player.board, GameFileName);
    if (!failure.empty()) writeLine(("telluser Could not save the game: " + failure).c_str());
}

void XboardDriver::keepRoomInHistory() {
    Board& board = player.board;
    if (board.historyCount < GameHistoryLimit || !board.restartHistory()) return;
    writeLine(("tellusererror The game is longer than the " + std::to_string(GameHistoryLimit) +
               " half-moves kept: earlier moves no longer count for repetitions, take-backs and saveboard")
                  .c_str());
}

void XboardDriver::handleSetBoard(const Command& command) {
    std::string text;
    for (const std::string& word : command.params) text += (text.empty() ? "" : " ") + word;
    const bool usable =
        !command.params.empty() && Player::acceptsPosition(text.c_str(), player.board.chess960);
    if (usable && thinking)
        player.savePendingFen(text.c_str());
    else if (usable)
        player.setPosition(text.c_str());
    positionValid = usable;
    gameFinished = false;
    if (usable) return;
    // The refused text is named: pychess, for one, sends an empty board to
    // park an engine and hides the refusal only when it sees that board.
    writeLine(("tellusererror Illegal position" + (text.empty() ? std::string() : ": " + text)).c_str());
    // The old game must not go on, in a search or an analysis: both stop
    // and wait for a good position.
    if (thinking) player.stopRequested = true;
}

void XboardDriver::handleResult(const Command&) {
    // An analysis is of positions, not of the game that ended.
    if (thinking && player.currentLimits().analyzing) return;
    gameFinished = true;
    if (thinking) player.stopRequested = true;
}

Move XboardDriver::hintMove() {
    Board& board = player.board;
    if (!prediction.reply.isEmpty() && prediction.positionKey == board.hashKey) return prediction.reply;
    if (board.state == Unset || isGameOver(board.state)) return Move{};
    // A short search without output. It reads no input: the lines that
    // come meanwhile wait the moment it takes, and none can reach a search
    // that is not the game's.
    player.setPollInput(nullptr);
    SearchResult result;
    const bool found = player.think(
        result, nullptr, {.timeLimit = HintMilliseconds, .maxDepth = HintDepth, .analyzing = false});
    player.setPollInput(&GameControl::pollInputCallback);
    return found ? result.bestMove : Move{};
}

void XboardDriver::handleHint(const Command&) {
    if (ponder.phase == Ponder::Pondering) {
        writeLine((std::string("Hint: ") + ponder.replyText).c_str());
        return;
    }
    // During a search the board is the search's, not the game's.
    const Move move = thinking || !positionValid ? Move{} : hintMove();
    char text[CoordinateBufferSize];
    if (formatXboardMove(player.board, move, text, false))
        writeLine((std::string("Hint: ") + text).c_str());
    else
        writeLine("Error (no move to hint): hint");
}

void XboardDriver::handleRootMoves(const Command& command) {
    const bool exclude = command.type == Exclude;
    const std::string word = command.params.empty() ? std::string() : command.params.front();
    if (!thinking || !player.currentLimits().analyzing) {
        writeLine(
            ("Error (only during an analysis): " + std::string(exclude ? "exclude " : "include ") + word)
                .c_str());
        return;
    }
    // The game's board is the search's: the root copy is the position
    // analysed.
    Board& board = player.rootBoard;
    RootMoveRequest choice = player.currentLimits().rootMoves;
    choice.excluded = choice.excludedAt(board.hashKey);
    choice.positionKey = board.hashKey;
    if (word == "all") {
        choice.excluded.count = 0;
        if (exclude) {
            MovesGenerator generator(board);
            for (Move* move = &generator.nextMove(); move->to >= 0; move = &generator.nextMove())
                choice.excluded.add(*move);
        }
    } else {
        std::string text = word;
        Move move;
        if (text.empty() || !parseCoordinateMove(text.data(), board, move)) {
            writeLine(("Error (not a move here): " + std::string(exclude ? "exclude " : "include ") + word)
                          .c_str());
            return;
        }
        if (exclude)
            choice.excluded.add(move);
        else
            choice.excluded.remove(move);
    }
    player.changeRootMoves(choice);
}

// "variant fischerandom" comes after "new" and before the position: the
// rules hold until the next "new", which is normal chess again. The initial
// position is set up again under them (xboard sends the real start next).
void XboardDriver::handleVariant(const Command& command) {
    if (command.params.empty()) return;
    const std::string& name = command.params.front();
    if (name != "normal" && name != "fischerandom") {
        writeLine(("Error (unsupported variant): " + name).c_str());
        return;
    }
    const bool chess960 = name == "fischerandom";
    if (thinking) {
        rulesAfterSearch = chess960 ? 1 : 0;
        return;
    }
    if (chess960 == player.board.chess960) return;
    player.board.chess960 = chess960;
    player.setPosition(nullptr);
    positionValid = true;
}

void XboardDriver::applyRulesAfterSearch() {
    if (rulesAfterSearch < 0) return;
    const bool chess960 = rulesAfterSearch == 1;
    rulesAfterSearch = -1;
    if (chess960 == player.board.chess960) return;
    player.board.chess960 = chess960;
    player.setPosition(nullptr);
    positionValid = true;
}

}  // namespace morvane

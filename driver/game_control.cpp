/*
 * Carries a game's move from the clock settings to an answer the front-end can send.
 * searchGameMove tries the book first, then searches at the chosen level, while the engine calls
 * back without arguments through driverInstance to poll input and ask for more time. Since polling
 * can bring in commands in the middle of a search, the thinking flag holds off clock
 * recomputation, and options set during an analysis wait in a list until it has stopped. After the
 * move, moveSent and clockReported pair two clock readings, and the lag they yield feeds the next
 * computeTimeLimit.
 */
#include "driver/game_control.h"

#include <algorithm>
#include <climits>

#include "search/clock.h"

namespace morvane {

GameControl* driverInstance = nullptr;

int bookWeightPercent(uint32_t weight, uint32_t total) {
    // Adding half the total rounds to the nearest percent: weight 2 of 3 gives (200 + 1) / 3 = 67.
    // The product is taken in 64 bits because a weight above about 42.9 million, times 100, would
    // overflow 32.
    return total == 0 ? 0 : int((uint64_t(weight) * 100 + total / 2) / total);
}

GameControl::GameControl(uint8_t offeredTo) : frontEnd(offeredTo) {
    // The pointer is set before the callback is installed, and the destructor undoes the two in
    // the opposite order, so an installed poll finds its object.
    driverInstance = this;
    player.setPollInput(&GameControl::pollInputCallback);
    // GUIs that never set a position play from the initial one.
    player.setPosition(nullptr);
}

GameControl::~GameControl() {
    player.setPollInput(nullptr);
    driverInstance = nullptr;
}

void GameControl::pollInputCallback() {
    if (driverInstance != nullptr) driverInstance->pollInput();
}

int GameControl::extraTimeCallback() {
    GameControl* game = driverInstance;
    if (game == nullptr) return 0;
    return game->clock.grantExtraTime(game->movesPlayed(), game->player.currentLimits().timeLimit);
}

void GameControl::run(char* firstLine) {
    if (firstLine != nullptr && !handleLine(firstLine)) return;
    while (readAndHandleLine()) {
    }
}

SearchLimits GameControl::requestLimits() const {
    SearchLimits asked = limits;
    takeLines(asked);
    return asked;
}

void GameControl::takeLines(SearchLimits& asked) const {
    asked.lines = asked.linesShown = int32_t(options.number(OptionId::MultiPv));
}

void GameControl::keepForAnalysis(const std::string& name, const std::string& value,
                                  const std::string& text) {
    optionsForAnalysis.push_back({name, value, text});
    player.requestMove();
}

bool GameControl::takeOptionsForAnalysis(SearchLimits& analysis) {
    if (optionsForAnalysis.empty()) return false;
    // The search has stopped: the hash may be resized, the threads changed.
    for (const OptionSetting& setting : optionsForAnalysis)
        setOptionAndAnswer(setting.name, setting.value, setting.text);
    optionsForAnalysis.clear();
    takeLines(analysis);
    return true;
}

void GameControl::writeLine(std::string_view text) {
    std::string line(text);
    line += '\n';
    out << line << std::flush;
}

int GameControl::movesPlayed() const {
    const Board& board = player.board;
    if (!periodFromNow) return periodMovesPlayed(board.historyCount, board.sideToMove);
    // "movestogo" counts the moves left from now: none of the period is
    // played. In sudden death the game's moves tell how long it may last.
    return clock.movesPerPeriod > 0 ? 0 : board.historyCount / 2;
}

void GameControl::computeTimeLimit() {
    // A command polled in during a search may land here. The running search still draws its extra
    // time from this clock, so nothing is recomputed until it ends.
    if (thinking) return;
    const int64_t reserve = lag.estimate() + options.number(OptionId::MoveOverhead);
    // The sum is made in 64 bits and clamped, so a huge overhead saturates instead of wrapping
    // when narrowed.
    clock.lagReserve = int32_t(std::clamp<int64_t>(reserve, INT32_MIN, INT32_MAX));
    clock.computeTimeLimit(movesPlayed(), limits.timeLimit);
}

std::string GameControl::clockReported(int64_t clockNow, uint64_t key) {
    if (!lag.clockReported(clockNow, key)) return {};
    return "lag " + std::to_string(lag.lastSample()) + " ms, reserving " + std::to_string(lag.estimate()) +
           " ms a move";
}

std::string GameControl::setOption(std::string_view name, std::string_view value, std::string& notice) {
    return options.set(name, value, frontEnd, player, notice);
}

void GameControl::configureBook() {
    // Each front-end offers one of the two names for switching it on.
    const bool on = options.number(OptionId::OwnBook) != 0 || options.number(OptionId::UseBook) != 0;
    book.configure(on, options.text(OptionId::BookFile), int(options.number(OptionId::BookVariety)));
}

void GameControl::reportBookProblem() {
    std::string problem;
    if (book.takeProblem(problem)) tellUser("Book not used: " + problem);
}

bool GameControl::chooseBookMove(BookPick& pick) {
    configureBook();
    if (!book.isEnabled()) return false;
    BookMoves list;
    int chosen = -1;
    const bool found = book.chooseMove(player.board, list, chosen);
    reportBookProblem();
    if (!found) return false;
    // chosen starts at -1 and is an index only once a move was found, so the early return must
    // come first.
    pick.move = list.moves[chosen].move;
    pick.percent = bookWeightPercent(list.moves[chosen].weight, list.playableWeight);
    return true;
}

bool GameControl::bookAnswers() {
    configureBook();
    if (!book.isEnabled()) return false;
    BookMoves list;
    const bool usable = book.listMoves(player.board, list);
    reportBookProblem();
    return usable && list.playableWeight > 0;
}

MoveAnswer GameControl::searchGameMove(const MoveRequest& request) {
    MoveAnswer answer;
    answer.startedAt = clockMilliseconds();
    answer.positionKey = player.board.hashKey;
    if (request.fromBook && chooseBookMove(answer.book)) {
        answer.found = answer.fromBook = true;
        answer.result.bestMove = answer.book.move;
        return answer;
    }
    player.setExtraTime(request.untilStopped ? nullptr : &GameControl::extraTimeCallback);
    thinking = true;
    clock.timeExtended = 0;
    std::optional<LevelledSearch> level;
    if (request.levelled) level.emplace(strength, options);
    SearchLimits searched = level ? level->limit(request.limits) : request.limits;
    SearchResult& result = answer.result;
    if (clock.answersAtOnce() && !request.untilStopped) {
        answer.found = player.answerAtOnce(result, searched);
    } else {
        // A timed move takes one pass. With untilStopped the wait may change searched and ask for
        // another pass, and found then tells of the last one.
        do answer.found = player.think(result, request.output, searched);
        while (request.untilStopped && waitAfterSearch(searched));
    }
    thinking = false;
    player.setExtraTime(nullptr);
    if (level) result.bestMove = level->choose(result);
    return answer;
}

void GameControl::moveSent(const MoveRequest& request, const MoveAnswer& answer) {
    // After a ponder hit the engine's clock ran from the hit; a ponder
    // search stopped without one was not the engine's move.
    const int64_t from = request.limits.pondering ? ponder.hitAt : answer.startedAt;
    if (!request.clockBefore || from < 0) return;
    lag.moveSent(*request.clockBefore, request.increment, clockMilliseconds() - from, answer.positionKey);
}

Move GameControl::expectedReply(const Move& played, const SearchResult& result) {
    // The level or the book may have played something other than the line's first move; pv[1]
    // would then answer a different position, so the reply is left empty.
    return played.sameAs(result.pv[0]) ? result.pv[1] : Move{};
}

int32_t GameControl::startClockAtHit(int32_t share) {
    ponder.phase = Ponder::Hit;
    ponder.hitAt = clockMilliseconds();
    // The limit counts from the search's start, so the time already pondered is added: a share of
    // 3000 after 2000 spent gives 5000. After 4000 spent the share is used up and the limit
    // becomes 1. A share of zero or less passes through unchanged.
    if (share > 0) {
        const int64_t spent = ponder.hitAt - player.startClock;
        share = spent >= share ? 1 : int32_t(std::min<int64_t>(spent + share, INT32_MAX));
    }
    player.setTimeLimit(share);
    clock.timeExtended = 0;
    player.setExtraTime(&GameControl::extraTimeCallback);
    return share;
}

}  // namespace morvane

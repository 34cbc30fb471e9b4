#include "search/player.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "movegen/move_history.h"

namespace morvane {

namespace {

constexpr int InitialHashExponent = 20;
constexpr int MinimumHashExponent = 10;
constexpr int PendingFenLimit = 256;
constexpr int ScratchHistorySize = 16;

}  // namespace

// Both tables at 2^exponent items, or, when memory is short, at the largest
// size below it that can be had. False when not even the smallest can.
bool Player::createTables(int exponent) {
    for (; exponent >= MinimumHashExponent; --exponent)
        if (mainHash.create(exponent) && quiesceHash.create(exponent)) return true;
    return false;
}

Player::Player() : SearchWorker(tables), helpers(tables) {
    driving = this;
    // Without tables there is no engine.
    if (!createTables(InitialHashExponent)) throw std::bad_alloc();
    hashDisabled = false;
    pendingFen[0] = 0;
}

Player::~Player() = default;

bool Player::acceptsPosition(const char* fen, bool chess960) {
    // The trial Board makes no moves: a few history entries serve it, and
    // it allocates nothing (a new game may be served inside a search).
    UndoInfo scratchHistory[ScratchHistorySize];
    Board scratch(scratchHistory);
    scratch.chess960 = chess960;
    return scratch.setFromFen(fen ? fen : InitialFen);
}

bool Player::setPosition(const char* fen) {
    stopRequested = false;
    // A refused text must leave the game, its hash tables and history untouched.
    if (!acceptsPosition(fen, board.chess960)) return false;
    history->clear();
    if (mainHash.log2Size > 0) mainHash.create(mainHash.log2Size);
    if (quiesceHash.log2Size > 0) quiesceHash.create(quiesceHash.log2Size);
    return board.setFromFen(fen ? fen : InitialFen);
}

int hashExponentFor(int megabytes, bool& inRange) {
    inRange = megabytes >= 1 && megabytes <= MaximumHashMegabytes;
    // Below the smallest size the tables keep the smallest: a search without
    // them would lose its move ordering.
    const int64_t granted = megabytes < 1 ? 1 : std::min(megabytes, MaximumHashMegabytes);
    // 32 bytes an item; each table takes half the items of the budget.
    const int64_t count = granted * (int64_t(1) << 20) / 32;
    int highest = 0;
    while ((count >> (highest + 1)) != 0) ++highest;
    return highest - 1;
}

HashSizeReport Player::setHashSize(int megabytes) {
    HashSizeReport report;
    report.asked = megabytes;
    bool inRange = false;
    const int exponent = hashExponentFor(megabytes, inRange);
    // Memory short: each table half the size, until both can be had.
    if (!createTables(exponent)) throw std::bad_alloc();
    hashDisabled = false;
    report.exponent = mainHash.log2Size;
    report.megabytes = hashMegabytes(report.exponent);
    // Tables come in powers of two: a size between two is rounded down, and said.
    report.asGranted = report.megabytes == megabytes;
    report.memoryShort = report.exponent < exponent;
    return report;
}

int64_t hashMegabytes(int exponent) {
    // The memory command's megabytes: 2^20 / 32 items per megabyte, and each
    // table takes half the items of the budget.
    return exponent >= 14 ? int64_t(1) << (exponent - 14) : 0;
}

void Player::requestUndo() {
    if (pendingCommand == 0) pendingCommand = int32_t(PlayerCommand::Undo);
}

void Player::requestStatus() {
    if (pendingCommand == 0) pendingCommand = int32_t(PlayerCommand::Status);
}

void Player::changeRootMoves(const RootMoveRequest& moves) {
    limits.rootMoves = moves;
    if (pendingCommand == 0) pendingCommand = int32_t(PlayerCommand::RootMoves);
}

void Player::requestNewGame() {
    if (pendingCommand == 0) pendingCommand = int32_t(PlayerCommand::NewGame);
}

bool Player::requestMove() {
    if (pendingCommand != 0) return false;
    pendingCommand = int32_t(PlayerCommand::Move);
    return true;
}

void Player::savePendingFen(const char* text) {
    if (!text) return;
    std::strncpy(pendingFen, text, PendingFenLimit);
    pendingFen[PendingFenLimit] = 0;
    if (pendingCommand == 0) pendingCommand = int32_t(PlayerCommand::SetPosition);
}

}  // namespace morvane

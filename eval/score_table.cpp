#include <bit>
#include <cstring>

#include "board/prefetch.h"
#include "eval/eval_helpers.h"
#include "eval/evaluate.h"

namespace morvane {

namespace {

// A power of two: the key's low bits choose the item.
constexpr int ScoreItemCount = 1 << 16;
constexpr uint64_t IndexBits = ScoreItemCount - 1;
static_assert(IndexBits == 0xFFFF, "the index and the score share the low 16 bits of a key");

// An item holds the key's bits above the index and the score in the low 16
// bits, so the index and the item together compare the whole key. Empty
// items are 0, which no key matches: the item of a key with nothing above
// its index bits and a score of 0 reads as empty, and the score is made again.
uint64_t itemFor(uint64_t key, int16_t score) { return (key & ~IndexBits) | uint16_t(score); }
bool holdsKey(uint64_t item, uint64_t key) { return item != 0 && ((item ^ key) & ~IndexBits) == 0; }

// A hash key tells the side to move only relative to the set-up it was
// counted from (a set-up with Black to move has no side key), so the side to
// move joins it here, above the index bits. Any such constant but the side
// key serves.
constexpr uint64_t BlackToMove = 0x9E3779B97F4A0000ULL;
static_assert((BlackToMove & IndexBits) == 0);
uint64_t scoreKey(const Board& board) {
    return board.sideToMove == White ? board.hashKey : board.hashKey ^ BlackToMove;
}

// The type bytes of two list entries but for the pawn's bit: set in a piece
// other than a pawn.
struct EntryPair {
    PieceEntry first, second;
};
constexpr uint64_t TypeBitsButPawn =
    std::bit_cast<uint64_t>(EntryPair{{0, 0, int8_t(~Pawn), 0}, {0, 0, int8_t(~Pawn), 0}});

bool pawnSlotsHoldPawns(const Board& board) {
    uint64_t types = 0;
    for (const auto& list : board.pieces)
        for (int slot = 0; slot < 8; slot += 2) {
            uint64_t pair;
            std::memcpy(&pair, &list[slot], sizeof pair);
            types |= pair;
        }
    return (types & TypeBitsButPawn) == 0;
}

}  // namespace

bool piecesInOwnSlots(const Board& board) {
    // A set-up may leave a pawn in a piece slot, where the pawn walks miss it.
    if (board.strayPawnSlots) return false;
    constexpr int8_t OwnType[7] = {Knight, Knight, Bishop, Bishop, Rook, Rook, Queen};
    for (int colour : {Black, White}) {
        const SideInfo& side = board.sides[colour];
        int inOwnSlots = 0;
        for (int i = 0; i < 7; ++i) inOwnSlots += board.pieces[colour][8 + i].type == OwnType[i];
        if (inOwnSlots != side.pieceCount - pawnCount(side)) return false;
    }
    return true;
}

ScoreTable::ScoreTable() : items(std::make_unique<uint64_t[]>(ScoreItemCount)) {}
ScoreTable::~ScoreTable() = default;

ScoreTable::SearchScope::SearchScope(ScoreTable& table, const Board& root) : owner(table) {
    table.rootInOwnSlots = piecesInOwnSlots(root);
}

int16_t ScoreTable::evaluateMain(const Board& board, PawnTable& pawns) {
    const bool inOwnSlots = rootInOwnSlots ? pawnSlotsHoldPawns(board) : piecesInOwnSlots(board);
    if (!inOwnSlots) return morvane::evaluateMain(board, pawns);
    const uint64_t key = scoreKey(board);
    uint64_t& item = items[key & IndexBits];
    if (holdsKey(item, key)) return int16_t(uint16_t(item));
    const int16_t score = morvane::evaluateMain(board, pawns);
    item = itemFor(key, score);
    return score;
}

// The side to move leaves the index bits alone.
void ScoreTable::prefetch(uint64_t hashKey) const { prefetchLine(&items[hashKey & IndexBits]); }

}  // namespace morvane

// The two direct-mapped transposition tables: the main table of the node
// search and the quiescence table, with their items, the packed move form and
// the store and probe rules that need no more than a table and a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "board/prefetch.h"
#include "board/types.h"

namespace morvane {

// from in bits 0-5, to in bits 6-11, promotion type in bits 12-15.
// Low twelve bits zero means no move.
using PackedMove = uint16_t;
constexpr PackedMove NoPackedMove = 0;

inline PackedMove packMove(const Move& move) {
    if (move.isEmpty()) return NoPackedMove;
    return PackedMove((move.from & 63) | ((move.to & 63) << 6) | ((move.promotion & 15) << 12));
}
constexpr bool isPackedMove(PackedMove packed) { return (packed & 0x0FFF) != 0; }

enum Bound : uint8_t { Empty = 0, Exact = 1, Upper = 2, Lower = 3 };

struct HashItem {
    uint64_t key = 0;
    int16_t score = 0;
    uint16_t depth : 6 = 0;
    uint16_t ply : 7 = 0;
    uint16_t bound : 2 = Empty;
    uint16_t threatMark : 1 = 0;
    PackedMove bestMove = NoPackedMove;
    PackedMove refutedMove = NoPackedMove;
    PackedMove olderMoves[2] = {NoPackedMove, NoPackedMove};
    // The memory budget counts 32 bytes per item; the rest is padding.
    uint8_t reserved[12] = {};
};
static_assert(sizeof(HashItem) == 32, "HashItem is 32 bytes");

struct QuiesceItem {
    uint64_t key = 0;
    int16_t score = 0;
    uint16_t bound : 2 = Empty;
    uint16_t ply : 7 = 0;
    uint16_t depth : 6 = 0;  // low six bits, two's complement; only the sign is read
    int16_t staticScore = -InfiniteScore;
    PackedMove move = NoPackedMove;

    bool depthNegative() const { return (depth & 0x20) != 0; }
};
static_assert(sizeof(QuiesceItem) == 16, "QuiesceItem is 16 bytes");

// Releases table memory taken by allocateTableMemory.
struct TableMemoryRelease {
    void operator()(void* memory) const;
};
// Table memory aligned for large pages where the system offers them; null
// when the allocation fails.
void* allocateTableMemory(size_t bytes);

template <typename Item>
struct HashTable {
    std::unique_ptr<Item[], TableMemoryRelease> items;
    int32_t log2Size = 0;
    int32_t mask = 0;

    // Every item back to its initial state, 2^exponent of them. Memory is
    // reused when the size does not change. False (table unchanged) when the
    // allocation fails.
    bool create(int exponent);
    Item& at(uint64_t key) { return items[key & uint64_t(uint32_t(mask))]; }
    const Item& at(uint64_t key) const { return items[key & uint64_t(uint32_t(mask))]; }
    int64_t size() const { return int64_t(1) << log2Size; }
};

extern template struct HashTable<HashItem>;
extern template struct HashTable<QuiesceItem>;

using MainHash = HashTable<HashItem>;
using QuiesceHash = HashTable<QuiesceItem>;

constexpr bool isMateScore(int score) { return score >= MateThreshold || score <= -MateThreshold; }

// A stored mate score is relative to the ply where it was found; move it to
// the ply that reads it.
constexpr int rebaseScore(int stored, int storedPly, int ply) {
    if (stored >= MateThreshold) return stored + storedPly - ply;
    if (stored <= -MateThreshold) return stored - storedPly + ply;
    return stored;
}

// What a probe says about the node.
enum ProbeResult : int {
    ProbeMiss = 0,      // the main table holds nothing for this position
    ProbeNoCutoff = 1,  // no cutoff, whether or not an item was found
    ProbeFailLow = 2,   // the node returns alpha
    ProbeFailHigh = 3,  // the node returns beta
    ProbeFailHighCandidate = 4
};

// The main probe up to its move test: ProbeNoCutoff for a window wider than
// one point, ProbeMiss when the key differs, ProbeNoCutoff when the item is
// too shallow or the node is the root, ProbeFailLow for an upper bound at or
// below alpha, and ProbeFailHighCandidate for a score at or above beta,
// which cuts off only if the stored best move passes the caller's test.
int probeMainItem(const MainHash& table, uint64_t key, int depth, int ply, int alpha, int beta);

// Refuses a shallower depth. An upper bound is refused too when its score is
// no lower than the stored one, or over an exact or lower bound of the same
// depth: it would only loosen what the item knows.
void storeMain(MainHash& table, uint64_t key, int score, int depth, int ply, Bound bound, PackedMove move);
// Refuses only a shallower depth: for stores after a move raised alpha.
void storeMainMove(MainHash& table, uint64_t key, PackedMove move, int depth, int ply, int score, int beta);
void storeRefutedMove(MainHash& table, uint64_t key, PackedMove move);
void markThreat(MainHash& table, uint64_t key);

// The quiescence probe's use of its own item: ProbeFailLow or ProbeFailHigh
// when the item settles the node, else ProbeNoCutoff (a miss included);
// `move` gets the stored move (possibly none).
int probeQuiesceItem(const QuiesceHash& table, uint64_t key, int depth, int ply, int alpha, int beta,
                     bool inCheck, PackedMove& move);
void storeQuiesce(QuiesceHash& table, uint64_t key, int score, int depth, int ply, Bound bound,
                  PackedMove move);

}  // namespace morvane

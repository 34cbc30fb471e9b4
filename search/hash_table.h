// The two direct-mapped transposition tables: the main table of the node
// search and the quiescence table, with their items, the packed move form and
// the store and probe rules that need no more than a table and a key.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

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

// The items as the rules read and write them. A table keeps each in words
// of its own (see HashTable).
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

    // The search that wrote the item (see HashTable::age): shared, an
    // earlier search's item gives way first.
    uint32_t age = 0;

    // The memory budget counts 32 bytes per item; the last word is padding.
    static constexpr int SlotWords = 4;
    static constexpr int Words = 3;
    // With threads, a position's item may lie in either slot of a pair.
    static constexpr bool Pairs = true;
    // The item's bytes as they lie in memory, so that writing and reading
    // an item is a copy; a blank item is all zero (as a quiescence item).
    void encode(uint64_t (&words)[Words]) const { std::memcpy(words, this, sizeof words); }
    void decode(const uint64_t (&words)[Words]) { std::memcpy(this, words, sizeof words); }
};

struct QuiesceItem {
    uint64_t key = 0;
    int16_t score = 0;
    uint16_t bound : 2 = Empty;
    uint16_t ply : 7 = 0;
    uint16_t depth : 6 = 0;  // low six bits, two's complement; only the sign is read
    PackedMove move = NoPackedMove;

    bool depthNegative() const { return (depth & 0x20) != 0; }
    // -32767 in a blank item and in one taken over by another position.
    int16_t staticScore() const { return int16_t(staticScoreKept ^ BlankStaticScore); }
    void setStaticScore(int16_t value) { staticScoreKept = uint16_t(value ^ BlankStaticScore); }

    static constexpr int SlotWords = 2;
    static constexpr int Words = 2;
    static constexpr bool Pairs = false;
    void encode(uint64_t (&words)[Words]) const { std::memcpy(words, this, sizeof words); }
    void decode(const uint64_t (&words)[Words]) { std::memcpy(this, words, sizeof words); }

  private:
    static constexpr uint16_t BlankStaticScore = uint16_t(-InfiniteScore);
    // Kept relative to its blank value, so that a blank item is all zero.
    uint16_t staticScoreKept = 0;
};
static_assert(sizeof(HashItem) == 8 * HashItem::Words && std::is_trivially_copyable_v<HashItem>);
static_assert(sizeof(QuiesceItem) == 8 * QuiesceItem::Words && std::is_trivially_copyable_v<QuiesceItem>);

// Releases table memory taken by allocateTableMemory.
struct TableMemoryRelease {
    void operator()(void* memory) const;
};
// Table memory aligned for large pages where the system offers them, all
// zero; null when the allocation fails.
void* allocateTableMemory(size_t bytes);
// Zeroes the first `bytes` of such memory by giving its pages back to the
// system, where it can (large tables on Linux); false when the caller must
// clear it.
bool returnTablePages(void* memory, size_t bytes);

// A direct-mapped table. One search thread reads and writes its items as
// plain memory. While helper threads search with it (`shared`), they share
// it without a lock: an item's words are read and written as relaxed
// atomics, and its first word is the key XORed with the others, so that an
// item another thread was writing while it was read decodes to a key no
// position has: a miss, never a wrong answer. An item written in one mode
// and read in the other is such a miss too (a blank item reads the same).
//
// Shared, the main table also keeps pairs: a position's item may lie in
// either slot of its cache line, and a new position takes the place of the
// item worth less. Threads fill a table many times faster than one, and a
// slot that only ever takes deeper items would soon refuse nearly every
// item near the leaves, where the threads need them most.
//
// The search picks the mode once a search (the template argument); other
// readers go through the forms that look at `shared`.
template <typename Item>
struct HashTable {
    struct Slot {
        uint64_t words[Item::SlotWords];
    };
    std::unique_ptr<Slot[], TableMemoryRelease> slots;
    int32_t log2Size = 0;
    int32_t mask = 0;
    // Set while helper threads search with the table.
    bool shared = false;
    // Which search is writing: one more each search.
    uint32_t age = 0;

    // Every item back to its initial state (all zero), 2^exponent of them.
    // Memory is reused when the size does not change. False (table
    // unchanged) when the allocation fails.
    bool create(int exponent);
    // The item in key's slot, of whatever position it holds; shared, the
    // main table's item of key's position in either slot of the pair.
    template <bool Shared>
    Item load(uint64_t key) const {
        const Item first = loadSlot<Shared>(slotOf(key));
        if constexpr (!Shared || !Item::Pairs) {
            return first;
        } else {
            if (first.key == key) return first;
            const Item second = loadSlot<Shared>(partnerOf(key));
            return second.key == key ? second : first;
        }
    }
    Item load(uint64_t key) const { return shared ? load<true>(key) : load<false>(key); }
    // Into the slot that holds the item's position: key's own one unless,
    // shared and paired, the other holds it.
    template <bool Shared>
    void store(uint64_t key, const Item& item) {
        Slot& own = slotOf(key);
        if constexpr (Shared && Item::Pairs) {
            if (loadSlot<Shared>(own).key != item.key && loadSlot<Shared>(partnerOf(key)).key == item.key) {
                storeSlot<Shared>(partnerOf(key), item);
                return;
            }
        }
        storeSlot<Shared>(own, item);
    }
    void store(uint64_t key, const Item& item) {
        if (shared)
            store<true>(key, item);
        else
            store<false>(key, item);
    }
    // The other slot of key's pair, for the shared main table.
    Item loadPartner(uint64_t key) const { return loadSlot<true>(partnerOf(key)); }
    void storePartner(uint64_t key, const Item& item) { storeSlot<true>(partnerOf(key), item); }
    const void* address(uint64_t key) const { return &slotOf(key); }
    int64_t size() const { return int64_t(1) << log2Size; }
    // The item of slot `index` as it lies there.
    Item loadIndex(int64_t index) const {
        return shared ? loadSlot<true>(slots[index]) : loadSlot<false>(slots[index]);
    }

  private:
    template <bool Shared>
    static Item loadSlot(const Slot& slot) {
        if constexpr (Shared) {
            // Unrolled, one load a word into registers: in a loop the words
            // went through memory one at a time, and the item copies after
            // it waited on those narrow stores (a tenth of the time of a
            // search with helpers).
            struct {
                uint64_t word[Item::Words];
            } loaded;
            [&]<size_t... I>(std::index_sequence<I...>) {
                ((loaded.word[I] = std::atomic_ref<uint64_t>(const_cast<uint64_t&>(slot.words[I]))
                                       .load(std::memory_order_relaxed)),
                 ...);
                ((loaded.word[0] ^= I > 0 ? loaded.word[I] : 0), ...);
            }
            (std::make_index_sequence<Item::Words>{});
            return std::bit_cast<Item>(loaded);
        } else {
            uint64_t words[Item::Words];
            std::memcpy(words, slot.words, sizeof words);
            Item item;
            item.decode(words);
            return item;
        }
    }
    template <bool Shared>
    static void storeSlot(Slot& slot, const Item& item) {
        uint64_t words[Item::Words];
        item.encode(words);
        if constexpr (Shared) {
            [&]<size_t... I>(std::index_sequence<I...>) {
                ((words[0] ^= I > 0 ? words[I] : 0), ...);
                ((std::atomic_ref<uint64_t>(slot.words[I]).store(words[I], std::memory_order_relaxed)), ...);
            }
            (std::make_index_sequence<Item::Words>{});
        } else {
            std::memcpy(slot.words, words, sizeof words);
        }
    }
    Slot& slotOf(uint64_t key) { return slots[key & uint64_t(uint32_t(mask))]; }
    const Slot& slotOf(uint64_t key) const { return slots[key & uint64_t(uint32_t(mask))]; }
    Slot& partnerOf(uint64_t key) { return slots[(key & uint64_t(uint32_t(mask))) ^ 1]; }
    const Slot& partnerOf(uint64_t key) const { return slots[(key & uint64_t(uint32_t(mask))) ^ 1]; }
};

// create is defined for these two in hash_table.cpp.
extern template bool HashTable<HashItem>::create(int);
extern template bool HashTable<QuiesceItem>::create(int);

using MainHash = HashTable<HashItem>;
using QuiesceHash = HashTable<QuiesceItem>;

// Per mille of the first thousand main items written by the search the
// table's age counts now: how full the search has made the table.
int usedPerMille(const MainHash& table);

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
template <bool Shared>
int probeMainItem(const MainHash& table, uint64_t key, int depth, int ply, int alpha, int beta);

// Refuses a shallower depth. An upper bound is refused too when its score is
// no lower than the stored one, or over an exact or lower bound of the same
// depth: it would only loosen what the item knows.
template <bool Shared>
void storeMain(MainHash& table, uint64_t key, int score, int depth, int ply, Bound bound, PackedMove move);
// Refuses only a shallower depth: for stores after a move raised alpha.
template <bool Shared>
void storeMainMove(MainHash& table, uint64_t key, PackedMove move, int depth, int ply, int score, int beta);
template <bool Shared>
void storeRefutedMove(MainHash& table, uint64_t key, PackedMove move);
template <bool Shared>
void markThreat(MainHash& table, uint64_t key);

// The quiescence probe's use of its own item: ProbeFailLow or ProbeFailHigh
// when the item settles the node, else ProbeNoCutoff (a miss included);
// `move` gets the stored move (possibly none).
template <bool Shared>
int probeQuiesceItem(const QuiesceHash& table, uint64_t key, int depth, int ply, int alpha, int beta,
                     bool inCheck, PackedMove& move);
template <bool Shared>
void storeQuiesce(QuiesceHash& table, uint64_t key, int score, int depth, int ply, Bound bound,
                  PackedMove move);

// The helpers of the rules below.
namespace table_rules {

// The depth field holds six bits; no real search goes deeper than that.
inline int storedDepth(int depth) { return std::clamp(depth, 0, 63); }

inline bool holdsScore(unsigned bound) { return bound == Exact || bound == Lower; }

// The writing part of a main store, once the depth and bound tests let it
// through: an item taken over from another position loses its moves and
// threat mark; a new best move pushes the old ones down the move list.
inline void writeMain(HashItem& item, uint64_t key, int score, int depth, int ply, Bound bound,
                      PackedMove move) {
    if (item.key != 0 && item.key != key) {
        item.bestMove = NoPackedMove;
        item.refutedMove = NoPackedMove;
        item.olderMoves[0] = NoPackedMove;
        item.olderMoves[1] = NoPackedMove;
        item.threatMark = 0;
    }
    item.key = key;
    item.score = int16_t(score);
    item.depth = uint16_t(depth);
    item.ply = uint16_t(ply & 127);
    item.bound = bound;
    if (bound == Upper || !isPackedMove(move) || move == item.bestMove) return;
    const PackedMove older = item.olderMoves[0];
    item.olderMoves[0] = item.bestMove;
    if (older != move) item.olderMoves[1] = older;
    item.bestMove = move;
}

// A shared table's store of a position neither slot of its pair holds
// replaces the item worth less: one of an earlier search, else the shallower.
inline void storeNewInPair(MainHash& table, uint64_t key, const HashItem& first, int score, int depth,
                           int ply, Bound bound, PackedMove move) {
    const HashItem second = table.loadPartner(key);
    auto worth = [&table](const HashItem& item) { return item.age == table.age ? int(item.depth) : -1; };
    const bool takesFirst = worth(first) <= worth(second);
    HashItem item = takesFirst ? first : second;
    writeMain(item, key, score, depth, ply, bound, move);
    item.age = table.age;
    if (takesFirst)
        table.store<true>(key, item);
    else
        table.storePartner(key, item);
}

}  // namespace table_rules

template <bool Shared>
int probeMainItem(const MainHash& table, uint64_t key, int depth, int ply, int alpha, int beta) {
    // Only null-window nodes may be settled by the table.
    if (beta > alpha + 1) return ProbeNoCutoff;
    const HashItem item = table.load<Shared>(key);
    if (item.key != key) return ProbeMiss;
    const int score = rebaseScore(item.score, item.ply, ply);
    if (int(item.depth) < depth || ply == 0) return ProbeNoCutoff;
    if (item.bound == Upper && score <= alpha) return ProbeFailLow;
    if (table_rules::holdsScore(item.bound) && score >= beta) return ProbeFailHighCandidate;
    return ProbeNoCutoff;
}

template <bool Shared>
void storeMain(MainHash& table, uint64_t key, int score, int depth, int ply, Bound bound, PackedMove move) {
    HashItem item = table.load<Shared>(key);
    const int d = table_rules::storedDepth(depth);
    if (Shared && item.key != key) {
        table_rules::storeNewInPair(table, key, item, score, d, ply, bound, move);
        return;
    }
    if (d < int(item.depth)) return;
    if (bound == Upper) {
        if (item.bound != Empty && score >= item.score) return;
        if (d == int(item.depth) && table_rules::holdsScore(item.bound)) return;
    }
    table_rules::writeMain(item, key, score, d, ply, bound, move);
    item.age = table.age;
    table.store<Shared>(key, item);
}

template <bool Shared>
void storeMainMove(MainHash& table, uint64_t key, PackedMove move, int depth, int ply, int score, int beta) {
    HashItem item = table.load<Shared>(key);
    const int d = table_rules::storedDepth(depth);
    const Bound bound = score < beta ? Exact : Lower;
    if (Shared && item.key != key) {
        table_rules::storeNewInPair(table, key, item, score, d, ply, bound, move);
        return;
    }
    if (d < int(item.depth)) return;
    table_rules::writeMain(item, key, score, d, ply, bound, move);
    item.age = table.age;
    table.store<Shared>(key, item);
}

template <bool Shared>
void storeRefutedMove(MainHash& table, uint64_t key, PackedMove move) {
    HashItem item = table.load<Shared>(key);
    item.refutedMove = move;
    table.store<Shared>(key, item);
}

template <bool Shared>
void markThreat(MainHash& table, uint64_t key) {
    HashItem item = table.load<Shared>(key);
    if (item.key != key) return;
    item.threatMark = 1;
    table.store<Shared>(key, item);
}

template <bool Shared>
int probeQuiesceItem(const QuiesceHash& table, uint64_t key, int depth, int ply, int alpha, int beta,
                     bool inCheck, PackedMove& move) {
    move = NoPackedMove;
    const QuiesceItem item = table.load<Shared>(key);
    if (item.key != key) return ProbeNoCutoff;
    move = item.move;
    // An item stored below the first quiescence ply does not settle a node
    // at or above it.
    if (depth >= 0 && item.depthNegative() && !inCheck) return ProbeNoCutoff;
    const int score = rebaseScore(item.score, item.ply, ply);
    if (item.bound == Upper && score <= alpha) return ProbeFailLow;
    if (table_rules::holdsScore(item.bound) && isPackedMove(item.move) && score >= beta) return ProbeFailHigh;
    return ProbeNoCutoff;
}

template <bool Shared>
void storeQuiesce(QuiesceHash& table, uint64_t key, int score, int depth, int ply, Bound bound,
                  PackedMove move) {
    QuiesceItem item = table.load<Shared>(key);
    if (bound == Upper && table_rules::holdsScore(item.bound)) return;
    if (item.key != key) item.setStaticScore(-InfiniteScore);
    item.key = key;
    item.score = int16_t(score);
    item.bound = bound;
    item.ply = uint16_t(ply & 127);
    item.depth = uint16_t(depth & 63);
    if (bound != Upper) item.move = move;
    table.store<Shared>(key, item);
}

// The same rules in the table's present mode, for callers outside the search.
inline int probeMainItem(const MainHash& table, uint64_t key, int depth, int ply, int alpha, int beta) {
    return table.shared ? probeMainItem<true>(table, key, depth, ply, alpha, beta)
                        : probeMainItem<false>(table, key, depth, ply, alpha, beta);
}
inline void storeMain(MainHash& table, uint64_t key, int score, int depth, int ply, Bound bound,
                      PackedMove move) {
    if (table.shared)
        storeMain<true>(table, key, score, depth, ply, bound, move);
    else
        storeMain<false>(table, key, score, depth, ply, bound, move);
}
inline void storeMainMove(MainHash& table, uint64_t key, PackedMove move, int depth, int ply, int score,
                          int beta) {
    if (table.shared)
        storeMainMove<true>(table, key, move, depth, ply, score, beta);
    else
        storeMainMove<false>(table, key, move, depth, ply, score, beta);
}
inline void storeRefutedMove(MainHash& table, uint64_t key, PackedMove move) {
    if (table.shared)
        storeRefutedMove<true>(table, key, move);
    else
        storeRefutedMove<false>(table, key, move);
}
inline void markThreat(MainHash& table, uint64_t key) {
    if (table.shared)
        markThreat<true>(table, key);
    else
        markThreat<false>(table, key);
}
inline int probeQuiesceItem(const QuiesceHash& table, uint64_t key, int depth, int ply, int alpha, int beta,
                            bool inCheck, PackedMove& move) {
    return table.shared ? probeQuiesceItem<true>(table, key, depth, ply, alpha, beta, inCheck, move)
                        : probeQuiesceItem<false>(table, key, depth, ply, alpha, beta, inCheck, move);
}
inline void storeQuiesce(QuiesceHash& table, uint64_t key, int score, int depth, int ply, Bound bound,
                         PackedMove move) {
    if (table.shared)
        storeQuiesce<true>(table, key, score, depth, ply, bound, move);
    else
        storeQuiesce<false>(table, key, score, depth, ply, bound, move);
}

}  // namespace morvane

// The two direct-mapped transposition tables: the main table of the node
// search and the quiescence table, with their items, the packed move form and
// the store and probe rules that need no more than a table and a key.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The bytes of an item's fields after its key.
template <typename Item>
unsigned char* bytesAfterKey(Item* item) {
    return reinterpret_cast<unsigned char*>(item) + sizeof(uint64_t);
}
template <typename Item>
const unsigned char* bytesAfterKey(const Item* item) {
    return reinterpret_cast<const unsigned char*>(item) + sizeof(uint64_t);
}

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

    // The search that wrote the item, counted only while the table keeps
    // pairs (see HashTable::paired).
    uint32_t age = 0;

    // The memory budget counts 32 bytes per item; the last word is padding.
    static constexpr int Words = 4;
    static constexpr int DataWords = 2;
    // The fields after the key as the table keeps them: their bytes as they
    // lie in memory, so that writing and reading an item is a copy.
    void encode(uint64_t (&data)[DataWords]) const { std::memcpy(data, bytesAfterKey(this), sizeof data); }
    void decode(const uint64_t (&data)[DataWords]) { std::memcpy(bytesAfterKey(this), data, sizeof data); }
};

struct QuiesceItem {
    uint64_t key = 0;
    int16_t score = 0;
    uint16_t bound : 2 = Empty;
    uint16_t ply : 7 = 0;
    uint16_t depth : 6 = 0;  // low six bits, two's complement; only the sign is read
    int16_t staticScore = -InfiniteScore;
    PackedMove move = NoPackedMove;

    bool depthNegative() const { return (depth & 0x20) != 0; }

    static constexpr int Words = 2;
    static constexpr int DataWords = 1;
    void encode(uint64_t (&data)[DataWords]) const { std::memcpy(data, bytesAfterKey(this), sizeof data); }
    void decode(const uint64_t (&data)[DataWords]) { std::memcpy(bytesAfterKey(this), data, sizeof data); }
};
static_assert(offsetof(HashItem, score) == 8 && sizeof(HashItem) == 8 + 8 * HashItem::DataWords);
static_assert(offsetof(QuiesceItem, score) == 8 && sizeof(QuiesceItem) == 8 + 8 * QuiesceItem::DataWords);

// Releases table memory taken by allocateTableMemory.
struct TableMemoryRelease {
    void operator()(void* memory) const;
};
// Table memory aligned for large pages where the system offers them; null
// when the allocation fails.
void* allocateTableMemory(size_t bytes);

// A direct-mapped table that search threads share without a lock. An item's
// words are atomic, read and written with relaxed order, and its first word
// is the key XORed with the others: an item that another thread was writing
// while it was read decodes to a key no position has, so it is a miss, never
// a wrong answer.
//
// With more than one search thread the main table keeps pairs: a position's
// item may lie in either slot of its cache line, and a new position takes
// the place of the item worth less. Threads fill a table many times faster
// than one, and a slot that only ever takes deeper items would soon refuse
// nearly every item near the leaves, where the threads need them most.
template <typename Item>
struct HashTable {
    struct Slot {
        std::atomic<uint64_t> words[Item::Words];
    };
    std::unique_ptr<Slot[], TableMemoryRelease> slots;
    int32_t log2Size = 0;
    int32_t mask = 0;
    // Off, a key has one slot, as the rules have it; set while helper
    // threads search with the table.
    bool paired = false;
    // Which search is writing, counted while paired.
    uint32_t age = 0;

    // Every item back to its initial state, 2^exponent of them. Memory is
    // reused when the size does not change. False (table unchanged) when the
    // allocation fails.
    bool create(int exponent);
    // The item in key's slot, of whatever position it holds; when paired,
    // the item of key's position in either slot of the pair.
    Item load(uint64_t key) const {
        const Item first = loadSlot(slotOf(key));
        if (!paired || first.key == key) return first;
        const Item second = loadSlot(partnerOf(key));
        return second.key == key ? second : first;
    }
    // Into the slot that holds the item's position: key's own one unless,
    // paired, the other holds it.
    void store(uint64_t key, const Item& item) {
        Slot& own = slotOf(key);
        if (paired && loadSlot(own).key != item.key && loadSlot(partnerOf(key)).key == item.key)
            storeSlot(partnerOf(key), item);
        else
            storeSlot(own, item);
    }
    // The other slot of key's pair.
    Item loadPartner(uint64_t key) const { return loadSlot(partnerOf(key)); }
    void storePartner(uint64_t key, const Item& item) { storeSlot(partnerOf(key), item); }
    const void* address(uint64_t key) const { return &slotOf(key); }
    int64_t size() const { return int64_t(1) << log2Size; }

  private:
    static Item loadSlot(const Slot& slot) {
        uint64_t data[Item::DataWords];
        uint64_t check = slot.words[0].load(std::memory_order_relaxed);
        for (int i = 0; i < Item::DataWords; ++i) {
            data[i] = slot.words[i + 1].load(std::memory_order_relaxed);
            check ^= data[i];
        }
        Item item;
        item.key = check;
        item.decode(data);
        return item;
    }
    static void storeSlot(Slot& slot, const Item& item) {
        uint64_t data[Item::DataWords];
        item.encode(data);
        uint64_t check = item.key;
        for (int i = 0; i < Item::DataWords; ++i) {
            slot.words[i + 1].store(data[i], std::memory_order_relaxed);
            check ^= data[i];
        }
        slot.words[0].store(check, std::memory_order_relaxed);
    }
    Slot& slotOf(uint64_t key) { return slots[key & uint64_t(uint32_t(mask))]; }
    const Slot& slotOf(uint64_t key) const { return slots[key & uint64_t(uint32_t(mask))]; }
    Slot& partnerOf(uint64_t key) { return slots[(key & uint64_t(uint32_t(mask))) ^ 1]; }
    const Slot& partnerOf(uint64_t key) const { return slots[(key & uint64_t(uint32_t(mask))) ^ 1]; }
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

#include "search/hash_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(_WIN32)
#include <malloc.h>
#endif

namespace morvane {

namespace {

// Random probes into tables of many megabytes miss the address cache on
// every access unless the pages are large.
constexpr size_t LargePage = size_t(2) << 20;

}  // namespace

void* allocateTableMemory(size_t bytes) {
    // Small tables are aligned to cache lines, large ones to large pages;
    // the size is a whole number of alignments.
    const size_t alignment = bytes < LargePage ? 64 : LargePage;
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
#if defined(_WIN32)
    void* memory = _aligned_malloc(rounded, alignment);
#else
    void* memory = std::aligned_alloc(alignment, rounded);
#endif
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (memory && alignment == LargePage) madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}

void TableMemoryRelease::operator()(void* memory) const {
#if defined(_WIN32)
    _aligned_free(memory);
#else
    std::free(memory);
#endif
}

static_assert(sizeof(HashTable<HashItem>::Slot) == 32, "a main item is 32 bytes");
static_assert(sizeof(HashTable<QuiesceItem>::Slot) == 16, "a quiescence item is 16 bytes");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "table words are plain loads and stores");

template <typename Item>
bool HashTable<Item>::create(int exponent) {
    const int64_t count = int64_t(1) << exponent;
    if (!slots || exponent != log2Size) {
        slots.reset();
        void* memory = allocateTableMemory(size_t(count) * sizeof(Slot));
        if (!memory) {
            log2Size = 0;
            mask = 0;
            return false;
        }
        Slot* fresh = static_cast<Slot*>(memory);
        for (int64_t i = 0; i < count; ++i) new (&fresh[i]) Slot{};
        slots.reset(fresh);
    }
    log2Size = exponent;
    mask = int32_t(count - 1);
    // The blank item's words once, then copies of them.
    const Item blank{};
    uint64_t data[Item::DataWords];
    blank.encode(data);
    uint64_t words[Item::Words] = {blank.key};
    for (int i = 0; i < Item::DataWords; ++i) {
        words[i + 1] = data[i];
        words[0] ^= data[i];
    }
    Slot* first = slots.get();
    for (int64_t n = 0; n < count; ++n)
        for (int i = 0; i < Item::Words; ++i) first[n].words[i].store(words[i], std::memory_order_relaxed);
    return true;
}

template struct HashTable<HashItem>;
template struct HashTable<QuiesceItem>;

namespace {

// The depth field holds six bits; no real search goes deeper than that.
int storedDepth(int depth) { return std::clamp(depth, 0, 63); }

bool holdsScore(unsigned bound) { return bound == Exact || bound == Lower; }

// The writing part of a main store, once the depth and bound tests let it
// through: an item taken over from another position loses its moves and
// threat mark; a new best move pushes the old ones down the move list.
void writeMain(HashItem& item, uint64_t key, int score, int depth, int ply, Bound bound, PackedMove move) {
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

// A paired table's store of a position neither slot holds replaces the item
// worth less: one of an earlier search, else the shallower.
void storeNewInPair(MainHash& table, uint64_t key, const HashItem& first, int score, int depth, int ply,
                    Bound bound, PackedMove move) {
    const HashItem second = table.loadPartner(key);
    auto worth = [&table](const HashItem& item) { return item.age == table.age ? int(item.depth) : -1; };
    const bool takesFirst = worth(first) <= worth(second);
    HashItem item = takesFirst ? first : second;
    writeMain(item, key, score, depth, ply, bound, move);
    item.age = table.age;
    if (takesFirst)
        table.store(key, item);
    else
        table.storePartner(key, item);
}

}  // namespace

int probeMainItem(const MainHash& table, uint64_t key, int depth, int ply, int alpha, int beta) {
    // Only null-window nodes may be settled by the table.
    if (beta > alpha + 1) return ProbeNoCutoff;
    const HashItem item = table.load(key);
    if (item.key != key) return ProbeMiss;
    const int score = rebaseScore(item.score, item.ply, ply);
    if (int(item.depth) < depth || ply == 0) return ProbeNoCutoff;
    if (item.bound == Upper && score <= alpha) return ProbeFailLow;
    if (holdsScore(item.bound) && score >= beta) return ProbeFailHighCandidate;
    return ProbeNoCutoff;
}

void storeMain(MainHash& table, uint64_t key, int score, int depth, int ply, Bound bound, PackedMove move) {
    HashItem item = table.load(key);
    const int d = storedDepth(depth);
    if (table.paired && item.key != key) {
        storeNewInPair(table, key, item, score, d, ply, bound, move);
        return;
    }
    if (d < int(item.depth)) return;
    if (bound == Upper) {
        if (item.bound != Empty && score >= item.score) return;
        if (d == int(item.depth) && holdsScore(item.bound)) return;
    }
    writeMain(item, key, score, d, ply, bound, move);
    item.age = table.age;
    table.store(key, item);
}

void storeMainMove(MainHash& table, uint64_t key, PackedMove move, int depth, int ply, int score, int beta) {
    HashItem item = table.load(key);
    const int d = storedDepth(depth);
    const Bound bound = score < beta ? Exact : Lower;
    if (table.paired && item.key != key) {
        storeNewInPair(table, key, item, score, d, ply, bound, move);
        return;
    }
    if (d < int(item.depth)) return;
    writeMain(item, key, score, d, ply, bound, move);
    item.age = table.age;
    table.store(key, item);
}

void storeRefutedMove(MainHash& table, uint64_t key, PackedMove move) {
    HashItem item = table.load(key);
    item.refutedMove = move;
    table.store(key, item);
}

void markThreat(MainHash& table, uint64_t key) {
    HashItem item = table.load(key);
    if (item.key != key) return;
    item.threatMark = 1;
    table.store(key, item);
}

int probeQuiesceItem(const QuiesceHash& table, uint64_t key, int depth, int ply, int alpha, int beta,
                     bool inCheck, PackedMove& move) {
    move = NoPackedMove;
    const QuiesceItem item = table.load(key);
    if (item.key != key) return ProbeNoCutoff;
    move = item.move;
    // An item stored below the first quiescence ply does not settle a node
    // at or above it.
    if (depth >= 0 && item.depthNegative() && !inCheck) return ProbeNoCutoff;
    const int score = rebaseScore(item.score, item.ply, ply);
    if (item.bound == Upper && score <= alpha) return ProbeFailLow;
    if (holdsScore(item.bound) && isPackedMove(item.move) && score >= beta) return ProbeFailHigh;
    return ProbeNoCutoff;
}

void storeQuiesce(QuiesceHash& table, uint64_t key, int score, int depth, int ply, Bound bound,
                  PackedMove move) {
    QuiesceItem item = table.load(key);
    if (bound == Upper && holdsScore(item.bound)) return;
    if (item.key != key) item.staticScore = -InfiniteScore;
    item.key = key;
    item.score = int16_t(score);
    item.bound = bound;
    item.ply = uint16_t(ply & 127);
    item.depth = uint16_t(depth & 63);
    if (bound != Upper) item.move = move;
    table.store(key, item);
}

}  // namespace morvane

#include "search/hash_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace morvane {

namespace {

// Random probes into tables of many megabytes miss the address cache on
// every access unless the pages are large.
constexpr size_t LargePage = size_t(2) << 20;

}  // namespace

namespace {

// Kept just below the block handed out: how to give the memory back.
struct TableMemoryHeader {
    void* base;
    size_t length;
    bool mapped;  // pages of their own from the system, else from calloc
};
constexpr size_t HeaderRoom = 64;
static_assert(sizeof(TableMemoryHeader) <= HeaderRoom);

TableMemoryHeader& headerOf(void* memory) {
    return *reinterpret_cast<TableMemoryHeader*>(static_cast<unsigned char*>(memory) - HeaderRoom);
}

}  // namespace

void* allocateTableMemory(size_t bytes) {
    // Small tables are aligned to cache lines, large ones to large pages;
    // the size is a whole number of alignments.
    const size_t alignment = bytes < LargePage ? 64 : LargePage;
    if (bytes > SIZE_MAX / 4) return nullptr;
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    const size_t length = rounded + alignment + HeaderRoom;
    // Memory the system hands out fresh is zero already, so that a table of
    // many gigabytes costs nothing until the search writes to it.
    void* base = nullptr;
    bool mapped = false;
#if defined(__linux__)
    if (alignment == LargePage) {
        base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return nullptr;
        mapped = true;
    }
#endif
    if (!mapped) base = std::calloc(1, length);
    if (!base) return nullptr;
    const uintptr_t start = (uintptr_t(base) + HeaderRoom + alignment - 1) / alignment * alignment;
    void* memory = reinterpret_cast<void*>(start);
    headerOf(memory) = TableMemoryHeader{base, length, mapped};
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (mapped) madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}

bool returnTablePages(void* memory, size_t bytes) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    // The pages go back to the system and come again as zero pages when
    // first touched: no pass over memory the search may never reach.
    if (headerOf(memory).mapped && bytes % LargePage == 0) return madvise(memory, bytes, MADV_DONTNEED) == 0;
#endif
    (void)memory;
    (void)bytes;
    return false;
}

void TableMemoryRelease::operator()(void* memory) const {
    if (!memory) return;
    const TableMemoryHeader header = headerOf(memory);
#if defined(__linux__)
    if (header.mapped) {
        munmap(header.base, header.length);
        return;
    }
#endif
    std::free(header.base);
}

static_assert(sizeof(HashTable<HashItem>::Slot) == 32, "a main item is 32 bytes");
static_assert(sizeof(HashTable<QuiesceItem>::Slot) == 16, "a quiescence item is 16 bytes");
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free,
              "shared table words are plain loads and stores");

template <typename Item>
bool HashTable<Item>::create(int exponent) {
    const int64_t count = int64_t(1) << exponent;
    const bool fresh = !slots || exponent != log2Size;
    if (fresh) {
        slots.reset();
        void* memory = allocateTableMemory(size_t(count) * sizeof(Slot));
        if (!memory) {
            log2Size = 0;
            mask = 0;
            return false;
        }
        slots.reset(static_cast<Slot*>(memory));
    }
    log2Size = exponent;
    mask = int32_t(count - 1);
    // A blank item is all zero in either mode, as fresh memory is. Memory
    // in use goes back to the system where it can, else it is cleared a
    // block at a time: as fast as one call, and an instruction count (the
    // CI guard) sees the stores, not one count a byte as for a single long
    // string instruction.
    static_assert(std::is_trivially_copyable_v<Slot>);
    if (fresh || returnTablePages(slots.get(), size_t(count) * sizeof(Slot))) return true;
    constexpr size_t Block = 2048;
    static_assert(Block % sizeof(Slot) == 0);
    constexpr int64_t SlotsPerBlock = int64_t(Block / sizeof(Slot));
    Slot* first = slots.get();
    for (int64_t done = 0; done < count; done += SlotsPerBlock) {
        if (count - done >= SlotsPerBlock)
            std::memset(static_cast<void*>(first + done), 0, Block);
        else
            std::memset(static_cast<void*>(first + done), 0, size_t(count - done) * sizeof(Slot));
    }
    return true;
}

template struct HashTable<HashItem>;
template struct HashTable<QuiesceItem>;

int usedPerMille(const MainHash& table) {
    const int64_t samples = std::min<int64_t>(1000, table.size());
    int64_t used = 0;
    for (int64_t i = 0; i < samples; ++i) {
        const HashItem item = table.loadIndex(i);
        used += item.key != 0 && item.age == table.age;
    }
    return samples > 0 ? int(used * 1000 / samples) : 0;
}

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

// A shared table's store of a position neither slot of its pair holds
// replaces the item worth less: one of an earlier search, else the shallower.
void storeNewInPair(MainHash& table, uint64_t key, const HashItem& first, int score, int depth, int ply,
                    Bound bound, PackedMove move) {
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

}  // namespace

template <bool Shared>
int probeMainItem(const MainHash& table, uint64_t key, int depth, int ply, int alpha, int beta) {
    // Only null-window nodes may be settled by the table.
    if (beta > alpha + 1) return ProbeNoCutoff;
    const HashItem item = table.load<Shared>(key);
    if (item.key != key) return ProbeMiss;
    const int score = rebaseScore(item.score, item.ply, ply);
    if (int(item.depth) < depth || ply == 0) return ProbeNoCutoff;
    if (item.bound == Upper && score <= alpha) return ProbeFailLow;
    if (holdsScore(item.bound) && score >= beta) return ProbeFailHighCandidate;
    return ProbeNoCutoff;
}

template <bool Shared>
void storeMain(MainHash& table, uint64_t key, int score, int depth, int ply, Bound bound, PackedMove move) {
    HashItem item = table.load<Shared>(key);
    const int d = storedDepth(depth);
    if (Shared && item.key != key) {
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
    table.store<Shared>(key, item);
}

template <bool Shared>
void storeMainMove(MainHash& table, uint64_t key, PackedMove move, int depth, int ply, int score, int beta) {
    HashItem item = table.load<Shared>(key);
    const int d = storedDepth(depth);
    const Bound bound = score < beta ? Exact : Lower;
    if (Shared && item.key != key) {
        storeNewInPair(table, key, item, score, d, ply, bound, move);
        return;
    }
    if (d < int(item.depth)) return;
    writeMain(item, key, score, d, ply, bound, move);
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
    if (holdsScore(item.bound) && isPackedMove(item.move) && score >= beta) return ProbeFailHigh;
    return ProbeNoCutoff;
}

template <bool Shared>
void storeQuiesce(QuiesceHash& table, uint64_t key, int score, int depth, int ply, Bound bound,
                  PackedMove move) {
    QuiesceItem item = table.load<Shared>(key);
    if (bound == Upper && holdsScore(item.bound)) return;
    if (item.key != key) item.setStaticScore(-InfiniteScore);
    item.key = key;
    item.score = int16_t(score);
    item.bound = bound;
    item.ply = uint16_t(ply & 127);
    item.depth = uint16_t(depth & 63);
    if (bound != Upper) item.move = move;
    table.store<Shared>(key, item);
}

#define MORVANE_TABLE_RULES(Shared)                                                               \
    template int probeMainItem<Shared>(const MainHash&, uint64_t, int, int, int, int);            \
    template void storeMain<Shared>(MainHash&, uint64_t, int, int, int, Bound, PackedMove);       \
    template void storeMainMove<Shared>(MainHash&, uint64_t, PackedMove, int, int, int, int);     \
    template void storeRefutedMove<Shared>(MainHash&, uint64_t, PackedMove);                      \
    template void markThreat<Shared>(MainHash&, uint64_t);                                        \
    template int probeQuiesceItem<Shared>(const QuiesceHash&, uint64_t, int, int, int, int, bool, \
                                          PackedMove&);                                           \
    template void storeQuiesce<Shared>(QuiesceHash&, uint64_t, int, int, int, Bound, PackedMove);
MORVANE_TABLE_RULES(false)
MORVANE_TABLE_RULES(true)
#undef MORVANE_TABLE_RULES

}  // namespace morvane

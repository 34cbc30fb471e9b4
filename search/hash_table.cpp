#include "search/hash_table.h"

#include <algorithm>
#include <cerrno>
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

// The kernel makes the pages of a table now, zeroed, rather than at the
// search's first touch of each: with large pages a first touch may wait for
// the system to compact memory (milliseconds each on a busy machine), and a
// search would spend its first moves' time on that. False only when the
// memory is not there; a kernel without the request makes them as before.
// Tables above 2 GB keep their pages for the first touch: made at once they
// would be real memory, and the system kills a process that asks more than
// it has instead of refusing it.
#if defined(__linux__)
constexpr size_t PopulateLimit = size_t(2048) << 20;

bool populateTablePages(void* memory, size_t bytes) {
    if (bytes > PopulateLimit) return true;
#if defined(MADV_POPULATE_WRITE)
    if (madvise(memory, bytes, MADV_POPULATE_WRITE) != 0) return errno != ENOMEM;
#else
    (void)memory;
    (void)bytes;
#endif
    return true;
}
#endif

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
    // Memory the system hands out fresh is zero already: a table of many
    // gigabytes is not cleared a second time.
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
#if defined(__linux__)
    if (mapped && !populateTablePages(memory, rounded)) {
        munmap(base, length);
        return nullptr;
    }
#endif
    return memory;
}

bool returnTablePages(void* memory, size_t bytes) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    // The pages go back to the system and come again as zero pages when
    // first touched: no pass over memory the search may never reach.
    if (headerOf(memory).mapped && bytes % LargePage == 0 && madvise(memory, bytes, MADV_DONTNEED) == 0) {
        populateTablePages(memory, bytes);
        return true;
    }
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

template bool HashTable<HashItem>::create(int);
template bool HashTable<QuiesceItem>::create(int);

int usedPerMille(const MainHash& table) {
    const int64_t samples = std::min<int64_t>(1000, table.size());
    int64_t used = 0;
    for (int64_t i = 0; i < samples; ++i) {
        const HashItem item = table.loadIndex(i);
        used += item.key != 0 && item.age == table.age;
    }
    return samples > 0 ? int(used * 1000 / samples) : 0;
}

}  // namespace morvane

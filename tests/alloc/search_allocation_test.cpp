// The search allocates nothing: every heap allocation made while a search
// runs is counted by the replaced global allocator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>

#include "driver/xboard_output.h"
#include "search/player.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size) {
    if (counting) ++allocations;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using namespace morvane;

// Thinking and status lines land in a fixed buffer.
struct FixedBuffer : std::streambuf {
    char text[1 << 16];
    FixedBuffer() { setp(text, text + sizeof text); }
    std::string written() const { return std::string(text, size_t(pptr() - text)); }
};

Player* polled = nullptr;
int polls = 0;
void requestDuringSearch() {
    ++polls;
    if (polls == 1) polled->requestStatus();
    if (polls == 3) polled->requestNewGame();
}

}  // namespace

TEST(SearchAllocation, ThinkAllocatesNothing) {
    Player player;
    ASSERT_TRUE(player.setPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
    polled = &player;
    player.setPollInput(requestDuringSearch);
    FixedBuffer buffer;
    std::ostream out(&buffer);
    XboardOutput lines(out);
    SearchResult result;

    // An analysis serves the new game and searches it.
    counting = true;
    const bool found = player.think(result, &lines, {.timeLimit = 0, .maxDepth = 6, .analyzing = true});
    player.think(result, nullptr, {.timeLimit = 60000, .maxDepth = 6, .analyzing = false});
    counting = false;

    EXPECT_TRUE(found);
    EXPECT_GE(polls, 3);  // the status line and the new game were served
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_NE(buffer.written().find("stat01: "), std::string::npos);
}

TEST(SearchAllocation, SearchWithHelperThreadsAllocatesNothing) {
    Player player;
    // The helpers and their workers are made here, before any search.
    player.setThreads(4);
    ASSERT_TRUE(player.setPosition("r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 9"));
    SearchResult result;
    counting = true;
    const bool found = player.think(result, nullptr, {.timeLimit = 0, .maxDepth = 7, .analyzing = false});
    player.think(result, nullptr, {.timeLimit = 50, .maxDepth = DeepestSearch, .analyzing = false});
    counting = false;
    EXPECT_TRUE(found);
    EXPECT_EQ(allocations.load(), 0);
}

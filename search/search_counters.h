// How often each of the search's rules fired, for the test that every rule
// still fires. Counted only in builds with MORVANE_SEARCH_COUNTERS (Debug):
// elsewhere countRule compiles to nothing.
#pragma once

#include <atomic>
#include <cstdint>

namespace morvane {

#if defined(MORVANE_SEARCH_COUNTERS)
inline constexpr bool SearchCountersEnabled = true;
#else
inline constexpr bool SearchCountersEnabled = false;
#endif

enum class SearchRule : int {
    NullMoveSuccess,       // passing held beta: the depth was reduced
    Razoring,              // one ply above the horizon, only captures were searched
    InternalDeepening,     // a shallower search found a first move
    LateMoveReduction,     // a quiet late move was searched a ply shallower
    ReductionReSearch,     // ... and beat alpha, so it was searched again
    ThreatReturn,          // a cut-off answered a threat: the node returned beta - 1
    ThreatMark,            // the same, for a move that was not reduced: the item is marked
    HashThreatReturn,      // a hash cut-off on a marked item returned beta - 1
    RefutedMoveStored,     // a move that failed low to an answered threat was kept
    RefutedMoveTried,      // a kept refuted move went into the hash move list
    CheckExtension,        // a move that gives check
    PawnPushExtension,     // a pawn near promotion, or a queen promotion, that holds its square
    RecaptureExtension,    // a capture whose exchange goes on
    SingleReplyExtension,  // the only reply to a check
    DoubleCheckExtension,  // a double check whose first reply takes neither checker
    Count
};

// Every search thread counts into the same counters.
struct SearchCounters {
    std::atomic<uint64_t> fired[int(SearchRule::Count)] = {};

    void clear() {
        for (auto& count : fired) count.store(0, std::memory_order_relaxed);
    }
};

extern SearchCounters searchCounters;

const char* searchRuleName(SearchRule rule);

inline void countRule(SearchRule rule) {
    if constexpr (SearchCountersEnabled)
        searchCounters.fired[int(rule)].fetch_add(1, std::memory_order_relaxed);
}

}  // namespace morvane

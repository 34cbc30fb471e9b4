// The search's depth bounds, and the limits one search is handed: shared by
// the search, the driver's clock commands and the tools.
#pragma once

#include <cstdint>

namespace morvane {

// The deepest ply a search reaches; a node there returns at once.
constexpr int MaxPly = 50;
// The deepest iteration a search may be asked for ("sd", "st", the clocks).
constexpr int32_t DeepestSearch = 32;

// A fuzzing build stops every search, analyses included, at a shallow
// iteration whatever the session asks, so that each input stays short.
#ifdef MORVANE_SEARCH_DEPTH_CAP
constexpr int32_t SearchDepthCap = MORVANE_SEARCH_DEPTH_CAP;
#else
constexpr int32_t SearchDepthCap = DeepestSearch;
#endif

// What bounds one search. A driver builds it from its clock settings and
// hands it to the search, which keeps it as its own while it runs.
struct SearchLimits {
    int32_t timeLimit = 0;   // milliseconds; 0 or less: none
    int32_t maxDepth = 2;    // the deepest iteration
    bool analyzing = false;  // an analysis: no single-move stop, no end at a mate
    bool pondering = false;  // on the opponent's time: the clock starts at the hit

    // Depths from 1 to DeepestSearch are taken; any other leaves the depth.
    void limitDepth(int64_t depth) {
        if (depth >= 1 && depth <= DeepestSearch) maxDepth = static_cast<int32_t>(depth);
    }
};

}  // namespace morvane

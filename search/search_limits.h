// The search's depth bounds, and the limits one search is handed: shared by
// the search, the driver's clock commands and the tools.
#pragma once

#include <cstdint>

#include "search/root_moves.h"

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

// What one search is asked for. A driver builds it from its clock settings
// and options and hands it to the search, which keeps it as its own while
// it runs.
struct SearchLimits {
    int32_t timeLimit = 0;   // milliseconds; 0 or less: none
    int32_t maxDepth = 2;    // the deepest iteration
    bool analyzing = false;  // an analysis: no single-move stop, no end at a mate
    bool pondering = false;  // on the opponent's time: the clock starts at the hit
    // The main thread's nodes after which the search stops (once it has a
    // move to play); 0: none.
    int64_t nodeLimit = 0;
    int32_t lines = 1;       // best lines searched (MultiPV), 1 to MaxLines
    int32_t linesShown = 1;  // of those, the ones printed: 1, or all of them
    RootMoveRequest rootMoves = {};
    bool helpers = true;  // false: the helper threads sit this search out

    // Depths from 1 to DeepestSearch are taken; any other leaves the depth.
    void limitDepth(int64_t depth) {
        if (depth >= 1 && depth <= DeepestSearch) maxDepth = static_cast<int32_t>(depth);
    }
};

}  // namespace morvane

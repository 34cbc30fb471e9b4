// The search's depth bounds, shared by the search, the driver's clock
// commands and the tools.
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

}  // namespace morvane

// The search's depth bounds, shared by the search, the driver's clock
// commands and the tools.
#pragma once

#include <cstdint>

namespace morvane {

// The deepest ply a search reaches; a node there returns at once.
constexpr int MaxPly = 50;
// The deepest iteration a search may be asked for ("sd", "st", the clocks).
constexpr int32_t DeepestSearch = 32;

}  // namespace morvane

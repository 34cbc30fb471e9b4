// Elapsed milliseconds from a steady clock: never runs backwards.
#pragma once

#include <cstdint>

namespace morvane {

int64_t clockMilliseconds();

}  // namespace morvane

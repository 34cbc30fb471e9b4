#include "eval/placement_tables.h"

namespace morvane {

// Filled in with the evaluation's data.
const int16_t PlacementTables[2][8][64] = {};

}  // namespace morvane

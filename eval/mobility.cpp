/*
 * Instantiates one shared mobility count twice, the true variant inside a function built for the
 * popcount target.
 */
#include "eval/inline_terms.h"

namespace morvane {

int16_t mobility(const Board& board, int colour, MobilityTally& tally) {
    return countMobility<false>(board, colour, tally);
}

MORVANE_TARGET_POPCNT int16_t mobilityFast(const Board& board, int colour, MobilityTally& tally) {
    return countMobility<true>(board, colour, tally);
}

}  // namespace morvane

// The choice among the book's moves: at random by weight, with a variety
// setting that leans the choice towards the heaviest move, and the small
// generator whose numbers drive it.
#pragma once

#include <cstdint>

namespace morvane {

// Variety 100 chooses in proportion to the weights, as the format intends;
// 0 always takes the heaviest move (the first of equals); in between each
// weight counts raised to the power 100 / variety. Moves of weight 0 are
// never chosen. `random` is a uniform 64-bit number. Returns the index, or
// -1 when no move has a weight.
constexpr int MaxBookVariety = 100;
int chooseByWeight(const uint32_t* weights, int count, int variety, uint64_t random);

// A 64-bit generator with a seed: the same seed gives the same games.
class BookRandom {
  public:
    explicit BookRandom(uint64_t seed) : state(seed) {}
    uint64_t next();

  private:
    uint64_t state;
};

// A seed that differs from run to run, so that games vary: the clocks' readings.
uint64_t seedFromClock();

}  // namespace morvane

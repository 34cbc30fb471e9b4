// A game's search at the level the options ask for: a weaker level caps
// the depth, searches the lines it chooses from on one thread (showing them
// only when the user asked for several lines), and chooses the move from
// the lines found. At full strength it changes nothing.
#pragma once

#include "driver/engine_options.h"
#include "search/player.h"
#include "search/strength.h"

namespace morvane {

class LevelledSearch {
  public:
    LevelledSearch(Strength& strength, const EngineOptions& options);

    // The request at this level.
    SearchLimits limit(SearchLimits limits) const;
    // The move to play instead of the search's best.
    Move choose(const SearchResult& result);

  private:
    Strength& strength;
    int level;
};

}  // namespace morvane

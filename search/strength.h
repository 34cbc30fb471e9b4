// Playing below full strength, for people: the Skill Level (0 to 20) or an
// Elo it stands for. A weaker level searches shallower and several lines,
// then picks among the best of them with a random error that grows as the
// level falls, so it plays like a weaker player, not a broken one. At full
// strength nothing changes, unless Variety asks for a choice among moves of
// the same score.
#pragma once

#include <cstdint>
#include <random>

#include "board/types.h"
#include "search/root_moves.h"

namespace morvane {

constexpr int FullStrength = 20;

// The Elo each level scored, measured as a ladder (see the README); a
// limited Elo between two levels plays one or the other.
struct EloLadder {
    static constexpr int Levels = FullStrength + 1;
    static const int elo[Levels];
    static int lowest() { return elo[0]; }
    static int highest() { return elo[Levels - 1]; }
};

class Strength {
  public:
    Strength();

    int level = FullStrength;  // "Skill Level"
    bool limited = false;      // "UCI_LimitStrength"
    int elo = 0;               // "UCI_Elo"; 0: the ladder's top
    bool variety = false;      // "Variety": random among equal moves at full strength

    // The level the next search plays at: the Skill Level, or with a limited
    // strength the ladder's level for the Elo (one of the two around it,
    // drawn in proportion).
    int levelForSearch();
    // Whether a search at this level differs from the full-strength one.
    bool changesSearch(int searchLevel) const { return searchLevel < FullStrength || variety; }
    int depthCap(int searchLevel) const;
    int lines(int searchLevel) const;
    // The move to play from the lines of the search's last iteration.
    Move choose(int searchLevel, const RootLines& found, const Move& best);

  private:
    std::mt19937 random;
};

}  // namespace morvane

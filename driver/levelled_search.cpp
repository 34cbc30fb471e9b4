/*
 * The constructor copies the options into the caller's Strength and fixes one level, which limit
 * and choose then follow until the destructor undoes the player's changes.
 */
#include "driver/levelled_search.h"

#include <algorithm>

namespace morvane {

LevelledSearch::LevelledSearch(Strength& settings, const EngineOptions& options, Player& engine)
    : strength(settings), player(engine), lines(engine.rootChoice.lines) {
    strength.level = int(options.number(OptionId::SkillLevel));
    strength.limited = options.number(OptionId::LimitStrength) != 0;
    strength.elo = int(options.number(OptionId::Elo));
    strength.variety = options.number(OptionId::Variety) != 0;
    level = strength.levelForSearch();
    if (!strength.changesSearch(level)) return;
    // More threads would play above the level's strength.
    player.singleThread = true;
    // A larger count already set stays: 4 lines with 3 needed remain 4.
    player.rootChoice.lines = std::max(player.rootChoice.lines, int32_t(strength.lines(level)));
}

LevelledSearch::~LevelledSearch() {
    player.rootChoice.lines = lines;
    player.singleThread = false;
}

SearchLimits LevelledSearch::limit(SearchLimits limits) const {
    if (!strength.changesSearch(level)) return limits;
    // A cap of 6 cuts a depth of 20 to 6 and leaves 4 alone; zero means no cap.
    if (const int cap = strength.depthCap(level); cap > 0)
        limits.maxDepth = std::min(limits.maxDepth, int32_t(cap));
    return limits;
}

Move LevelledSearch::choose(const Move& best) {
    // An empty best leaves nothing to replace.
    if (!strength.changesSearch(level) || best.isEmpty()) return best;
    return strength.choose(level, player.rootChoice, best);
}

}  // namespace morvane

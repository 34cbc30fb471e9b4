#include "driver/levelled_search.h"

#include <algorithm>

namespace morvane {

LevelledSearch::LevelledSearch(Strength& settings, const EngineOptions& options) : strength(settings) {
    strength.level = int(options.number(OptionId::SkillLevel));
    strength.limited = options.number(OptionId::LimitStrength) != 0;
    strength.elo = int(options.number(OptionId::Elo));
    strength.variety = options.number(OptionId::Variety) != 0;
    level = strength.levelForSearch();
}

SearchLimits LevelledSearch::limit(SearchLimits limits) const {
    if (!strength.changesSearch(level)) return limits;
    if (const int cap = strength.depthCap(level); cap > 0)
        limits.maxDepth = std::min(limits.maxDepth, int32_t(cap));
    // More threads would play above the level's strength.
    limits.helpers = false;
    // The lines it chooses from are the level's business: shown only to a
    // user who asked for several.
    limits.lines = std::max(limits.lines, int32_t(strength.lines(level)));
    limits.linesShown = limits.linesShown > 1 ? limits.lines : 1;
    return limits;
}

Move LevelledSearch::choose(const SearchResult& result) {
    if (!strength.changesSearch(level) || result.bestMove.isEmpty()) return result.bestMove;
    return strength.choose(level, result.lines, result.bestMove);
}

}  // namespace morvane

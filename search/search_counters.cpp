/*
 * Defines the shared counter storage and labels each rule by using its enum value as a table
 * index.
 */
#include "search/search_counters.h"

#include <iterator>

namespace morvane {

SearchCounters searchCounters;

const char* searchRuleName(SearchRule rule) {
    static constexpr const char* Names[] = {
        "null-move success",
        "razoring",
        "internal deepening",
        "late-move reduction",
        "reduction re-search",
        "threat return",
        "threat mark",
        "hash threat return",
        "refuted move stored",
        "refuted move tried",
        "check extension",
        "pawn-push extension",
        "recapture extension",
        "single-reply extension",
        "double-check extension",
    };
    // Catches a missing or surplus label, but not two in the wrong order: they must follow
    // SearchRule's order.
    static_assert(std::size(Names) == size_t(SearchRule::Count));
    return Names[int(rule)];
}

}  // namespace morvane

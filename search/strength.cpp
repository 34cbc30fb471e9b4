#include "search/strength.h"

#include <algorithm>
#include <chrono>

#include "search/hash_table.h"

namespace morvane {

// The Elo of each level, on a scale where fairymax stands at 2000: levels
// 0, 4, 8, 12, 16 and 20 measured against each other and fairymax at 5 s +
// 0.05 s (the README's Levels). A level between sits in its neighbours' gap
// where its depth cap sits between theirs, a level's smaller error counting
// a tenth of a ply: levels 4 to 6 all search 2 plies and play alike.
const int EloLadder::elo[EloLadder::Levels] = {
    1370, 1385, 1400, 1565, 1580, 1601, 1621, 1849, 1870, 1878, 1970,
    1978, 2070, 2074, 2123, 2171, 2220, 2315, 2410, 2505, 2600,
};

namespace {

// Plies a level searches at most: a beginner looks a move or two ahead. A
// ply is worth most at the shallow end, so the caps rise slowly there and
// faster above, for steps of about even size on the ladder.
constexpr int DepthCaps[FullStrength] = {1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6, 7, 8, 10, 12, 14};
// The best lines a weaker level chooses among.
constexpr int WeakLines = 4;
constexpr int VarietyLines = 3;
// The largest error, in centipawns, a level adds to a line's score: 13 per
// level below full strength, over two and a half pawns at level 0.
constexpr int ErrorPerLevel = 13;
// Moves this close to the best count as equal for Variety.
constexpr int VarietyWindow = 10;

}  // namespace

Strength::Strength() : random(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count())) {}

int Strength::levelForSearch() {
    if (!limited) return std::clamp(level, 0, FullStrength);
    const int target =
        elo <= 0 ? EloLadder::highest() : std::clamp(elo, EloLadder::lowest(), EloLadder::highest());
    int below = 0;
    while (below + 1 < EloLadder::Levels && EloLadder::elo[below + 1] <= target) ++below;
    if (below == FullStrength) return FullStrength;
    const int low = EloLadder::elo[below], high = EloLadder::elo[below + 1];
    std::uniform_int_distribution<int> draw(low, high - 1);
    return draw(random) < target ? below + 1 : below;
}

int Strength::depthCap(int searchLevel) const {
    return searchLevel >= FullStrength ? 0 : DepthCaps[std::max(searchLevel, 0)];
}

int Strength::lines(int searchLevel) const {
    if (searchLevel < FullStrength) return WeakLines;
    return variety ? VarietyLines : 1;
}

Move Strength::choose(int searchLevel, const RootLines& found, const Move& best) {
    if (found.count < 2) return best;
    const int top = found.scores[0];
    if (searchLevel >= FullStrength) {
        if (!variety) return best;
        int equal = 1;
        while (equal < found.count && top - found.scores[equal] <= VarietyWindow) ++equal;
        std::uniform_int_distribution<int> pick(0, equal - 1);
        return found.firstMoves[pick(random)];
    }
    // Each line's score with an error of up to the level's size; mates are
    // never misjudged into or out of.
    const int error = (FullStrength - searchLevel) * ErrorPerLevel;
    std::uniform_int_distribution<int> noise(-error, error);
    int chosen = 0, chosenScore = 0;
    for (int i = 0; i < found.count; ++i) {
        const int score = found.scores[i];
        const int judged = isMateScore(score) ? score : score + noise(random);
        if (i == 0 || judged > chosenScore) {
            chosen = i;
            chosenScore = judged;
        }
    }
    return found.firstMoves[chosen];
}

}  // namespace morvane

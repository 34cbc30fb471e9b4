#include "search/strength.h"

#include <algorithm>
#include <chrono>

#include "search/hash_table.h"

namespace morvane {

// Relative Elo of each level, full strength at the top; from the ladder
// of self-play matches in docs/PERFORMANCE.md.
const int EloLadder::elo[EloLadder::Levels] = {
    800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800,
    1900, 2000, 2075, 2150, 2225, 2300, 2350, 2400, 2450, 2500,
};

namespace {

// Plies a level searches at most: a beginner looks a move or two ahead.
constexpr int DepthCaps[FullStrength] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 9, 10, 11, 12, 14};
// The best lines a weaker level chooses among.
constexpr int WeakLines = 4;
constexpr int VarietyLines = 3;
// The largest error, in centipawns, a level adds to a line's score: 13 per
// level below full strength, over two and a half pawns at level 0.
constexpr int ErrorPerLevel = 13;
// Moves this close to the best count as equal for Variety.
constexpr int VarietyWindow = 10;

}  // namespace

Strength::Strength()
    : random(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count())) {}

int Strength::levelForSearch() {
    if (!limited) return std::clamp(level, 0, FullStrength);
    const int target = elo <= 0 ? EloLadder::highest() : std::clamp(elo, EloLadder::lowest(), EloLadder::highest());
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

Move Strength::choose(int searchLevel, const RootChoice& found, const Move& best) {
    if (found.lineCount < 2) return best;
    const int top = found.lineScores[0];
    if (searchLevel >= FullStrength) {
        if (!variety) return best;
        int equal = 1;
        while (equal < found.lineCount && top - found.lineScores[equal] <= VarietyWindow) ++equal;
        std::uniform_int_distribution<int> pick(0, equal - 1);
        return found.lineFirstMoves[pick(random)];
    }
    // Each line's score with an error of up to the level's size; mates are
    // never misjudged into or out of.
    const int error = (FullStrength - searchLevel) * ErrorPerLevel;
    std::uniform_int_distribution<int> noise(-error, error);
    int chosen = 0, chosenScore = 0;
    for (int i = 0; i < found.lineCount; ++i) {
        const int score = found.lineScores[i];
        const int judged = isMateScore(score) ? score : score + noise(random);
        if (i == 0 || judged > chosenScore) {
            chosen = i;
            chosenScore = judged;
        }
    }
    return found.lineFirstMoves[chosen];
}

}  // namespace morvane

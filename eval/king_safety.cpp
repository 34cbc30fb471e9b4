#include "eval/inline_terms.h"

namespace morvane {

namespace {

// The two ranks in front of the king's home rank (own pawns) and the two
// beyond them (enemy pawns), as mask and shift within one file byte.
struct ShelterRanks {
    uint8_t shieldMask, shieldShift, stormMask, stormShift;
};
constexpr ShelterRanks Shelter[2] = {
    {0x60, 5, 0x30, 4},  // Black king: ranks 6-7, storm on ranks 5-6
    {0x06, 1, 0x0C, 2},  // White king: ranks 2-3, storm on ranks 3-4
};

}  // namespace

int16_t kingShelter(const Board& board, int colour, bool kingSide) {
    const int near = kingSide ? 5 : 2;
    const int middle = kingSide ? 6 : 1;
    const int far = kingSide ? 7 : 0;
    const ShelterRanks& ranks = Shelter[colour];
    const uint64_t ownPawns = board.sides[colour].pawnsByFile;
    const uint64_t enemyPawns = board.sides[opposite(colour)].pawnsByFile;
    auto shield = [&](int file) {
        return ShieldValue[colour][(fileByte(ownPawns, file) & ranks.shieldMask) >> ranks.shieldShift];
    };
    auto storm = [&](int file) {
        return StormValue[colour][(fileByte(enemyPawns, file) & ranks.stormMask) >> ranks.stormShift];
    };
    return int16_t(
        -(2 * shield(middle) + 2 * shield(far) + shield(near) + storm(near) + storm(middle) + storm(far)));
}

int16_t kingSafetyWithShelter(const Board& board, int colour, const MobilityTally& opponentTally,
                              const int16_t shelter[2]) {
    auto tropism = [&opponentTally] { return tallyTropism(opponentTally); };
    return kingSafetyFrom(board, colour, tropism, shelter);
}

int16_t kingSafety(const Board& board, int colour, const MobilityTally& opponentTally) {
    const int16_t shelter[2] = {kingShelter(board, colour, false), kingShelter(board, colour, true)};
    return kingSafetyWithShelter(board, colour, opponentTally, shelter);
}

}  // namespace morvane

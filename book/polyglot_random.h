// The 781 random numbers from which the opening book format builds its
// position keys: 768 for a piece kind on a square, 4 for the castling
// rights, 8 for an en-passant file and 1 for White to move.
#pragma once

#include <cstdint>

namespace morvane {

constexpr int PolyglotRandomCount = 781;
constexpr int PolyglotCastleOffset = 768;
constexpr int PolyglotEnPassantOffset = 772;
constexpr int PolyglotTurnOffset = 780;

extern const uint64_t PolyglotRandom[PolyglotRandomCount];

}  // namespace morvane

// The static score of a position in centipawns. evaluate answers for the side
// to move; the other entry points answer for White.
#pragma once

#include <cstdint>
#include <memory>

#include "board/board.h"

namespace morvane {

// Mobility and tropism sums of one colour: filled by mobility, read by the
// enemy's king safety. Index by piece kind, type - Knight.
struct MobilityTally {
    int32_t mobility[4] = {0, 0, 0, 0};
    int32_t tropism[4] = {0, 0, 0, 0};
};

class PawnTable;

// pawns: the table of the search thread that asks.
int16_t evaluate(const Board& board, PawnTable& pawns);
// For a look outside any search, with a table of its own (not for threads).
int16_t evaluate(const Board& board);

// Both colours can mate, or neither can.
int16_t evaluateMain(const Board& board, PawnTable& pawns);
// Exactly one colour has mating material.
int16_t evaluateImbalance(const Board& board);

int16_t mobility(const Board& board, int colour, MobilityTally& tally);
int16_t kingSafety(const Board& board, int colour, const MobilityTally& opponentTally);
int16_t lateKingActivity(const Board& board, int colour);
int16_t pawnStructure(const Board& board, int colour);
// The same two terms built for the bit-count instruction: call them only when
// hasBitCountInstruction() says it is there.
int16_t mobilityFast(const Board& board, int colour, MobilityTally& tally);
int16_t pawnStructureFast(const Board& board, int colour);
// The shield and storm part of kingSafety around a king on the king side
// (files f to h) or the queen side (a to c): pawns alone decide it.
int16_t kingShelter(const Board& board, int colour, bool kingSide);
// kingSafety with that part given, by king side ([1] for the king side).
int16_t kingSafetyWithShelter(const Board& board, int colour, const MobilityTally& opponentTally,
                              const int16_t shelter[2]);

// The terms that pawns alone decide, kept for recent pawn structures in a
// small table of a fixed size: each search thread has one.
struct PawnTerms {
    int16_t balance;        // White's pawn structure minus Black's
    int16_t shelter[2][2];  // kingShelter by colour and king side
};

class PawnTable {
  public:
    PawnTable();
    ~PawnTable();
    PawnTable(const PawnTable&) = delete;
    PawnTable& operator=(const PawnTable&) = delete;

    // The reference holds until the next look-up; Fast as above.
    const PawnTerms& terms(const Board& board);
    const PawnTerms& termsFast(const Board& board);
    // Starts loading the item of a pawn key about to be looked up.
    void prefetch(uint64_t pawnKey) const;

    struct Item;

  private:
    template <bool Hardware>
    const PawnTerms& lookUp(const Board& board);

    std::unique_ptr<Item[]> items;
    PawnTerms scratch{};  // the terms of pawns kept out of the table
};

// The bishops behind pushed fianchetto pawns, White's share less Black's.
int16_t fianchettoTerm(const Board& board);

// Rook-file term of one colour's rooks against the enemy king, rooks taken
// in ascending square order (a1 first).
int16_t rookFiles(const Board& board, int colour);

}  // namespace morvane

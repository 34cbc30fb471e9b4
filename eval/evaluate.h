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
struct EvalTables;

// tables: those of the search thread that asks.
int16_t evaluate(const Board& board, EvalTables& tables);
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

// The main scores of recent positions by hash key, for the transpositions
// the search meets: a small table of a fixed size, one per search thread.
// Only positions whose score depends on the position alone are kept (see
// piecesInOwnSlots), so an item answers exactly what evaluateMain would.
class ScoreTable {
  public:
    ScoreTable();
    ~ScoreTable();
    ScoreTable(const ScoreTable&) = delete;
    ScoreTable& operator=(const ScoreTable&) = delete;

    // evaluateMain of a position in play (as evaluate asks: after a draw by
    // rule the key has passed the turn and the side to move has not), from
    // the table when it holds the key.
    int16_t evaluateMain(const Board& board, PawnTable& pawns);
    // Starts loading the item of a hash key about to be evaluated.
    void prefetch(uint64_t hashKey) const;

    // For the span of one search, whose positions the root reaches by moves.
    // A move never takes a piece to another slot, and a promoted piece stays
    // in its pawn's slot: from a root whose pieces stand in their own slots,
    // a position does so while its pawn slots hold pawns alone, which is
    // cheaper to ask.
    class SearchScope {
      public:
        SearchScope(ScoreTable& table, const Board& root);
        ~SearchScope() { owner.rootInOwnSlots = false; }
        SearchScope(const SearchScope&) = delete;
        SearchScope& operator=(const SearchScope&) = delete;

      private:
        ScoreTable& owner;
    };

  private:
    std::unique_ptr<uint64_t[]> items;
    bool rootInOwnSlots = false;
};

// What one search thread keeps between evaluations.
struct EvalTables {
    PawnTable pawns;
    ScoreTable scores;
};

// Every piece stands in a slot of its own type (pawns 0-7, knights 8-9,
// bishops 10-11, rooks 12-13, the queen 14), as in any game without a
// promoted piece on the board. The main evaluation counts pieces by slot,
// so only then is its score a matter of the position alone.
bool piecesInOwnSlots(const Board& board);

// The bishops behind pushed fianchetto pawns, White's share less Black's.
int16_t fianchettoTerm(const Board& board);

// Rook-file term of one colour's rooks against the enemy king, rooks taken
// in ascending square order (a1 first).
int16_t rookFiles(const Board& board, int colour);

}  // namespace morvane

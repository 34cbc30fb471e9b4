#include <cstdio>
#include <cstdlib>

#include "board/prefetch.h"
#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace morvane {

namespace {

// The lowest bit of each file's byte in a file-major bitboard.
constexpr uint64_t FileByteLowBits = 0x0101010101010101ULL;

}  // namespace

template <bool Hardware>
MORVANE_EVAL_INLINE int16_t scorePawnStructure(const Board& board, int colour) {
    const int enemy = opposite(colour);
    const PawnMasks& masks = *board.pawnMasks;
    const uint64_t ownPawns = board.sides[colour].pawnsByFile;
    const uint64_t enemyPawns = board.sides[enemy].pawnsByFile;
    int score = 0;
    for (int slot = 0; slot < 8; ++slot) {
        const PieceEntry& pawn = board.pieces[colour][slot];
        if (pawn.type != Pawn) continue;
        const int s = pawn.square;
        const int rank = rankOf(s);
        if (!(masks.passedSpan[colour][s] & enemyPawns) && !(masks.frontSpan[colour][s] & ownPawns)) {
            score += PassedValue[colour][rank];
            if (masks.supportSquares[colour][s] & ownPawns) score += SupportedPassedValue[colour][rank];
        }
        if (!(masks.adjacentFiles[fileOf(s)] & ownPawns))
            score += IsolatedPawnValue;
        else if (!(masks.neighbourSquares[s] & ownPawns))
            score += NoNeighbourValue;
    }
    // Every pawn beyond the first on its file counts once: the pawns minus the
    // files holding any, without walking the eight files.
    uint64_t files = ownPawns | (ownPawns >> 4);
    files |= files >> 2;
    files |= files >> 1;
    score += DoubledPawnValue * (popCount<Hardware>(ownPawns) - popCount<Hardware>(files & FileByteLowBits));
    return int16_t(score);
}

namespace {

// Pawn structures repeat far more often than positions, so the terms they
// decide are kept by the pawns that make them. The two pawn sets are the whole
// key: an item never answers for other pawns. Items start with no pawns and
// no terms filled, so the first look-up of each fills it.
constexpr int PawnItemCount = 1 << 14;

template <bool Hardware>
PawnTerms termsFromScratch(const Board& board) {
    PawnTerms terms;
    terms.balance =
        int16_t(scorePawnStructure<Hardware>(board, White) - scorePawnStructure<Hardware>(board, Black));
    for (int colour : {Black, White})
        for (int kingSide = 0; kingSide < 2; ++kingSide)
            terms.shelter[colour][kingSide] = kingShelter(board, colour, kingSide == 1);
    return terms;
}

#ifdef MORVANE_CHECK_BOARD
bool sameTerms(const PawnTerms& a, const PawnTerms& b) {
    return a.balance == b.balance && a.shelter[0][0] == b.shelter[0][0] &&
           a.shelter[0][1] == b.shelter[0][1] && a.shelter[1][0] == b.shelter[1][0] &&
           a.shelter[1][1] == b.shelter[1][1];
}
#endif

}  // namespace

struct PawnTable::Item {
    uint64_t pawns[2];
    bool filled;
    PawnTerms terms;
};

PawnTable::PawnTable() : items(std::make_unique<Item[]>(PawnItemCount)) {}
PawnTable::~PawnTable() = default;

template <bool Hardware>
MORVANE_EVAL_INLINE const PawnTerms& PawnTable::lookUp(const Board& board) {
    const uint64_t white = board.sides[White].byType[Pawn];
    const uint64_t black = board.sides[Black].byType[Pawn];
    // The structure term walks the pawn slots, so pawns set up elsewhere are
    // scored afresh and kept out of the table.
    if (board.strayPawnSlots) {
        scratch = termsFromScratch<Hardware>(board);
        return scratch;
    }
    Item& item = items[board.pawnKey & (PawnItemCount - 1)];
    if (!item.filled || item.pawns[White] != white || item.pawns[Black] != black) {
        item.pawns[White] = white;
        item.pawns[Black] = black;
        item.filled = true;
        item.terms = termsFromScratch<Hardware>(board);
    }
#ifdef MORVANE_CHECK_BOARD
    if (!sameTerms(item.terms, termsFromScratch<Hardware>(board))) {
        std::fprintf(stderr, "pawn item disagrees with the pawns\n");
        std::abort();
    }
#endif
    return item.terms;
}

void PawnTable::prefetch(uint64_t pawnKey) const { prefetchLine(&items[pawnKey & (PawnItemCount - 1)]); }

int16_t pawnStructure(const Board& board, int colour) { return scorePawnStructure<false>(board, colour); }

const PawnTerms& PawnTable::terms(const Board& board) { return lookUp<false>(board); }

MORVANE_TARGET_POPCNT const PawnTerms& PawnTable::termsFast(const Board& board) {
    return lookUp<true>(board);
}

MORVANE_TARGET_POPCNT int16_t pawnStructureFast(const Board& board, int colour) {
    return scorePawnStructure<true>(board, colour);
}

}  // namespace morvane

#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace morvane {

namespace {

constexpr int BaseBonus = 20;
constexpr int WeakMinorValue = 10;
constexpr int BlockingMinorValue = 160;
// Knight plus bishop: a smaller edge of pieces alone cannot force mate.
constexpr int WinningEdge = PieceValue[Knight] + PieceValue[Bishop];
constexpr int NoWinScore = 10;
constexpr int FarPawnScore = 60;
constexpr int RunningPawnScore = 100;
constexpr int RookAgainstMinorsScore = 15;

int shade(int square) { return (fileOf(square) + rankOf(square)) & 1; }  // 1 light

bool isRookFile(int square) { return fileOf(square) == 0 || fileOf(square) == 7; }

// The weak side holds a bishop that runs on the shade of this square.
bool hasBishopOnShade(const SideInfo& side, int square) {
    return side.typeCounts[2 * Bishop + shade(square)] > 0;
}

// Drawn king-and-pawn against king, by the squares of the three pieces.
bool isDrawnPawnEnding(int strong, int sideToMove, int pawn, int strongKing, int weakKing,
                       const Board& board) {
    const int rel = relativeRank(strong, pawn);
    const int togo = 7 - rel;
    const int promo = makeSquare(fileOf(pawn), strong == White ? 7 : 0);
    const int stop = pawn + (strong == White ? 8 : -8);
    const int dSP = distance(board, strongKing, promo);
    const int dWP = distance(board, weakKing, promo);
    const int dSStop = distance(board, strongKing, stop);
    const int dWStop = distance(board, weakKing, stop);
    const bool inSquare = (dWP <= togo && rel > 1) || (dWP < togo && rel == 1);
    if (isRookFile(pawn)) return dWStop + dWP <= dSP + dSStop || (inSquare && dSStop >= dWStop);
    if (!inSquare) return false;
    const int strongKingRel = relativeRank(strong, strongKing);
    const bool weakToMove = sideToMove != strong;
    return ((dSStop > dWStop || (dSStop == dWStop && weakToMove)) && strongKingRel <= rel) ||
           (dSStop > dWStop + 1 && strongKingRel > rel);
}

}  // namespace

int16_t evaluateImbalance(const Board& board) {
    const int strong = board.hasMatingMaterial[White] ? White : Black;
    const int weak = opposite(strong);
    const SideInfo& s = board.sides[strong];
    const SideInfo& w = board.sides[weak];
    const int strongKing = board.kingSquare(strong);
    const int weakKing = board.kingSquare(weak);
    const bool noHeavy = rookCount(s) == 0 && queenCount(s) == 0;
    bool pawnTerms = true;
    int d;

    // 1. Base: with pawns and no heavy piece, weak minors count for little,
    // unless too few of them to give themselves up for the pawns.
    if (noHeavy && pawnCount(s) >= 1) {
        int minorValue = WeakMinorValue;
        if (minorCount(w) > 0 && minorCount(s) > 0 && minorCount(w) < pawnCount(s)) {
            minorValue = BlockingMinorValue;
            pawnTerms = false;
        }
        d = s.material - minorCount(w) * minorValue;
    } else {
        d = s.material - w.material;
    }
    d += BaseBonus;

    // 2. Bishop and knight against a bare king: into a corner of the bishop's shade.
    if (w.material == 0 && knightCount(s) == 1 && bishopCount(s) == 1 && noHeavy && pawnCount(s) == 0) {
        d -= distance(board, strongKing, weakKing);
        const bool lightBishop = s.typeCounts[2 * Bishop + 1] > 0;
        const int q = lightBishop ? weakKing ^ 56 : weakKing;
        const int knight = lowestSquare(s.byType[Knight]);
        d += BishopKnightCorner[q] - (distance(board, knight, weakKing) >> 1) + BaseBonus;
    } else {
        // 3. Material that cannot win.
        if (noHeavy && pawnCount(s) == 0 && s.material - w.material < WinningEdge) {
            d = NoWinScore;
        } else if (noHeavy && pawnCount(s) == 1 && minorCount(w) > 0 && minorCount(s) <= minorCount(w)) {
            const int pawn = lowestSquare(s.byType[Pawn]);
            const int rel = relativeRank(strong, pawn);
            const int promo = makeSquare(fileOf(pawn), strong == White ? 7 : 0);
            if (rel < 6) {
                d = (hasBishopOnShade(w, promo) || rel < 5) ? NoWinScore + 2 * rel : FarPawnScore + 2 * rel;
            } else {
                d = (board.sideToMove == strong ? RunningPawnScore : FarPawnScore) + 2 * rel;
            }
            pawnTerms = false;
        } else if (rookCount(s) == 1 && queenCount(s) == 0 && bishopCount(s) == 0 && knightCount(s) == 0 &&
                   pawnCount(s) == 0 && minorCount(w) > 0) {
            d = minorCount(w) == 1 ? s.material - w.material : RookAgainstMinorsScore;
        }

        // 4. Endgame phase.
        if (pawnCount(s) != 1) {
            // Mating drive: the weak king to the edge, the kings together.
            const int q = weak == White ? weakKing ^ 56 : weakKing;
            d -= CentreTable[q] + 2 * distance(board, strongKing, weakKing);
        } else {
            // Pawn race.
            const int pawn = lowestSquare(s.byType[Pawn]);
            const int rel = relativeRank(strong, pawn);
            const int togo = 7 - rel;
            const int promo = makeSquare(fileOf(pawn), strong == White ? 7 : 0);
            const int dSP = distance(board, strongKing, promo);
            const int dWP = distance(board, weakKing, promo);
            const int race = distance(board, weakKing, pawn) - distance(board, strongKing, pawn) - 7;
            const bool oneShadeBishops =
                bishopCount(s) > 0 && (s.typeCounts[2 * Bishop] == 0 || s.typeCounts[2 * Bishop + 1] == 0);
            if (s.material == PieceValue[Pawn] && w.material == 0) {
                if (isDrawnPawnEnding(strong, board.sideToMove, pawn, strongKing, weakKing, board)) {
                    d = 2 * (rel + 15) + race;
                    pawnTerms = false;
                } else {
                    d += race;
                }
            } else if (noHeavy && knightCount(s) == 0 && oneShadeBishops && isRookFile(pawn) &&
                       !hasBishopOnShade(s, promo)) {
                // The bishop cannot drive the king from a corner of the other shade.
                if ((dWP < togo && dWP <= dSP) || (dWP < 2 && togo > 0)) {
                    d = 2 * (rel + 15);
                    pawnTerms = false;
                }
                d += race;
            } else {
                d += race;
            }
        }
    }

    // 5. Final step.
    if (strong == Black) d = -d;
    if (pawnTerms) {
        if (board.sides[Black].byType[Pawn]) d -= pawnStructure(board, Black);
        if (board.sides[White].byType[Pawn]) d += pawnStructure(board, White);
    }
    return int16_t(d);
}

}  // namespace morvane

/*
 * Takes a static score apart into named terms, computing each one again through the separate entry
 * points instead of reading it out of evaluate. Terms are summed for White in whiteView, while
 * sideToMove keeps what evaluate returned. A finished game gets no terms, an ending where one
 * colour alone can mate gets a single figure, and other positions get the full list. Mobility has
 * to run for both colours before king safety, which reads the tallies it fills.
 */
#include "eval/eval_terms.h"

#include "eval/eval_helpers.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace morvane {

namespace {

int nonPawnMaterial(const SideInfo& side) { return side.material - PieceValue[Pawn] * pawnCount(side); }

}  // namespace

EvalTerms explainEvaluation(const Board& board) {
    EvalTerms result;
    result.sideToMove = evaluate(board);
    // Appends one term and adds its net to whiteView. The longest path below adds nine terms and
    // MaxTerms is 10, so a second new term would need a larger array.
    auto add = [&result](const char* name, int white, int black, bool perColour = true) {
        EvalTerm& term = result.terms[result.count++];
        term.name = name;
        term.white = white;
        term.black = black;
        term.perColour = perColour;
        result.whiteView += white - black;
    };
    switch (board.state) {
        case Stalemate:
        case DrawRepetition:
        case DrawMaterial:
        case DrawFiftyMoves:
        case Checkmate:
            result.kind = EvalTerms::Finished;
            // A mated Black to move has -MateScore, which becomes +MateScore for White.
            result.whiteView = board.sideToMove == White ? result.sideToMove : -result.sideToMove;
            return result;
        default:
            break;
    }
    // Only a flag: whiteView stays the full sum, so it is then about twice the size of sideToMove.
    result.halved = board.repetitionPeak >= 2;
    if (board.hasMatingMaterial[Black] != board.hasMatingMaterial[White]) {
        result.kind = EvalTerms::Imbalance;
        add("Imbalance", evaluateImbalance(board), 0, false);
        return result;
    }
    const SideInfo& white = board.sides[White];
    const SideInfo& black = board.sides[Black];
    const bool whiteLate = board.lateGame[White] != 0;
    const bool blackLate = board.lateGame[Black] != 0;
    add("Material", white.material, black.material);
    add("Placement", white.placement[board.lateGame[White]], black.placement[board.lateGame[Black]]);
    MobilityTally whiteTally, blackTally;
    const int whiteMobility = mobility(board, White, whiteTally);
    const int blackMobility = mobility(board, Black, blackTally);
    add("Mobility", whiteMobility, blackMobility);
    // A king's safety counts as far as the enemy has pieces to attack it.
    add("King safety",
        whiteLate ? 0 : kingSafety(board, White, blackTally) * nonPawnMaterial(black) / FullNonPawnMaterial,
        blackLate ? 0 : kingSafety(board, Black, whiteTally) * nonPawnMaterial(white) / FullNonPawnMaterial);
    add("Late king", whiteLate ? lateKingActivity(board, White) : 0,
        blackLate ? lateKingActivity(board, Black) : 0);
    add("Pawns", pawnStructure(board, White), pawnStructure(board, Black));
    // Rooks on open files count against a king still in the middlegame.
    add("Rook files", blackLate ? 0 : rookFiles(board, White), whiteLate ? 0 : rookFiles(board, Black));
    add("Fianchetto", fianchettoTerm(board), 0, false);
    add("Tempo", board.sideToMove == White ? TempoValue : 0, board.sideToMove == Black ? TempoValue : 0);
    return result;
}

}  // namespace morvane

/*
 * Lists the captures and queen promotions of one position and hands them out best first. Building
 * the object fills and terminates the list: the enemy pieces are narrowed to bitboards of victims
 * before attackers are visited, so a position with nothing to take is left early. Scores are set
 * as moves are added, but the exchange test waits until nextMove reaches a move, so moves that are
 * not asked for cost none.
 */
#include "movegen/caps_generator.h"

#include <bit>

#include "movegen/exchange.h"
#include "movegen/move_fill.h"
#include "movegen/pawn_steps.h"

namespace morvane {

namespace {

constexpr uint64_t InnerRanks = ~BackRanks;

}  // namespace

// The terminator is written even when generate returns early: the moves start uninitialised, and
// nextMove stops only on reaching it.
CapsGenerator::CapsGenerator(Board& position, int minimumVictim, int)
    : board(position), minVictimType(minimumVictim) {
    generate();
    writeTerminator(moves, count);
}

// The victim is given by its slot in the enemy's piece list, or -1 for a promotion by a push. Once
// the list is full, further moves are silently dropped.
void CapsGenerator::addCapture(int from, int to, int captured, int promotion) {
    if (count >= MaxListedMoves) return;
    Move& move = moves[count++];
    fillMove(move, from, to, captured, promotion);
    if (captured >= 0) {
        const int victim = board.pieces[opposite(board.sideToMove)][captured].type;
        const bool recapture = board.historyCount > 1 && to == board.history[board.historyCount - 2].move.to;
        move.score = captureScore(victim, codeType(board.squares[from]), recapture);
    } else {
        // Only queen promotions are listed here: one score serves them all.
        move.score = promotion > 0 ? PromotionBand : 0;
    }
}

// Each target must hold an enemy piece, because the slot in its square code is taken as the
// victim's.
void CapsGenerator::addTargets(int from, uint64_t targets) {
    for (; targets; targets &= targets - 1) {
        int to = std::countr_zero(targets);
        addCapture(from, to, codeIndex(board.squares[to]), 0);
    }
}

void CapsGenerator::generate() {
    const int m = minVictimType;
    if (m > 5) return;
    const int side = board.sideToMove;
    const int enemy = opposite(side);
    const AttackTables& attacks = *board.attackTables;
    const uint64_t* enemyTypes = board.sides[enemy].byType;
    const uint64_t occupied = board.allOccupancy();

    // Victim sets: a pawn capturing on the last rank promotes, so it may take
    // whatever stands there.
    uint64_t pieceTargets = board.occupancy[enemy] & ~enemyTypes[King];
    if (m > Pawn) pieceTargets &= ~enemyTypes[Pawn];
    uint64_t pawnTargets = pieceTargets;
    // With m at Rook, knights and bishops leave pieceTargets and the loop stops before rooks.
    // Those on a back rank stay in pawnTargets, since a pawn taking them promotes.
    for (int type = Knight; type <= Rook; ++type) {
        if (m <= type) break;
        pieceTargets &= ~enemyTypes[type];
        pawnTargets &= ~(enemyTypes[type] & InnerRanks);
    }

    const uint64_t pawns = board.sides[side].byType[Pawn];
    for (uint64_t set = pawns & attacks.promotionApproach[side]; set; set &= set - 1) {
        int from = std::countr_zero(set);
        int to = from + PushStep[side];
        if (isEmptyCode(board.squares[to])) addCapture(from, to, -1, Queen);
    }

    const uint64_t pawnReach = pawnAttackSpan(pawns, side);
    int enPassantSquare = -1;
    // The victim is a pawn, so a higher bound rules en passant out. The capturing pawn lands one
    // step past it: for White, a pawn on d5 (35) gives d6 (43).
    if (board.enPassantIndex >= 0 && m <= Pawn)
        enPassantSquare = board.pieces[enemy][board.enPassantIndex].square + PushStep[side];
    const bool pawnsWorthVisiting =
        (pawnReach & pawnTargets) || (enPassantSquare >= 0 && (pawnReach & squareBit(enPassantSquare)));
    // Nothing worth taking: only the promotions above were listed.
    if (!pieceTargets && !pawnsWorthVisiting) return;

    // Most slots hold a pawn with nothing to take, or nothing: only the
    // pieces with something to take are visited, in slot order.
    const uint64_t pawnAims = pawnTargets | (enPassantSquare >= 0 ? squareBit(enPassantSquare) : 0);
    // Enemy pawn attacks traced from the aimed-at squares give the squares from which own pawns
    // attack them.
    const uint64_t visited = (pieceTargets ? ~pawns : 0) | (pawns & pawnAttackSpan(pawnAims, enemy));
    for (uint32_t slots = board.slotsOn(side, visited); slots; slots &= slots - 1) {
        const PieceEntry& piece = board.pieces[side][std::countr_zero(slots)];
        const int from = piece.square;
        switch (piece.type) {
            case Pawn: {
                for (uint64_t set = attacks.pawnAttacks[side][from] & pawnTargets; set; set &= set - 1) {
                    int to = std::countr_zero(set);
                    uint8_t code = board.squares[to];
                    bool promotes = isBackRank(to);
                    if (codeType(code) >= m || promotes)
                        addCapture(from, to, codeIndex(code), promotes ? Queen : 0);
                }
                // This pawn may be visited for another victim, so its reach is tested again. The
                // landing square is empty, so the victim's slot comes from enPassantIndex.
                if (enPassantSquare >= 0) {
                    int direction = board.directionIndex->at(pieceCode(Pawn, side), from, enPassantSquare);
                    if (direction == 0 || direction == 1)
                        addCapture(from, enPassantSquare, board.enPassantIndex, 0);
                }
                break;
            }
            case Knight:
                addTargets(from, attacks.knightAttacks[from] & pieceTargets);
                break;
            case King:
                addTargets(from, attacks.kingAttacks[from] & pieceTargets);
                break;
            case Bishop:
            case Rook:
            case Queen: {
                const uint64_t rays = piece.type == Bishop ? attacks.bishopRays[from]
                                      : piece.type == Rook ? attacks.rookRays[from]
                                                           : attacks.queenRays[from];
                // The rays ignore blockers, so a target counts only when no piece of either colour
                // stands between.
                for (uint64_t set = rays & pieceTargets; set; set &= set - 1) {
                    int to = std::countr_zero(set);
                    if ((board.lineTables->between[from][to] & occupied) == 0)
                        addCapture(from, to, codeIndex(board.squares[to]), 0);
                }
                break;
            }
            default:
                break;
        }
    }
}

// A losing capture is marked as picked so that the next selection passes over it and the loop
// moves on. The terminator is returned unmarked.
Move& CapsGenerator::nextMove() {
    for (;;) {
        Move& move = selectBestMove(moves, count);
        if (move.to < 0) return move;
        if (!(move.flags & MoveFlagExchangeTested)) {
            int value = 0;
            if (!isSafeExchange(board, move, value)) {
                move.flags |= MoveFlagExchangeTested | MoveFlagPicked;
                continue;
            }
        }
        move.flags |= MoveFlagPicked;
        return move;
    }
}

}  // namespace morvane

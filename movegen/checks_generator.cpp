#include "movegen/checks_generator.h"

#include <bit>

#include "movegen/caps_generator.h"
#include "movegen/move_fill.h"
#include "movegen/move_history.h"
#include "movegen/pawn_steps.h"

namespace morvane {

namespace {

int rayListIndex(int type) { return type - Bishop; }

}  // namespace

ChecksGenerator::ChecksGenerator(const CapsGenerator* listedCaptures, Board& position, int,
                                 const MoveHistory& counts, int minimumVictim)
    : board(position), history(counts), capsList(listedCaptures), minVictimType(minimumVictim) {
    generate();
    writeTerminator(moves, count);
}

Move& ChecksGenerator::nextMove() {
    Move& move = selectBestMove(moves, count);
    if (move.to >= 0) move.flags |= MoveFlagPicked;
    return move;
}

void ChecksGenerator::addCheck(int from, int to, int captured, int promotion, bool discovered) {
    if (count >= MaxListedMoves) return;
    Move& move = moves[count];
    fillMove(move, from, to, captured, promotion);
    if (discovered) move.flags |= MoveFlagDiscovered;
    if (captured >= 0) {
        if (capsList) {
            for (int i = 0; i < capsList->count; ++i)
                if (capsList->moves[i].sameAs(move)) return;
        }
        // No recapture bonus: a checking capture is ordered by its material.
        move.score = captureScore(board.pieces[opposite(board.sideToMove)][captured].type,
                                  codeType(board.squares[from]), false);
    } else if (promotion > 0) {
        move.score = PromotionBand + PieceValue[promotion];
    } else {
        move.score = int32_t(history.at(from, to).alphaRaises);
    }
    ++count;
}

// The squares through which some slider of the side to move aims at the
// enemy king: the one piece between such a slider and the king. Where a
// slider already sees the king, every square of its line counts, the
// slider's own excepted. Where the piece on a square goes is not considered.
uint64_t ChecksGenerator::discovererSquares() const {
    const int side = board.sideToMove;
    const int enemyKing = board.kingSquare(opposite(side));
    const LineTables& lines = *board.lineTables;
    const uint64_t* ownTypes = board.sides[side].byType;
    const uint64_t occupied = board.allOccupancy();
    uint64_t squares = 0;
    for (uint64_t set = ownTypes[Bishop] | ownTypes[Rook] | ownTypes[Queen]; set; set &= set - 1) {
        const int x = std::countr_zero(set);
        if (board.directionIndex->at(board.squares[x] & 0x0F, x, enemyKing) < 0) continue;
        const uint64_t blockers = lines.between[x][enemyKing] & occupied;
        if (blockers == 0)
            squares |= lines.beyond[enemyKing][x] & ~squareBit(x);
        else if ((blockers & (blockers - 1)) == 0)
            squares |= blockers;
    }
    return squares;
}

// An own piece blocks the move; an enemy piece of the captures list's kinds
// is left to that list.
bool ChecksGenerator::admitsVictim(int square) const {
    uint8_t code = board.squares[square];
    if (isEmptyCode(code)) return true;
    return codeColour(code) != board.sideToMove && codeType(code) < minVictimType;
}

void ChecksGenerator::addIfVictimAdmitted(int from, int to, bool discovered) {
    if (!admitsVictim(to)) return;
    uint8_t code = board.squares[to];
    addCheck(from, to, isEmptyCode(code) ? -1 : codeIndex(code), 0, discovered);
}

void ChecksGenerator::generate() {
    const int side = board.sideToMove;
    const int enemyKing = board.kingSquare(opposite(side));
    const AttackTables& attacks = *board.attackTables;
    const LineTables& lines = *board.lineTables;
    const uint64_t discoverers = discovererSquares();
    // A pawn that uncovers nothing, cannot promote and cannot take en passant
    // checks only from a square next to the king's diagonals: one whose
    // captures and pushes all miss those squares has nothing to add. The
    // squares those captures and pushes start from, for every pawn at once:
    const uint64_t checkSquares = attacks.pawnAttacks[opposite(side)][enemyKing];
    const uint64_t pushedFrom = side == White ? (checkSquares >> 8) | (checkSquares >> 16)
                                              : (checkSquares << 8) | (checkSquares << 16);
    const uint64_t pawnsToVisit = board.enPassantIndex >= 0
                                      ? ~uint64_t(0)
                                      : discoverers | attacks.promotionApproach[side] |
                                            pawnAttackSpan(checkSquares, opposite(side)) | pushedFrom;

    // The pieces in slot order, without the pawns not to visit.
    const uint64_t pawns = board.sides[side].byType[Pawn];
    for (uint32_t slots = board.slotsOn(side, ~pawns | (pawns & pawnsToVisit)); slots; slots &= slots - 1) {
        const PieceEntry& piece = board.pieces[side][std::countr_zero(slots)];
        const int from = piece.square;
        const bool discovered = (discoverers & squareBit(from)) != 0;
        switch (piece.type) {
            case King:
                if (discovered) {
                    const int8_t* targets = attacks.kingTargets[from];
                    for (int i = 0; i < 10 && targets[i] >= 0; ++i)
                        addIfVictimAdmitted(from, targets[i], true);
                }
                if (piece.flags & UnmovedFlag) addCastlingChecks(from, discovered);
                break;
            case Knight:
                if (discovered) {
                    const int8_t* targets = attacks.knightTargets[from];
                    for (int i = 0; i < 10 && targets[i] >= 0; ++i)
                        addIfVictimAdmitted(from, targets[i], true);
                } else {
                    uint64_t set = attacks.knightAttacks[from] & attacks.knightAttacks[enemyKing];
                    for (; set; set &= set - 1) addIfVictimAdmitted(from, std::countr_zero(set), false);
                }
                break;
            case Bishop:
            case Rook:
            case Queen:
                if (discovered) {
                    addSliderMoves(from, piece.type, true);
                } else {
                    const uint64_t* rays = piece.type == Bishop ? attacks.bishopRays
                                           : piece.type == Rook ? attacks.rookRays
                                                                : attacks.queenRays;
                    const uint64_t open = ~board.allOccupancy() | squareBit(from);
                    for (uint64_t set = rays[from] & rays[enemyKing]; set; set &= set - 1) {
                        int to = std::countr_zero(set);
                        if ((lines.between[enemyKing][to] & ~open) == 0 &&
                            (lines.between[to][from] & ~open) == 0)
                            addIfVictimAdmitted(from, to, false);
                    }
                }
                break;
            case Pawn:
                addPawnChecks(from, discovered);
                break;
            default:
                break;
        }
    }
}

// Every move of a discovering slider, walked ray by ray as the full generator
// does.
void ChecksGenerator::addSliderMoves(int from, int type, bool discovered) {
    const int side = board.sideToMove;
    const int16_t* rays = board.attackTables->rayLists[rayListIndex(type)][from];
    for (int i = 0; i < 10 && rays[i] != 0; ++i) {
        const int delta = int8_t(rays[i] >> 8);
        const int length = rays[i] & 0xFF;
        int to = from;
        for (int step = 0; step < length; ++step) {
            to += delta;
            uint8_t code = board.squares[to];
            if (isEmptyCode(code)) {
                addCheck(from, to, -1, 0, discovered);
                continue;
            }
            if (codeColour(code) != side && codeType(code) < minVictimType)
                addCheck(from, to, codeIndex(code), 0, discovered);
            break;
        }
    }
}

void ChecksGenerator::addPawnChecks(int from, bool discovered) {
    const int side = board.sideToMove;
    const int enemy = opposite(side);
    const int enemyKing = board.kingSquare(enemy);
    const AttackTables& attacks = *board.attackTables;
    const LineTables& lines = *board.lineTables;
    const int8_t* targets = attacks.pawnTargets[side][from];
    const uint64_t occupied = board.allOccupancy();
    const uint64_t* ownTypes = board.sides[side].byType;
    const uint64_t sliders = ownTypes[Bishop] | ownTypes[Rook] | ownTypes[Queen];

    for (int i = 0; i < 4; ++i) {
        const int to = targets[i];
        int captured = -1;
        bool uncovers = false;
        if (i < 2) {
            if (to < 0) continue;
            uint8_t code = board.squares[to];
            if (!isEmptyCode(code)) {
                if (codeColour(code) == side || codeType(code) >= minVictimType) continue;
                captured = codeIndex(code);
            } else if (board.enPassantIndex >= 0 &&
                       to == board.pieces[enemy][board.enPassantIndex].square + PushStep[side]) {
                if (Pawn >= minVictimType) continue;
                captured = board.enPassantIndex;
                // The taken pawn's square may open a line to the king.
                const int taken = board.pieces[enemy][captured].square;
                const uint64_t after = (occupied & ~squareBit(from) & ~squareBit(taken)) | squareBit(to);
                for (uint64_t set = sliders & lines.beyond[enemyKing][taken]; set; set &= set - 1) {
                    int x = std::countr_zero(set);
                    if (board.directionIndex->at(board.squares[x] & 0x0F, x, enemyKing) >= 0 &&
                        (lines.between[x][enemyKing] & after) == 0) {
                        uncovers = true;
                        break;
                    }
                }
            } else {
                continue;
            }
        } else if (to < 0 || !isEmptyCode(board.squares[to])) {
            break;
        }

        const bool promotes = isBackRank(to);
        if (discovered || uncovers || (attacks.pawnAttacks[enemy][enemyKing] & squareBit(to))) {
            addCheck(from, to, captured, promotes ? Queen : 0, discovered);
        } else if (promotes && (attacks.knightAttacks[to] & squareBit(enemyKing))) {
            addCheck(from, to, captured, Knight, false);
        } else if (promotes && minVictimType > 5 &&
                   (lines.between[to][enemyKing] & occupied & ~squareBit(from)) == 0) {
            // With no captures list at this bound, a queen promotion is worth
            // trying wherever its line to the king is clear.
            addCheck(from, to, captured, Queen, false);
        }
    }
}

// Castling counts as a check when the rook's square after castling sees the
// enemy king; whether castling is allowed is left to makeMove.
void ChecksGenerator::addCastlingChecks(int king, bool discovered) {
    const int side = board.sideToMove;
    if (board.chess960) {
        addCastlingChecks960(king, discovered);
        return;
    }
    const int enemyKing = board.kingSquare(opposite(side));
    const uint64_t open = ~board.allOccupancy() | squareBit(king);
    const int rookCode = pieceCode(Rook, side);
    const int backRank = side == White ? 0 : 56;
    struct Wing {
        int corner, kingTo, rookTo;
    };
    const Wing wings[2] = {{backRank + 7, king + 2, backRank + 5}, {backRank, king - 2, backRank + 3}};
    for (const Wing& wing : wings) {
        if (wing.kingTo < 0 || wing.kingTo > 63) continue;
        uint8_t code = board.squares[wing.corner];
        if ((code & 0x0F) != rookCode) continue;
        if (!(board.pieces[side][codeIndex(code)].flags & UnmovedFlag)) continue;
        if (!isEmptyCode(board.squares[wing.kingTo])) continue;
        if (board.directionIndex->at(rookCode, wing.rookTo, enemyKing) < 0) continue;
        if (board.lineTables->between[wing.rookTo][enemyKing] & ~open) continue;
        addCheck(king, wing.kingTo, -1, 0, discovered);
    }
}

// Fischer random: the castling checks when, on the board after it, the rook
// sees the enemy king or a line through a square the two pieces left opens.
void ChecksGenerator::addCastlingChecks960(int king, bool discovered) {
    const Board& b = board;
    const int side = b.sideToMove;
    const int enemyKing = b.kingSquare(opposite(side));
    const int backRank = side == White ? 0 : 56;
    const uint64_t ownSliders[3] = {b.sides[side].byType[Bishop] | b.sides[side].byType[Queen],
                                    b.sides[side].byType[Rook] | b.sides[side].byType[Queen], 0};
    for (int wing = 0; wing < 2; ++wing) {
        const int rook = b.castlingRooks[side][wing];
        const Move castling{int8_t(king), int8_t(rook)};
        if (!b.isCastlingCandidate960(castling)) continue;
        const int kingTo = backRank + (wing == 0 ? 6 : 2), rookTo = backRank + (wing == 0 ? 5 : 3);
        const uint64_t occupied =
            (b.allOccupancy() & ~(squareBit(king) | squareBit(rook))) | squareBit(kingTo) | squareBit(rookTo);
        const auto& between = b.lineTables->between;
        bool checks = b.directionIndex->at(pieceCode(Rook, side), rookTo, enemyKing) >= 0 &&
                      !(between[rookTo][enemyKing] & occupied);
        // Another slider behind a vacated square, on a line it moves along.
        const uint64_t diagonal = b.attackTables->bishopRays[enemyKing];
        const uint64_t straight = b.attackTables->rookRays[enemyKing];
        uint64_t sliders = ((ownSliders[0] & diagonal) | (ownSliders[1] & straight)) & ~squareBit(rook);
        for (; sliders && !checks; sliders &= sliders - 1) {
            const int q = __builtin_ctzll(sliders);
            checks = !(between[q][enemyKing] & occupied);
        }
        if (checks) addCheck(king, rook, -1, 0, discovered);
    }
}

}  // namespace morvane

/*
 * Builds the replies to a check in stages, with each candidate written into the slot at count and
 * kept there only if it passes the legality test. The constructor places a proved hash move first,
 * adds captures of the checker and interpositions when there is a single checker, then tops the
 * list up with king moves. nextKingTarget remembers where the king's moves were left, so nextMove
 * and listAll can resume them later. Every stage reads the same board, which must still stand in
 * the checked position when they resume.
 */
#include "movegen/escape_generator.h"

#include <bit>
#include <initializer_list>

#include "movegen/move_fill.h"
#include "movegen/pawn_steps.h"

namespace morvane {

EscapeGenerator::EscapeGenerator(const Move& candidate, Board& position, int, int)
    : board(position), hashMove(candidate) {
    // The order matters: the legality test looks only at the check and at pins, so the way the
    // piece moves must have been confirmed by isPseudoLegal first.
    if (hashMove.to >= 0 && board.isPseudoLegal(hashMove) && isLegalEscape(hashMove)) {
        moves[0] = hashMove;
        moves[0].flags = uint16_t((moves[0].flags & ~MoveFlagPicked) | MoveFlagLegal);
        count = 1;
    } else {
        // A refused hash move is forgotten, because offer skips whatever equals hashMove on the
        // assumption that it stands in slot 0.
        this->hashMove = NullMove;
    }
    // Against two checkers no capture or interposition is enough, so only king moves are tried.
    if (board.checkCount == 1) generateEscapes();
    addKingEscapes(2);
}

Move& EscapeGenerator::nextMove() {
    // The check is made before reading the slot because the king moves overwrite the old
    // terminator. Once nothing is left, cursor stays at count and further calls return the
    // terminator again.
    if (cursor >= count && nextKingTarget != KingTargetsDone) addKingEscapes(MaxListedMoves);
    if (cursor < count) return moves[cursor++];
    return moves[count];
}

void EscapeGenerator::listAll() {
    if (nextKingTarget != KingTargetsDone) addKingEscapes(MaxListedMoves);
}

// The gate every candidate passes: the hash move already stands first, and
// only proved escapes are listed. True when the move is a legal escape.
bool EscapeGenerator::offer(int from, int to, int captured, int promotion) {
    if (count >= MaxListedMoves) return false;
    Move& move = moves[count];
    fillMove(move, from, to, captured, promotion);
    // True without listing it: the move is legal, and offerWithPromotions must still go on to the
    // other pieces when the hash move is the queen promotion.
    if (move.sameAs(hashMove)) return true;
    if (!isLegalEscape(move)) return false;
    move.flags |= MoveFlagLegal;
    ++count;
    return true;
}

// A pawn reaching the last rank is offered as a queen; the other three
// pieces share the queen's legality but each is compared with the hash move.
void EscapeGenerator::offerWithPromotions(int from, int to, int captured) {
    if (!isBackRank(to)) {
        offer(from, to, captured, 0);
        return;
    }
    if (!offer(from, to, captured, Queen)) return;
    for (int promotion : {Rook, Bishop, Knight}) {
        if (count >= MaxListedMoves) return;
        Move& move = moves[count];
        fillMove(move, from, to, captured, promotion);
        if (move.sameAs(hashMove)) continue;
        move.flags |= MoveFlagLegal;
        ++count;
    }
}

void EscapeGenerator::generateEscapes() {
    const int side = board.sideToMove;
    const int enemy = opposite(side);
    const AttackTables& attacks = *board.attackTables;
    const LineTables& lines = *board.lineTables;
    const uint64_t* ownTypes = board.sides[side].byType;
    const uint64_t occupied = board.allOccupancy();
    const int checker = board.checkers[0];
    const int checkerSquare = board.pieces[enemy][checker].square;
    const int checkerType = board.pieces[enemy][checker].type;
    const int king = board.kingSquare(side);

    // The checker is the pawn that can be taken en passant, so the capturer lands behind it, not
    // on its square. With White to move and the checker on 35, the capturer lands on 43.
    if (checkerType == Pawn && board.enPassantIndex == checker) {
        int passed = checkerSquare + PushStep[side];
        if (pawnAttackSpan(ownTypes[Pawn], side) & squareBit(passed)) {
            // Attacks are looked up backwards: the squares an enemy pawn on the target would
            // attack are those from which an own pawn attacks it.
            for (uint64_t set = attacks.pawnAttacks[enemy][passed] & ownTypes[Pawn]; set; set &= set - 1)
                offer(std::countr_zero(set), passed, checker, 0);
        }
    }
    for (uint64_t set = attacks.pawnAttacks[enemy][checkerSquare] & ownTypes[Pawn]; set; set &= set - 1)
        offerWithPromotions(std::countr_zero(set), checkerSquare, checker);
    for (uint64_t set = attacks.knightAttacks[checkerSquare] & ownTypes[Knight]; set; set &= set - 1)
        offer(std::countr_zero(set), checkerSquare, checker, 0);
    const uint64_t sliders = ownTypes[Bishop] | ownTypes[Rook] | ownTypes[Queen];
    for (uint64_t set = attacks.queenRays[checkerSquare] & sliders; set; set &= set - 1) {
        int from = std::countr_zero(set);
        // The queen's rays cover both kinds of line, so the direction index drops a rook on a
        // diagonal or a bishop on a file, and the line up to the checker must be empty.
        if (board.directionIndex->at(board.squares[from] & 0x0F, from, checkerSquare) >= 0 &&
            (lines.between[from][checkerSquare] & occupied) == 0)
            offer(from, checkerSquare, checker, 0);
    }

    // Empty when the checker stands next to the king, which leaves nothing to interpose on.
    const uint64_t line = lines.between[king][checkerSquare];
    if (checkerType != Pawn && checkerType != Knight && line) {
        // The pieces in slot order but the king, and of the pawns those
        // whose pushes can reach the line.
        const uint64_t pawns = ownTypes[Pawn];
        // Squares one and two steps behind the line: for White, a line square 28 gives 20 and 12.
        // This may include pawns that cannot make the double step; the target table below settles
        // that.
        const uint64_t pushers = side == White ? (line >> 8) | (line >> 16) : (line << 8) | (line << 16);
        const uint64_t visited = ~(pawns | ownTypes[King]) | (pawns & pushers);
        for (uint32_t slots = board.slotsOn(side, visited); slots; slots &= slots - 1) {
            const PieceEntry& piece = board.pieces[side][std::countr_zero(slots)];
            const int from = piece.square;
            uint64_t targets = 0;
            switch (piece.type) {
                case Pawn:
                    for (int i = 2; i < 4; ++i) {
                        int to = attacks.pawnTargets[side][from][i];
                        // A blocked first step ends the loop, so a pawn never jumps over a piece
                        // to reach the line.
                        if (to < 0 || !isEmptyCode(board.squares[to])) break;
                        if (line & squareBit(to)) offerWithPromotions(from, to, -1);
                    }
                    break;
                case Knight:
                    targets = attacks.knightAttacks[from] & line;
                    break;
                case Bishop:
                    targets = attacks.bishopRays[from] & line;
                    break;
                case Rook:
                    targets = attacks.rookRays[from] & line;
                    break;
                case Queen:
                    targets = attacks.queenRays[from] & line;
                    break;
                default:
                    break;
            }
            const bool slides = piece.type != Knight;
            for (; targets; targets &= targets - 1) {
                int to = std::countr_zero(targets);
                if (!slides || (lines.between[from][to] & occupied) == 0) offer(from, to, -1, 0);
            }
        }
    }
}

// Lists king moves, in their table order, until the list holds countWanted
// moves or none is left.
void EscapeGenerator::addKingEscapes(int countWanted) {
    const int side = board.sideToMove;
    const int king = board.kingSquare(side);
    const int8_t* targets = board.attackTables->kingTargets[king];
    int i = nextKingTarget;
    // The count is tested before each target, so a list already holding two moves gets no king
    // move from the constructor, and the scan stops at the first negative target.
    for (; i < KingTargetsDone && targets[i] >= 0 && count < countWanted; ++i) {
        int to = targets[i];
        uint8_t code = board.squares[to];
        if (isEmptyCode(code)) {
            offer(king, to, -1, 0);
        } else if (codeColour(code) != side) {
            offer(king, to, codeIndex(code), 0);
        }
    }
    // If two legal moves were found at indices 0 and 2, the scan stops with 3 saved, and the next
    // call starts there without listing anything twice.
    nextKingTarget = (i < KingTargetsDone && targets[i] >= 0) ? i : KingTargetsDone;
    writeTerminator(moves, count);
}

bool EscapeGenerator::isLegalOtherEscape(const Move& move) const {
    const int side = board.sideToMove;
    const int enemy = opposite(side);
    const int from = move.from;
    const int to = move.to;
    const int moverType = codeType(board.squares[from]);
    if (board.checkCount != 1) return false;

    const uint64_t all = ~uint64_t(0);
    const uint64_t fromBit = squareBit(from);
    const uint64_t toBit = squareBit(to);
    const int checker = board.checkers[0];
    const int checkerSquare = board.pieces[enemy][checker].square;
    if (move.captured == checker) {
        // Pinned capturer: another slider still bears on the king once the
        // checker is gone.
        if (board.maskedDiscoveredAttacker(side, from, ~fromBit, toBit, ~squareBit(checkerSquare)) >= 0)
            return false;
        if (moverType == Pawn && move.captured == board.enPassantIndex &&
            to == checkerSquare + PushStep[side]) {
            // En passant empties two squares at once and fills neither, so the line from the king
            // through the captured pawn's square is tested too, with both squares vacated.
            uint64_t vacated = fromBit | squareBit(checkerSquare);
            if (board.maskedDiscoveredAttacker(side, checkerSquare, ~vacated, toBit, all) >= 0) return false;
        }
        return true;
    }

    const int checkerType = board.pieces[enemy][checker].type;
    // A pawn's or knight's check cannot be blocked, so a move that leaves the checker standing
    // fails.
    if (checkerType == Pawn || checkerType == Knight) return false;
    const int king = board.kingSquare(side);
    int toward = board.stepTable->at(checkerSquare, to);
    // The target lies between checker and king only if the step is the same on both halves. With
    // the checker on 36 and the king on 4, target 20 keeps one direction, while 44 reverses it and
    // is refused.
    if (toward == 0 || toward != board.stepTable->at(to, king)) return false;
    // The interposing piece must not itself be shielding the king from another slider.
    return board.maskedDiscoveredAttacker(side, from, ~fromBit, toBit, all) < 0;
}

}  // namespace morvane

/*
 * Answers attack, check and legality questions by looking up precomputed geometry and comparing it
 * with the occupancy. A direction or ray lookup tells whether a piece could reach a square on an
 * empty board, and the between masks tell whether the way is clear. The tests that take an
 * UndoInfo run with the move on the board but before sideToMove changes, so it still names the
 * mover. Until the turn passes, checkCount and checkers describe the position before the move.
 */
#include "board/bitops.h"
#include "board/board.h"

namespace morvane {

namespace {

inline uint64_t slidersOf(const SideInfo& side) {
    return side.byType[Bishop] | side.byType[Rook] | side.byType[Queen];
}

// The piece nearest to origin on the ray beyond[origin][through], or -1.
inline int nearestOnRay(uint64_t ray, uint64_t occupied, int origin, int through) {
    uint64_t hits = ray & occupied;
    if (!hits) return -1;
    // Square numbers rise or fall steadily along a ray. From 4 through 12 they rise, so the lowest
    // bit is nearest; from 4 through 3 they fall, so the highest is.
    return through > origin ? lowestSquare(hits) : highestSquare(hits);
}

}  // namespace

// Looks outward from the target, which need not hold a piece: sliders on its rays need a clear
// way, the other pieces only a place in its attack sets.
bool Board::isAttacked(int attacker, int target) const {
    const int defender = opposite(attacker);
    const SideInfo& a = sides[attacker];
    const AttackTables& at = *attackTables;
    const uint64_t queens = a.byType[Queen];
    const uint64_t straight = (a.byType[Rook] | queens) & at.rookRays[target];
    const uint64_t diagonal = (a.byType[Bishop] | queens) & at.bishopRays[target];
    if (straight | diagonal) {
        // The defending king is transparent, so a king cannot step back along a checking line.
        const uint64_t blockers = allOccupancy() & ~squareBit(kingSquare(defender));
        uint64_t candidates = straight | diagonal;
        while (candidates) {
            int square = popLowest(candidates);
            if (!(lineTables->between[square][target] & blockers)) return true;
        }
    }
    if (at.knightAttacks[target] & a.byType[Knight]) return true;
    // Indexed by the defender, because a defending pawn on the target would hit exactly the
    // squares from which the attacker's pawns hit it. For White attacking 28, a black pawn there
    // hits 19 and 21, and both 19 + 9 and 21 + 7 are 28.
    if (at.pawnAttacks[defender][target] & a.byType[Pawn]) return true;
    return (at.kingAttacks[target] & a.byType[King]) != 0;
}

// Rebuilds checkCount and checkers from the piece list, leaving out the king's slot. Entries of
// checkers past the count keep their old values.
int Board::countCheckers(int attacker, int target) {
    checkCount = 0;
    const uint64_t occupied = allOccupancy();
    for (int slot = 0; slot < KingSlot; ++slot) {
        const PieceEntry& piece = pieces[attacker][slot];
        if (piece.type == NoPiece) continue;
        const int dir = directionIndex->at(pieceCode(piece.type, attacker), piece.square, target);
        if (dir < 0) continue;
        // Pawn directions 0 and 1 are the captures; 2 and 3 are the pushes, which attack nothing.
        if (piece.type == Pawn && dir >= 2) continue;
        if (piece.type >= Bishop && piece.type <= Queen &&
            (lineTables->between[piece.square][target] & occupied))
            continue;
        // checkers holds two slots, so a third checker only raises the count to 3.
        if (checkCount == 2) {
            checkCount = 3;
            break;
        }
        checkers[checkCount++] = int8_t(slot);
    }
    return checkCount;
}

// Finds the enemy slider that attacks the king along the line through the given square and returns
// its slot, or -1. It reads the current occupancy, so the move that emptied the square must
// already be made.
int Board::discoveredAttacker(int kingColour, int through) const {
    const int king = kingSquare(kingColour);
    // The small ray table first: most squares share no line with the king.
    if (!(attackTables->queenRays[king] & squareBit(through))) return -1;
    const uint64_t ray = lineTables->beyond[king][through];
    if (!ray) return -1;
    const int enemy = opposite(kingColour);
    if (!(ray & slidersOf(sides[enemy]))) return -1;
    const int square = nearestOnRay(ray, allOccupancy(), king, through);
    if (square < 0) return -1;
    const uint8_t code = squares[square];
    // The nearest piece decides: anything but an enemy slider able to move along this line shields
    // the king.
    if (codeColour(code) != enemy) return -1;
    const int type = codeType(code);
    if (type < Bishop || type > Queen) return -1;
    if (directionIndex->at(code & 0x0F, square, king) < 0) return -1;
    return codeIndex(code);
}

// Answers the same question for a move not yet made. keep clears squares from the occupancy and
// add fills some: for 12 to 28, keep lacks bit 12 and add has bit 28. The piece sets still show
// the old position, so a slider that the move would capture has to be missing from sliderMask.
int Board::maskedDiscoveredAttacker(int kingColour, int through, uint64_t keep, uint64_t add,
                                    uint64_t sliderMask) const {
    const int king = kingSquare(kingColour);
    const uint64_t ray = lineTables->beyond[king][through];
    if (!ray) return -1;
    const int enemy = opposite(kingColour);
    const uint64_t occupied = (allOccupancy() & keep) | add;
    uint64_t candidates = ray & sliderMask & slidersOf(sides[enemy]);
    while (candidates) {
        const int square = popLowest(candidates);
        const uint8_t code = squares[square];
        if (directionIndex->at(code & 0x0F, square, king) >= 0 &&
            !(lineTables->between[square][king] & occupied))
            return codeIndex(code);
    }
    return -1;
}

// The target can be any square here, and through must lie between it and the slider. That square
// has to be empty already, since a piece on it would count as a blocker.
int Board::revealedAttacker(int attacker, int target, int through) const {
    const uint64_t ray = lineTables->beyond[target][through];
    if (!ray) return -1;
    const uint64_t occupied = allOccupancy();
    uint64_t candidates = ray & slidersOf(sides[attacker]);
    while (candidates) {
        const int square = popLowest(candidates);
        const uint8_t code = squares[square];
        const uint64_t between = lineTables->between[square][target];
        if (directionIndex->at(code & 0x0F, square, target) >= 0 && !(between & occupied) &&
            (between & squareBit(through)))
            return codeIndex(code);
    }
    return -1;
}

namespace {

// The en-passant victim's square when the move just made took a pawn en
// passant, else -1.
inline int enPassantVictimSquare(const Board& board, const UndoInfo& undo, int moverColour) {
    const Move& m = undo.move;
    // Testing for a negative slot first keeps a quiet move from matching an enPassantBefore of -1.
    if (m.captured < 0 || m.captured != undo.enPassantBefore) return -1;
    if (board.pieces[moverColour][undo.moverIndex].type != Pawn) return -1;
    const int victim = board.pieces[opposite(moverColour)][m.captured].square;
    // En passant lands behind the victim: with the victim on 36, White arrives on 44. A pawn
    // taking it the normal way arrives on 36 itself and gives -1.
    const int passed = victim + (moverColour == White ? 8 : -8);
    return passed == m.to ? victim : -1;
}

// discoveredAttacker behind its cheapest exit: most vacated squares share no
// line with the king, and the inline test spares the call on every move.
inline int alignedDiscoveredAttacker(const Board& board, int kingColour, int through) {
    if (!(board.attackTables->queenRays[board.kingSquare(kingColour)] & squareBit(through))) return -1;
    return board.discoveredAttacker(kingColour, through);
}

}  // namespace

bool Board::findCheckers(UndoInfo& undo) const {
    const int s = sideToMove, o = opposite(s);
    const int king = kingSquare(o);
    const Move& m = undo.move;
    int count = 0;
    auto record = [&](int index) {
        // One slider can be found twice. With the king on 39, a pawn leaving 36 and its en-passant
        // victim on 35, a rook on 32 turns up through both squares.
        for (int i = 0; i < count; ++i)
            if (undo.newCheckers[i] == index) return;
        if (count < 2) undo.newCheckers[count++] = int8_t(index);
    };

    if (undo.castled) {
        const int rook = undo.rookTo;
        if (directionIndex->at(pieceCode(Rook, s), rook, king) >= 0 &&
            !(lineTables->between[rook][king] & allOccupancy()))
            record(undo.rookIndex);
        undo.newCheckCount = uint8_t(count);
        return count > 0;
    }

    // The attack sets hold the same lines and steps as the direction index
    // (a pawn attacks with its two capture steps only), in far fewer bytes.
    const PieceEntry& mover = pieces[s][undo.moverIndex];
    const AttackTables& at = *attackTables;
    const uint64_t kingBit = squareBit(king);
    // Pawns and knights decide at once; a slider only sets line, and the shared test after the
    // switch asks whether the way to the king is clear.
    uint64_t line = 0;
    bool checks = false;
    switch (mover.type) {
        case Pawn:
            checks = (at.pawnAttacks[s][m.to] & kingBit) != 0;
            break;
        case Knight:
            checks = (at.knightAttacks[m.to] & kingBit) != 0;
            break;
        case Bishop:
            line = at.bishopRays[m.to];
            break;
        case Rook:
            line = at.rookRays[m.to];
            break;
        case Queen:
            line = at.queenRays[m.to];
            break;
        default:
            break;  // a legal king move never checks
    }
    if (line & kingBit) checks = !(lineTables->between[m.to][king] & allOccupancy());
    if (checks) record(undo.moverIndex);

    const int discovered = alignedDiscoveredAttacker(*this, o, m.from);
    if (discovered >= 0) record(discovered);

    const int victim = enPassantVictimSquare(*this, undo, s);
    if (victim >= 0) {
        const int revealed = alignedDiscoveredAttacker(*this, o, victim);
        if (revealed >= 0) record(revealed);
    }
    undo.newCheckCount = uint8_t(count);
    return count > 0;
}

// After a Fischer random castling the rook may check, and the squares the
// king and the rook left may open a line of another piece.
bool Board::findCheckers960(UndoInfo& undo) const {
    const int s = sideToMove, o = opposite(s);
    const int king = kingSquare(o);
    int count = 0;
    auto record = [&](int index) {
        if (index < 0) return;
        for (int i = 0; i < count; ++i)
            if (undo.newCheckers[i] == index) return;
        if (count < 2) undo.newCheckers[count++] = int8_t(index);
    };
    const int rook = undo.rookTo;
    if (directionIndex->at(pieceCode(Rook, s), rook, king) >= 0 &&
        !(lineTables->between[rook][king] & allOccupancy()))
        record(undo.rookIndex);
    // record ignores the -1 of a failed search, so both results can be passed straight in.
    record(alignedDiscoveredAttacker(*this, o, undo.move.from));
    record(alignedDiscoveredAttacker(*this, o, undo.rookFrom));
    undo.newCheckCount = uint8_t(count);
    return count > 0;
}

// For a mover whose king was not in check: another piece can then expose it only by emptying a
// square, so just the lines through vacated squares are tested. A king move needs the full attack
// test.
bool Board::legalAfterMove(const UndoInfo& undo) const {
    const int s = sideToMove, o = opposite(s);
    const Move& m = undo.move;
    if (undo.moverIndex == KingSlot) return !isAttacked(o, m.to);
    if (alignedDiscoveredAttacker(*this, s, m.from) >= 0) return false;
    const int victim = enPassantVictimSquare(*this, undo, s);
    if (victim >= 0 && alignedDiscoveredAttacker(*this, s, victim) >= 0) return false;
    return true;
}

// For a mover whose king was in check; checkCount and checkers must still describe that check.
// Against two checkers only a king move can help, and castling is refused.
bool Board::legalAfterEvasion(const UndoInfo& undo) const {
    const int s = sideToMove, o = opposite(s);
    const Move& m = undo.move;
    if (undo.moverIndex == KingSlot) return !undo.castled && !isAttacked(o, m.to);
    if (checkCount != 1) return false;
    const int victim = enPassantVictimSquare(*this, undo, s);
    if (m.captured != checkers[0]) {
        // Only a block can help: the move must land strictly between checker and king.
        const PieceEntry& checker = pieces[o][checkers[0]];
        if (checker.type == Pawn || checker.type == Knight) return false;
        // The step from the checker to m.to must equal the step from there to the king. With the
        // checker on 60 and the king on 12, landing on 28 goes down the file twice; landing on 4
        // goes down, then up, and is refused.
        const int d1 = stepTable->at(checker.square, m.to);
        const int d2 = stepTable->at(m.to, kingSquare(s));
        if (d1 == 0 || d1 != d2) return false;
    }
    // Even a capture or a block fails if the moving piece was pinned.
    if (alignedDiscoveredAttacker(*this, s, m.from) >= 0) return false;
    // An en-passant capture also empties the taken pawn's square.
    if (victim >= 0 && alignedDiscoveredAttacker(*this, s, victim) >= 0) return false;
    return true;
}

// Tests the move against the side to move, the piece's way of moving and the occupancy; captured
// must name exactly the piece taken. Whether the mover's king is left attacked is not asked here.
bool Board::isPseudoLegal(const Move& m) const {
    const int s = sideToMove;
    if (m.from < 0 || m.from > 63 || m.to < 0 || m.to > 63) return false;
    const uint8_t code = squares[m.from];
    if (isEmptyCode(code) || codeColour(code) != s) return false;
    const int type = codeType(code);
    if (checkCount >= 2 && type != King) return false;
    if (type != Pawn && m.promotion != 0) return false;
    const int dir = directionIndex->at(code & 0x0F, m.from, m.to);
    if (dir < 0) return chess960 && isCastlingCandidate960(m);
    const uint8_t target = squares[m.to];
    const bool occupied = !isEmptyCode(target);

    if (type == King && dir >= 8) {
        if (chess960) return isCastlingCandidate960(m);
        const int home = s == White ? 4 : 60;
        return m.captured < 0 && (pieces[s][KingSlot].flags & UnmovedFlag) && !occupied && checkCount == 0 &&
               m.from == home;
    }
    // In Fischer random chess a king next to its rook castles by what looks like a single king
    // step onto its own piece.
    if (occupied && (codeType(target) == King || codeColour(target) == s))
        return chess960 && isCastlingCandidate960(m);

    switch (type) {
        case Pawn: {
            const bool lastRank = m.to < 8 || m.to > 55;
            // A promotion piece is a knight, bishop, rook or queen; anything else
            // (a damaged stored move) is refused.
            if (lastRank != (m.promotion != 0)) return false;
            if (lastRank && (m.promotion < Knight || m.promotion > Queen)) return false;
            if (occupied) return dir <= 1 && m.captured == codeIndex(target);
            if (enPassantIndex >= 0 && m.captured == enPassantIndex && dir <= 1) {
                const int pawn = pieces[opposite(s)][enPassantIndex].square;
                // The rank difference is +1 for White and -1 for Black: from 35 to 44 with the
                // victim on 36 gives 36 + 8 = 44.
                return m.to == pawn + 8 * (rankOf(m.to) - rankOf(m.from));
            }
            if (m.captured >= 0) return false;
            if (dir == 2) return true;
            if (dir == 3) {
                const int initialRank = s == White ? 1 : 6;
                // The square jumped over is the average, 20 for a push from 12 to 28.
                const int passed = (m.from + m.to) / 2;
                return rankOf(m.from) == initialRank && isEmptyCode(squares[passed]);
            }
            return false;
        }
        case Knight:
        case King:
            return occupied ? m.captured == codeIndex(target) : m.captured < 0;
        case Bishop:
        case Rook:
        case Queen:
            if (occupied ? m.captured != codeIndex(target) : m.captured >= 0) return false;
            return !(lineTables->between[m.from][m.to] & allOccupancy());
        default:
            return false;
    }
}

// Reads from in bits 0 to 5, to in bits 6 to 11 and the promotion above them: 0x070C is 12 to 28
// without promotion. The packed form names no captured piece, so that is rebuilt from the board. A
// refused move comes back with from at -1.
Move& Board::decodePackedMove(Move& m, uint16_t packed) const {
    auto reset = [&m]() {
        m.from = m.to = m.captured = -1;
        m.promotion = 0;
        m.flags &= 0xFF00;
        m.extra = 0;
        m.score = 0;
    };
    reset();
    const int s = sideToMove;
    const int to = (packed >> 6) & 63;
    const uint8_t target = squares[to];
    if (!isEmptyCode(target) && (codeColour(target) == s || codeType(target) == King)) {
        // Only a Fischer random castling moves onto a piece of its own side.
        if (!chess960 || codeColour(target) != s) return m;
        // captured stays -1 although the target is occupied, because the castling test refuses a
        // move that names a captured piece.
        m.from = int8_t(packed & 63);
        m.to = int8_t(to);
        m.promotion = int8_t(packed >> 12);
        m.flags |= MoveFlagFromHash;
        if (!isPseudoLegal(m)) reset();
        return m;
    }
    m.from = int8_t(packed & 63);
    m.to = int8_t(to);
    m.promotion = int8_t(packed >> 12);
    m.flags |= MoveFlagFromHash;
    if (!isEmptyCode(target)) {
        m.captured = int8_t(codeIndex(target));
    } else if (enPassantIndex >= 0) {
        // Only a pawn moving diagonally takes en passant; anything else moving
        // onto that square is an ordinary move.
        const PieceEntry& pawn = pieces[opposite(s)][enPassantIndex];
        const uint8_t mover = squares[m.from];
        if (pawn.type != NoPiece && m.to == pawn.square + (s == White ? 8 : -8) && codeType(mover) == Pawn &&
            codeColour(mover) == s && fileOf(m.from) != fileOf(m.to))
            m.captured = enPassantIndex;
    }
    if (!isPseudoLegal(m)) reset();
    return m;
}

}  // namespace morvane

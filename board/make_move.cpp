#include <cstddef>
#include <cstring>

#include "board/board.h"
#include "board/consistency.h"
#include "board/piece_bookkeeping.h"
#include "board/zobrist.h"
#include "movegen/moves_generator.h"

namespace morvane {

namespace {

constexpr int cornerSquare(int colour, int side) { return (colour == White ? 0 : 56) + (side == 0 ? 7 : 0); }

// The head of the position, the fields from checkers to sideToMove, as
// makeMove found it: unmakeMove puts it back whole.
static_assert(offsetof(BoardPosition, sideToMove) + sizeof(int32_t) == sizeof(UndoInfo::positionHead));
MORVANE_HOT_INLINE void savePositionHead(const Board& board, UndoInfo& undo) {
    std::memcpy(undo.positionHead, static_cast<const BoardPosition*>(&board), sizeof undo.positionHead);
}
MORVANE_HOT_INLINE void restorePositionHead(Board& board, const UndoInfo& undo) {
    std::memcpy(reinterpret_cast<char*>(static_cast<BoardPosition*>(&board)), undo.positionHead,
                sizeof undo.positionHead);
}

// A side's material and placement sums lie side by side in eight bytes:
// unmakeMove copies them back rather than undoing each change.
static_assert(offsetof(SideInfo, placement) == offsetof(SideInfo, material) + sizeof(int16_t) &&
              offsetof(SideInfo, material) + sizeof(uint64_t) <= sizeof(SideInfo));
MORVANE_HOT_INLINE void saveScores(const Board& board, UndoInfo& undo) {
    for (int colour = 0; colour < 2; ++colour)
        std::memcpy(&undo.scoresBefore[colour], &board.sides[colour].material, sizeof(uint64_t));
}
MORVANE_HOT_INLINE void restoreScores(Board& board, const UndoInfo& undo) {
    for (int colour = 0; colour < 2; ++colour)
        std::memcpy(&board.sides[colour].material, &undo.scoresBefore[colour], sizeof(uint64_t));
}

// The body of checkRuleDraws, inline in makeMove, which calls it on every move.
MORVANE_HOT_INLINE bool ruleDrawAfter(Board& board, bool materialChanged) {
    if (board.ruleDrawsDisabled) return false;
    if (board.halfmoveClock > 100 || (board.halfmoveClock == 100 && board.state != Check)) {
        board.state = DrawFiftyMoves;
        return true;
    }
    if (materialChanged) {
        board.hasMatingMaterial[Black] = hasMatingMaterialFor(board.sides[Black]) ? 1 : 0;
        board.hasMatingMaterial[White] = hasMatingMaterialFor(board.sides[White]) ? 1 : 0;
    }
    // Only a bare king against a bare king or a lone minor piece ends the game;
    // other armies without mating material can still be mated into a corner.
    if (!board.hasMatingMaterial[Black] && !board.hasMatingMaterial[White] &&
        board.sides[Black].pieceCount + board.sides[White].pieceCount <= 1) {
        board.state = DrawMaterial;
        return true;
    }
    // After a capture or a pawn move no earlier position can come again.
    if (board.halfmoveClock == 0) {
        if (board.repetitionPeak < 1) board.repetitionPeak = 1;
        return false;
    }
    int count = 1;
    int i = board.historyCount - 3;
    for (; i >= 0; i -= 2) {
        const UndoInfo& entry = board.history[i];
        if (entry.hashAfter == board.hashKey) ++count;
        if (entry.irreversible || count >= 3) break;
    }
    if (i == -1 && count < 3 && board.history[0].hashBefore == board.hashKey) ++count;
    if (count > board.repetitionPeak) board.repetitionPeak = uint8_t(count);
    if (count >= 3) {
        board.state = DrawRepetition;
        return true;
    }
    return false;
}

}  // namespace

bool Board::makeMove(const Move& m) {
    UndoInfo& u = history[historyCount];
    ++historyCount;
    u.move = m;
    savePositionHead(*this, u);
    u.stateBefore = uint8_t(state);
    u.hashBefore = hashKey;
    u.stateAfter = 0;
    u.destinationCodeBefore = 0;
    u.rookDestinationCodeBefore = 0;
    u.castled = 0;
    u.capturedType = 0;
    u.moverWasUnmoved = 0;
    u.newCheckCount = 0;
    u.piecesMoved = 0;
    u.sideSwitched = 0;
    u.searchReduced = 0;
    u.searchExtended = 0;
    u.rookIndex = -1;
    u.rookFrom = -1;
    u.rookTo = -1;

    // The last history slot only ever holds a refused move, so a long game
    // never writes past the array and the usual unmake still restores it.
    if (historyCount >= HistorySize) {
        u.moverIndex = -1;
        u.enPassantBefore = enPassantIndex;
        state = Unset;
        return false;
    }

    const int s = sideToMove, o = opposite(s);
    PieceEntry& mover = pieces[s][codeIndex(squares[m.from])];
    u.moverIndex = mover.index;
    u.enPassantBefore = enPassantIndex;

    if (isGameOver(state)) {
        state = Unset;
        return false;
    }
    state = Normal;
    u.occupancyBefore[0] = occupancy[0];
    u.occupancyBefore[1] = occupancy[1];
    saveScores(*this, u);
    if (enPassantIndex >= 0) hashKey ^= enPassantKey(pieces[o][enPassantIndex].square, o);

    // Castling rights this move destroys: only an unmoved king or corner rook
    // can hold one.
    if ((mover.flags & UnmovedFlag) && (mover.type == King || mover.type == Rook)) {
        // Fischer random castling, the king onto its own rook, has a path of
        // its own; a king two files over is no move there and is refused with it.
        if (chess960 && mover.type == King &&
            ((squares[m.to] & 0x0F) == pieceCode(Rook, s) || m.to - m.from == 2 || m.to - m.from == -2))
            return makeCastling960(u, mover);
        for (int side = 0; side < 2; ++side) {
            if ((mover.type == King || m.from == castlingRooks[s][side]) && castlingRightAvailable(s, side))
                hashKey ^= castleKey(s, side);
        }
    }

    if (mover.type == King && (m.to - m.from == 2 || m.to - m.from == -2)) {
        // Castling starts from the home square only; elsewhere the rook's square
        // could lie off the board.
        if (checkCount > 0 || m.from != cornerSquare(s, 1) + 4 || chess960) {
            state = Unset;
            return false;
        }
        const int passed = m.from + (m.to - m.from) / 2;
        u.rookTo = int8_t(passed);
        const uint64_t occupied = allOccupancy();
        const int rookFrom = m.to > m.from ? m.from + 3 : m.from - 4;
        u.rookFrom = int8_t(rookFrom);
        const uint8_t rookCode = squares[rookFrom];
        if ((occupied & (squareBit(passed) | squareBit(m.to))) || codeType(rookCode) != Rook ||
            codeColour(rookCode) != s || (m.to < m.from && (occupied & squareBit(rookFrom + 1)))) {
            state = Unset;
            return false;
        }
        PieceEntry& rook = pieces[s][codeIndex(rookCode)];
        u.rookIndex = rook.index;
        if (!(rook.flags & UnmovedFlag) || isAttacked(o, passed)) {
            state = Unset;
            return false;
        }
        squares[rookFrom] = 0;
        movePieceOn(*this, rook, passed);
        rook.flags &= uint8_t(~UnmovedFlag);
        u.rookDestinationCodeBefore = squares[passed];
        squares[passed] = uint8_t(squareCode(rook.index, Rook, s));
        u.castled = 1;
        state = Castled;
    }

    enPassantIndex = -1;

    if (m.captured >= 0) {
        PieceEntry& victim = pieces[o][m.captured];
        if (victim.type == Rook && (pieces[o][KingSlot].flags & UnmovedFlag)) {
            if (victim.square == castlingRooks[o][0] && castlingRightAvailable(o, 0))
                hashKey ^= castleKey(o, 0);
            else if (victim.square == castlingRooks[o][1] && castlingRightAvailable(o, 1))
                hashKey ^= castleKey(o, 1);
        }
        u.capturedType = uint8_t(victim.type);
        squares[victim.square] = 0;
        removePieceFrom(*this, victim);
        victim.type = NoPiece;
    }

    if (mover.type == Pawn && (mover.flags & UnmovedFlag) && (m.to - m.from == 16 || m.to - m.from == -16)) {
        enPassantIndex = mover.index;
        hashKey ^= enPassantKey(m.to, s);
    }

    u.moverWasUnmoved = mover.flags & UnmovedFlag;
    squares[m.from] = 0;
    mover.flags &= uint8_t(~UnmovedFlag);

    if (m.promotion > 0) {
        removePieceFrom(*this, mover);
        mover.square = m.to;
        mover.type = m.promotion;
        addPieceTo(*this, mover);
    } else {
        movePieceOn(*this, mover, m.to);
    }
    u.destinationCodeBefore = squares[m.to];
    squares[m.to] = uint8_t(squareCode(mover.index, mover.type, s));
    u.piecesMoved = 1;

    // A GUI may play on far past the fifty-move rule: a byte would wrap.
    u.halfmoveBefore = uint16_t(halfmoveClock < 65535 ? halfmoveClock : 65535);
    u.repetitionPeakBefore = repetitionPeak;
    if (mover.type != Pawn && m.captured < 0 && m.promotion <= 0) {
        u.irreversible = 0;
        ++halfmoveClock;
    } else {
        u.irreversible = 1;
        halfmoveClock = 0;
        repetitionPeak = 0;
    }

    hashKey ^= Zobrist.sideKey;
    u.hashAfter = hashKey;
    if (s == Black) ++fullmoveNumber;

    bool legal;
    if (u.stateBefore == Check)
        legal = (m.flags & MoveFlagLegal) || legalAfterEvasion(u);
    else
        legal = legalAfterMove(u);
    if (!legal) {
        state = Unset;
        return false;
    }

    if (findCheckers(u)) state = Check;

    if (ruleDrawAfter(*this, m.captured >= 0 || m.promotion > 0)) {
        // The game is over and the turn does not pass.
        hasMatingMaterial[0] = u.positionHead[offsetof(BoardPosition, hasMatingMaterial)];
        hasMatingMaterial[1] = u.positionHead[offsetof(BoardPosition, hasMatingMaterial) + 1];
        u.stateAfter = uint8_t(state);
        MORVANE_CHECK_CONSISTENT(*this);
        return true;
    }

    u.sideSwitched = 1;
    u.stateAfter = uint8_t(state);
    if (m.captured >= 0 && !lateGame[s]) lateGame[s] = passesLateGameTest(sides[o]) ? 1 : 0;
    checkCount = int8_t(u.newCheckCount);
    checkers[0] = u.newCheckers[0];
    checkers[1] = u.newCheckers[1];
    sideToMove = o;
    MORVANE_CHECK_CONSISTENT(*this);
    return true;
}

void Board::unmakeMove() {
    --historyCount;
    const UndoInfo& u = history[historyCount];
    const Move& m = u.move;
    // The turn, the state, the checkers, the en-passant pawn, the late-game
    // and mating-material flags: all as they were, in one copy.
    restorePositionHead(*this, u);
    if (u.piecesMoved) {
        const int s = sideToMove, o = opposite(s);
        if (s == Black) --fullmoveNumber;
        // The mover's slot is recorded: no need to read it back from its square.
        PieceEntry& mover = pieces[s][u.moverIndex];
        if (m.promotion > 0) {
            removeFromSide<false>(*this, s, mover.type, m.to);
            mover.square = m.from;
            mover.type = Pawn;
            addToSide<false>(*this, s, Pawn, m.from);
        } else {
            moveInSide<false>(*this, s, mover.type, m.to, m.from);
            mover.square = m.from;
        }
        squares[m.to] = u.destinationCodeBefore;
        mover.flags |= u.moverWasUnmoved;
        squares[m.from] = uint8_t(squareCode(mover.index, mover.type, s));
        if (m.captured >= 0) {
            PieceEntry& victim = pieces[o][m.captured];
            victim.type = int8_t(u.capturedType);
            squares[victim.square] = uint8_t(squareCode(victim.index, victim.type, o));
            addToSide<false>(*this, o, victim.type, victim.square);
        }
        if (u.rookIndex >= 0) {
            PieceEntry& rook = pieces[s][u.rookIndex];
            squares[u.rookTo] = u.rookDestinationCodeBefore;
            moveInSide<false>(*this, s, Rook, u.rookTo, u.rookFrom);
            rook.square = u.rookFrom;
            rook.flags |= UnmovedFlag;
            squares[u.rookFrom] = uint8_t(squareCode(rook.index, Rook, s));
        }
        occupancy[0] = u.occupancyBefore[0];
        occupancy[1] = u.occupancyBefore[1];
        restoreScores(*this, u);
        halfmoveClock = u.halfmoveBefore;
        repetitionPeak = u.repetitionPeakBefore;
    } else if (u.castled) {
        // Only a Fischer random castling moves its pieces without piecesMoved.
        uncastle960(u);
    }
    hashKey = u.hashBefore;
    MORVANE_CHECK_CONSISTENT(*this);
}

void Board::makeNullMove(UndoInfo& u) {
    u.hashBefore = hashKey;
    u.stateAfter = uint8_t(state);
    u.enPassantBefore = enPassantIndex;
    if (enPassantIndex >= 0) {
        const int pawnColour = opposite(sideToMove);
        hashKey ^= enPassantKey(pieces[pawnColour][enPassantIndex].square, pawnColour);
        enPassantIndex = -1;
    }
    sideToMove = opposite(sideToMove);
    hashKey ^= Zobrist.sideKey;
}

void Board::unmakeNullMove(const UndoInfo& u) {
    sideToMove = opposite(sideToMove);
    enPassantIndex = u.enPassantBefore;
    hashKey = u.hashBefore;
    state = u.stateAfter;
}

bool Board::checkRuleDraws(bool materialChanged) { return ruleDrawAfter(*this, materialChanged); }

void Board::updateGameEnd() {
    if (isGameOver(state)) return;
    // With no history slot left no move can be tried; leave the state alone.
    if (historyCount >= HistorySize - 1) return;
    bool anyLegal = false;
    {
        MovesGenerator generator(*this);
        for (;;) {
            Move& move = generator.nextMove();
            if (move.to < 0) break;
            const bool accepted = makeMove(move);
            unmakeMove();
            if (accepted) {
                anyLegal = true;
                break;
            }
        }
    }
    if (!anyLegal && state != Unset) state = state == Check ? Checkmate : Stalemate;
    if (historyCount > 0) history[historyCount - 1].stateAfter = uint8_t(state);
}

}  // namespace morvane

// Fischer random castling: the king and the castling rook may start on any
// files of the back rank and end on the usual castled squares. The move is
// written as the king taking its own rook, which no other move does.
#include "board/board.h"
#include "board/consistency.h"
#include "board/piece_bookkeeping.h"
#include "board/zobrist.h"

namespace morvane {

namespace {

constexpr int backRankOf(int colour) { return colour == White ? 0 : 56; }

// Castled squares: king g/c, rook f/d, as in normal chess.
constexpr int kingTarget(int colour, int side) { return backRankOf(colour) + (side == 0 ? 6 : 2); }
constexpr int rookTarget(int colour, int side) { return backRankOf(colour) + (side == 0 ? 5 : 3); }

bool isPieceOn(const Board& board, int square, int colour, int type) {
    const uint8_t code = board.squares[square];
    return !isEmptyCode(code) && codeColour(code) == colour && codeType(code) == type;
}

}  // namespace

bool Board::isCastling960(const Move& m) const {
    if (!chess960 || m.from < 0 || m.from > 63 || m.to < 0 || m.to > 63) return false;
    const int s = sideToMove;
    return isPieceOn(*this, m.from, s, King) && isPieceOn(*this, m.to, s, Rook) &&
           (m.to == castlingRooks[s][0] || m.to == castlingRooks[s][1]);
}

bool Board::isCastlingCandidate960(const Move& m) const {
    if (!isCastling960(m) || m.captured >= 0 || m.promotion != 0 || checkCount > 0) return false;
    const int s = sideToMove;
    return (pieces[s][KingSlot].flags & UnmovedFlag) &&
           (pieces[s][codeIndex(squares[m.to])].flags & UnmovedFlag);
}

Move Board::castlingMove(int side) const {
    Move m;
    const int s = sideToMove;
    m.from = int8_t(kingSquare(s));
    m.to = chess960 ? castlingRooks[s][side] : int8_t(m.from + (side == 0 ? 2 : -2));
    return m;
}

bool Board::makeCastling960(UndoInfo& u, PieceEntry& king) {
    const int s = sideToMove, o = opposite(s);
    const Move& m = u.move;
    auto refuse = [this] {
        state = Unset;
        return false;
    };
    if (checkCount > 0 || !(king.flags & UnmovedFlag) || m.captured >= 0 || m.promotion != 0) return refuse();
    const int side = m.to == castlingRooks[s][0] ? 0 : m.to == castlingRooks[s][1] ? 1 : -1;
    if (side < 0 || (squares[m.to] & 0x0F) != pieceCode(Rook, s)) return refuse();
    PieceEntry& rook = pieces[s][codeIndex(squares[m.to])];
    if (!(rook.flags & UnmovedFlag)) return refuse();
    const int kingFrom = m.from, rookFrom = m.to;
    const int kingTo = kingTarget(s, side), rookTo = rookTarget(s, side);
    const auto& between = lineTables->between;
    // Every square either piece passes or lands on is empty, the two aside.
    const uint64_t path =
        (between[kingFrom][kingTo] | squareBit(kingTo) | between[rookFrom][rookTo] | squareBit(rookTo)) &
        ~(squareBit(kingFrom) | squareBit(rookFrom));
    if (allOccupancy() & path) return refuse();
    // The squares the king crosses; the one it lands on is the legality test's.
    for (uint64_t crossed = between[kingFrom][kingTo]; crossed; crossed &= crossed - 1)
        if (isAttacked(o, __builtin_ctzll(crossed))) return refuse();

    // The king gives up both rights of its side.
    for (int wing = 0; wing < 2; ++wing)
        if (castlingRightAvailable(s, wing)) hashKey ^= castleKey(s, wing);

    u.castled = 2;
    u.rookIndex = rook.index;
    u.rookFrom = int8_t(rookFrom);
    u.rookTo = int8_t(rookTo);
    enPassantIndex = -1;
    u.moverWasUnmoved = UnmovedFlag;
    squares[kingFrom] = 0;
    squares[rookFrom] = 0;
    // Bitboards are moved by exclusive or: a piece that stays is not moved.
    if (kingTo != kingFrom) movePieceOn(*this, king, kingTo);
    if (rookTo != rookFrom) movePieceOn(*this, rook, rookTo);
    king.flags &= uint8_t(~UnmovedFlag);
    rook.flags &= uint8_t(~UnmovedFlag);
    squares[kingTo] = uint8_t(squareCode(KingSlot, King, s));
    squares[rookTo] = uint8_t(squareCode(rook.index, Rook, s));
    // piecesMoved stays 0: castled = 2 sends unmakeMove to uncastle960.
    state = Castled;

    // The rest of makeMove for a quiet king move.
    u.halfmoveBefore = uint8_t(halfmoveClock);
    u.repetitionPeakBefore = repetitionPeak;
    u.irreversible = 0;
    ++halfmoveClock;
    hashKey ^= Zobrist.sideKey;
    u.hashAfter = hashKey;
    if (s == Black) ++fullmoveNumber;
    // The king's square, not m.to, which is the rook's.
    if (isAttacked(o, kingTo)) return refuse();
    if (findCheckers960(u)) state = Check;
    if (checkRuleDraws(false)) {
        // The game is over and the turn does not pass.
        u.stateAfter = uint8_t(state);
        MORVANE_CHECK_CONSISTENT(*this);
        return true;
    }
    u.sideSwitched = 1;
    u.stateAfter = uint8_t(state);
    checkCount = int8_t(u.newCheckCount);
    checkers[0] = u.newCheckers[0];
    checkers[1] = u.newCheckers[1];
    sideToMove = o;
    MORVANE_CHECK_CONSISTENT(*this);
    return true;
}

void Board::uncastle960(const UndoInfo& u) {
    const int s = sideToMove;
    if (s == Black) --fullmoveNumber;
    PieceEntry& king = pieces[s][KingSlot];
    PieceEntry& rook = pieces[s][u.rookIndex];
    const int kingFrom = u.move.from, kingTo = king.square;
    squares[kingTo] = 0;
    squares[u.rookTo] = 0;
    if (kingTo != kingFrom) moveInSide(*this, s, King, kingTo, kingFrom);
    if (u.rookTo != u.rookFrom) moveInSide(*this, s, Rook, u.rookTo, u.rookFrom);
    king.square = int8_t(kingFrom);
    rook.square = u.rookFrom;
    king.flags |= UnmovedFlag;
    rook.flags |= UnmovedFlag;
    squares[kingFrom] = uint8_t(squareCode(KingSlot, King, s));
    squares[u.rookFrom] = uint8_t(squareCode(rook.index, Rook, s));
    occupancy[0] = u.occupancyBefore[0];
    occupancy[1] = u.occupancyBefore[1];
    halfmoveClock = u.halfmoveBefore;
    repetitionPeak = u.repetitionPeakBefore;
}

// The castling field in Fischer random mode: K and Q name the outermost rook
// of a wing, a file letter names the rook on that file (upper case White).
// Another letter refuses the text, as do two rooks named for one wing.
bool Board::readCastling960(const char*& p) {
    bool given[2][2] = {};
    for (; *p && static_cast<unsigned char>(*p) > 32 && static_cast<unsigned char>(*p) <= 127; ++p) {
        const char c = *p;
        const bool white = c >= 'A' && c <= 'Z';
        const int colour = white ? White : Black;
        const char upper = white ? c : char(c - 'a' + 'A');
        const int back = backRankOf(colour);
        const int king = kingSquare(colour);
        if (upper != 'K' && upper != 'Q' && (upper < 'A' || upper > 'H')) return false;
        // As in normal chess, a right without its king and rook in place is dropped.
        if (pieces[colour][KingSlot].type != King || king < back || king > back + 7) continue;
        int rookSquare = -1;
        if (upper == 'K') {
            for (int sq = back + 7; sq > king && rookSquare < 0; --sq)
                if (isPieceOn(*this, sq, colour, Rook)) rookSquare = sq;
        } else if (upper == 'Q') {
            for (int sq = back; sq < king && rookSquare < 0; ++sq)
                if (isPieceOn(*this, sq, colour, Rook)) rookSquare = sq;
        } else if (upper >= 'A' && upper <= 'H') {
            rookSquare = back + (upper - 'A');
            if (!isPieceOn(*this, rookSquare, colour, Rook)) rookSquare = -1;
        }
        if (rookSquare < 0) continue;
        const int side = rookSquare > king ? 0 : 1;
        // One right a wing: a second letter for the same wing must name the same rook.
        if (given[colour][side] && castlingRooks[colour][side] != rookSquare) return false;
        given[colour][side] = true;
        castlingRooks[colour][side] = int8_t(rookSquare);
        pieces[colour][KingSlot].flags |= UnmovedFlag;
        pieces[colour][codeIndex(squares[rookSquare])].flags |= UnmovedFlag;
    }
    return true;
}

// X-FEN: K or Q for the outermost rook of its wing, else the rook's file.
char* Board::writeCastling960(char* out) const {
    for (int colour : {White, Black}) {
        for (int side = 0; side < 2; ++side) {
            if (!castlingRightAvailable(colour, side)) continue;
            const int rook = castlingRooks[colour][side];
            const int back = backRankOf(colour);
            bool outermost = true;
            for (int sq = side == 0 ? back + 7 : back; sq != rook; sq += side == 0 ? -1 : 1)
                if (isPieceOn(*this, sq, colour, Rook)) outermost = false;
            char letter = outermost ? (side == 0 ? 'K' : 'Q') : char('A' + fileOf(rook));
            if (colour == Black) letter = char(letter - 'A' + 'a');
            *out++ = letter;
        }
    }
    return out;
}

}  // namespace morvane

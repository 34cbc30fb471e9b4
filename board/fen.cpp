#include <cctype>

#include "board/board.h"

namespace morvane {

PieceType pieceTypeFromLetter(char letter) {
    switch (letter) {
        case 'P':
            return Pawn;
        case 'N':
            return Knight;
        case 'B':
            return Bishop;
        case 'R':
            return Rook;
        case 'Q':
            return Queen;
        case 'K':
            return King;
        default:
            return NoPiece;
    }
}

char pieceLetter(int type) {
    static constexpr char Letters[8] = {0, 'P', 'N', 'B', 'R', 'Q', 'K', 0};
    return type >= 0 && type < 8 ? Letters[type] : 0;
}

namespace {

inline bool isSeparator(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= 32 || u > 127;
}

inline const char* skipSeparators(const char* p) {
    while (*p && isSeparator(*p)) ++p;
    return p;
}

// Leading decimal digits of at most `limit` characters; clamps instead of
// overflowing. Sets `found` when there was a digit.
int readNumber(const char*& p, int limit, bool& found) {
    int value = 0;
    found = false;
    for (int i = 0; i < limit && *p >= '0' && *p <= '9'; ++i, ++p) {
        found = true;
        if (value < 100000000) value = value * 10 + (*p - '0');
    }
    return value;
}

bool isPieceOn(const Board& board, int square, int colour, int type) {
    const uint8_t code = board.squares[square];
    return !isEmptyCode(code) && codeColour(code) == colour && codeType(code) == type;
}

}  // namespace

bool Board::placePiece(PieceEntry entry) {
    if (entry.type <= NoPiece || entry.type > King || entry.square < 0 || entry.square > 63) return false;
    if (!isEmptyCode(squares[entry.square])) return false;
    const int colour = entry.flags & 1;
    PieceEntry* list = pieces[colour];
    int slot = -1;
    if (entry.type == Pawn && list[fileOf(entry.square)].type == NoPiece) slot = fileOf(entry.square);
    if (slot < 0) {
        static constexpr int RangeFirst[7] = {0, 0, 8, 10, 12, 14, 15};
        static constexpr int RangeLast[7] = {0, 7, 9, 11, 13, 14, 15};
        for (int i = RangeFirst[entry.type]; i <= RangeLast[entry.type] && slot < 0; ++i)
            if (list[i].type == NoPiece) slot = i;
        for (int i = 0; i < KingSlot && slot < 0; ++i)
            if (list[i].type == NoPiece) slot = i;
    }
    if (slot < 0) return false;
    if (entry.type == Pawn && slot >= 8) strayPawnSlots = 1;
    entry.index = int8_t(slot);
    list[slot] = entry;
    squares[entry.square] = uint8_t(squareCode(slot, entry.type, colour));
    addPiece(list[slot]);
    // A piece put on a board in play starts a new set-up: the moves in the
    // history no longer lead to this position, and until finishSetup has
    // checked it there is no game to play on.
    historyCount = 0;
    state = Unset;
    return true;
}

bool Board::setFromFen(const char* text) {
    clear();
    const char* p = text ? text : InitialFen;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;

    // Eight ranks of exactly eight squares, "/" between them: a square too
    // many or too few would shift every piece after it.
    for (int rank = 7; rank >= 0; --rank) {
        if (rank < 7 && *p++ != '/') return false;
        for (int file = 0; file < 8;) {
            const char c = *p++;
            if (c >= '1' && c <= '8') {
                file += c - '0';
                if (file > 8) return false;
                continue;
            }
            const int type = pieceTypeFromLetter(char(std::toupper(static_cast<unsigned char>(c))));
            if (type == NoPiece) return false;  // also the end of the text inside the placement
            const int colour = std::isupper(static_cast<unsigned char>(c)) ? White : Black;
            const int initialRank = colour == White ? 1 : 6;
            const bool unmoved = type == Pawn && rank == initialRank;
            // No free slot: a seventeenth piece, which no game has.
            if (!placePiece(PieceEntry{int8_t(makeSquare(file, rank)), -1, int8_t(type),
                                       uint8_t(colour | (unmoved ? UnmovedFlag : 0))}))
                return false;
            ++file;
        }
    }

    // Side to move.
    p = skipSeparators(p);
    if (!*p) return finishSetup();
    if (*p == 'w') {
        sideToMove = White;
    } else if (*p == 'b') {
        sideToMove = Black;
    } else {
        return false;
    }
    ++p;

    // Castling rights. GUIs often carry rights the pieces no longer have:
    // a right without its king and rook at home is dropped.
    p = skipSeparators(p);
    if (!*p) return finishSetup();
    if (*p == '-') {
        ++p;
    } else {
        for (; *p && !isSeparator(*p); ++p) {
            const char c = *p;
            const int colour = (c == 'K' || c == 'Q') ? White : Black;
            int rookFile;
            if (c == 'K' || c == 'k') {
                rookFile = 7;
            } else if (c == 'Q' || c == 'q') {
                rookFile = 0;
            } else {
                return false;
            }
            const int homeRank = colour == White ? 0 : 7;
            const int kingHome = makeSquare(4, homeRank), rookHome = makeSquare(rookFile, homeRank);
            if (!isPieceOn(*this, kingHome, colour, King) || !isPieceOn(*this, rookHome, colour, Rook))
                continue;
            pieces[colour][codeIndex(squares[kingHome])].flags |= UnmovedFlag;
            pieces[colour][codeIndex(squares[rookHome])].flags |= UnmovedFlag;
        }
    }

    // En passant: a square that is not the empty one just passed over by a
    // pawn of the side not to move, with the square it started from empty
    // too, is a stale field and dropped; a text that names no square is refused.
    p = skipSeparators(p);
    if (!*p) return finishSetup();
    if (*p == '-') {
        ++p;
    } else {
        const char fileLetter = p[0];
        if (fileLetter < 'a' || fileLetter > 'h') return false;
        const char rankDigit = p[1];
        if (rankDigit < '1' || rankDigit > '8') return false;
        p += 2;
        const int target = makeSquare(fileLetter - 'a', rankDigit - '1');
        const int mover = opposite(sideToMove);
        const int expectedRank = sideToMove == White ? 5 : 2;
        const int behind = sideToMove == White ? target - 8 : target + 8;
        const int start = sideToMove == White ? target + 8 : target - 8;
        if (rankOf(target) == expectedRank && isEmptyCode(squares[target]) && isEmptyCode(squares[start]) &&
            isPieceOn(*this, behind, mover, Pawn))
            enPassantIndex = int8_t(codeIndex(squares[behind]));
    }

    // Halfmove clock: at most four characters of its field.
    p = skipSeparators(p);
    if (!*p) return finishSetup();
    {
        bool found;
        const char* field = p;
        halfmoveClock = readNumber(p, 4, found);
        // The unread rest of a field of up to four characters is skipped.
        while (*p && !isSeparator(*p) && p - field < 4) ++p;
    }

    // Fullmove number.
    p = skipSeparators(p);
    if (!*p) return finishSetup();
    {
        bool found;
        const int number = readNumber(p, 9, found);
        if (found) fullmoveNumber = number;
    }
    return finishSetup();
}

// What a game can reach: no pawn on the first or last rank, at most eight
// pawns a side, and no more pieces beyond the initial set than the missing
// pawns can have become (a second bishop on one shade is one of them).
bool Board::isReachableMaterial() const {
    constexpr uint64_t EdgeRanks = 0xFF000000000000FFULL;
    for (int colour = Black; colour <= White; ++colour) {
        const SideInfo& side = sides[colour];
        if (side.byType[Pawn] & EdgeRanks) return false;
        const uint8_t* n = side.typeCounts;
        auto beyond = [](int count, int initial) { return count > initial ? count - initial : 0; };
        const int promoted = beyond(n[2 * Knight], 2) + beyond(n[2 * Bishop], 1) +
                             beyond(n[2 * Bishop + 1], 1) + beyond(n[2 * Rook], 2) + beyond(n[2 * Queen], 1);
        if (n[2 * Pawn] + promoted > 8) return false;
    }
    return true;
}

bool Board::finishSetup() {
    const int s = sideToMove, o = opposite(s);
    // Validation needs the tables, and the end-of-game test a history to try moves in.
    if (!attackTables || !lineTables || !directionIndex || !stepTable || !history) {
        state = Unset;
        return false;
    }
    state = Normal;
    // Every attack test reads the king from slot 15: exactly one king a side.
    for (int colour = Black; colour <= White; ++colour) {
        if (pieces[colour][KingSlot].type != King || sides[colour].typeCounts[2 * King] != 1) {
            state = Unset;
            return false;
        }
    }
    if (!isReachableMaterial()) {
        state = Unset;
        return false;
    }
    if (isAttacked(s, kingSquare(o))) {
        state = Unset;
        return false;
    }
    if (isAttacked(o, kingSquare(s))) state = Check;
    // Three checkers cannot arise in a game: refuse them before the draw rules
    // could accept the position as a finished game.
    const int count = countCheckers(o, kingSquare(s));
    if (count > 2) {
        state = Unset;
        return false;
    }
    if (count > 0) state = Check;
    if (checkRuleDraws()) return true;
    for (int colour = Black; colour <= White; ++colour)
        lateGame[colour] = passesLateGameTest(sides[opposite(colour)]) ? 1 : 0;
    updateGameEnd();
    return true;
}

bool Board::restartHistory() {
    char fen[128];
    UndoInfo storage[4];
    Board trial(storage);
    trial.ruleDrawsDisabled = ruleDrawsDisabled;
    if (!toFen(fen) || !trial.setFromFen(fen)) return false;
    return setFromFen(fen);
}

bool Board::toFen(char* buffer) const {
    if (!buffer) return false;
    char* out = buffer;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const uint8_t code = squares[makeSquare(file, rank)];
            if (isEmptyCode(code)) {
                ++empty;
                continue;
            }
            if (empty) *out++ = char('0' + empty);
            empty = 0;
            const char letter = pieceLetter(codeType(code));
            *out++ = codeColour(code) == White ? letter : char(std::tolower(letter));
        }
        if (empty) *out++ = char('0' + empty);
        if (rank > 0) *out++ = '/';
    }
    *out++ = ' ';
    *out++ = sideToMove == White ? 'w' : 'b';
    *out++ = ' ';
    const char* start = out;
    static constexpr char Rights[4] = {'K', 'Q', 'k', 'q'};
    for (int i = 0; i < 4; ++i) {
        const int colour = i < 2 ? White : Black;
        const int side = i & 1;
        const PieceEntry& king = pieces[colour][KingSlot];
        const int corner = (colour == White ? 0 : 56) + (side == 0 ? 7 : 0);
        if (king.type == King && (king.flags & UnmovedFlag) && isPieceOn(*this, corner, colour, Rook) &&
            (pieces[colour][codeIndex(squares[corner])].flags & UnmovedFlag))
            *out++ = Rights[i];
    }
    if (out == start) *out++ = '-';
    *out++ = ' ';
    if (enPassantIndex >= 0) {
        const int pawn = pieces[opposite(sideToMove)][enPassantIndex].square;
        *out++ = char('a' + fileOf(pawn));
        *out++ = char('1' + rankOf(pawn) + (sideToMove == White ? 1 : -1));
    } else {
        *out++ = '-';
    }
    auto writeNumber = [&out](int value) {
        char digits[12];
        int n = 0;
        unsigned v = value < 0 ? 0u : unsigned(value);
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (n) *out++ = digits[--n];
    };
    *out++ = ' ';
    writeNumber(halfmoveClock);
    *out++ = ' ';
    writeNumber(fullmoveNumber);
    *out = '\0';
    return true;
}

}  // namespace morvane

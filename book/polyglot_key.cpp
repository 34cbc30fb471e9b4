#include "book/polyglot_key.h"

#include "book/polyglot_random.h"

namespace morvane {

namespace {

// The format numbers its kinds black pawn 0, white pawn 1, ..., white king 11.
int pieceKind(int type, int colour) { return 2 * (type - Pawn) + (colour == White ? 1 : 0); }

// The book keys an en-passant file only where a capture could follow: a
// pawn of the side to move beside the pawn that double-stepped. Whether that
// capture is legal (a pinned pawn) does not matter to the format.
bool enPassantCounts(const Board& board, int& file) {
    if (board.enPassantIndex < 0) return false;
    const int mover = board.sideToMove;
    const int pushed = board.pieces[opposite(mover)][board.enPassantIndex].square;
    file = fileOf(pushed);
    for (int step : {-1, 1}) {
        const int besideFile = file + step;
        if (besideFile < 0 || besideFile > 7) continue;
        const uint8_t code = board.squares[makeSquare(besideFile, rankOf(pushed))];
        if (codeType(code) == Pawn && codeColour(code) == mover) return true;
    }
    return false;
}

}  // namespace

uint64_t polyglotKey(const Board& board) {
    uint64_t key = 0;
    for (int square = 0; square < 64; ++square) {
        const uint8_t code = board.squares[square];
        if (isEmptyCode(code)) continue;
        key ^= PolyglotRandom[64 * pieceKind(codeType(code), codeColour(code)) + square];
    }
    // White short, white long, black short, black long; side 0 is the king side.
    const int castleOrder[4][2] = {{White, 0}, {White, 1}, {Black, 0}, {Black, 1}};
    for (int i = 0; i < 4; ++i)
        if (board.castlingRightAvailable(castleOrder[i][0], castleOrder[i][1]))
            key ^= PolyglotRandom[PolyglotCastleOffset + i];
    int file = 0;
    if (enPassantCounts(board, file)) key ^= PolyglotRandom[PolyglotEnPassantOffset + file];
    if (board.sideToMove == White) key ^= PolyglotRandom[PolyglotTurnOffset];
    return key;
}

}  // namespace morvane

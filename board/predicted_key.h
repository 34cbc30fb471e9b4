// The hash and pawn keys a move leads to, computed before the move is made so
// that the table items of the next position can load while makeMove runs.
#pragma once

#include "board/board.h"
#include "board/zobrist.h"

namespace morvane {

struct PredictedKeys {
    uint64_t hash;
    uint64_t pawn;
};

// Exact for ordinary moves, captures and promotions. Castling, lost castling
// rights and a new en-passant pawn are left out: the keys only choose what to
// prefetch, and a wrong guess costs one idle load.
inline PredictedKeys predictedKeysAfter(const Board& board, const Move& move) {
    const int s = board.sideToMove, o = opposite(s);
    const int from = move.from & 63, to = move.to & 63;
    const int type = codeType(board.squares[from]);
    const int arriving = move.promotion > 0 ? move.promotion & 7 : type;
    PredictedKeys keys{board.hashKey ^ Zobrist.sideKey ^ pieceKey(from, s, type) ^ pieceKey(to, s, arriving),
                       board.pawnKey};
    if (type == Pawn) keys.pawn ^= pieceKey(from, s, Pawn) ^ (arriving == Pawn ? pieceKey(to, s, Pawn) : 0);
    if (board.enPassantIndex >= 0) keys.hash ^= enPassantKey(board.pieces[o][board.enPassantIndex].square, o);
    if (move.captured >= 0) {
        const PieceEntry& victim = board.pieces[o][move.captured & 15];
        const uint64_t victimKey = pieceKey(victim.square, o, victim.type);
        keys.hash ^= victimKey;
        if (victim.type == Pawn) keys.pawn ^= victimKey;
    }
    return keys;
}

}  // namespace morvane

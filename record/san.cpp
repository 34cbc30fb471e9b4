#include "record/san.h"

#include "movegen/moves_generator.h"

namespace morvane {

namespace {

// Another accepted move to the same square with the same promotion.
struct Rival {
    int8_t from;
    int8_t type;
};
// A side has at most 16 pieces, each with one move to a given square and
// promotion.
constexpr int MaxRivals = PieceSlots;

}  // namespace

bool formatSan(Board& board, const Move& move, char* buffer) {
    Rival rivals[MaxRivals];
    int rivalCount = 0;
    bool found = false;
    int stateAfter = Unset;
    bool givesCheck = false;
    {
        MovesGenerator generator(board);
        for (;;) {
            const Move m = generator.nextMove();
            if (m.to < 0) break;
            const int type = codeType(board.squares[m.from]);
            const bool accepted = board.makeMove(m);
            if (m.sameAs(move)) {
                found = true;
                // A refused move leaves the state unset; the end-of-game test
                // would then only walk a half-made position.
                if (accepted) board.updateGameEnd();
                stateAfter = board.state;
                // A check that ends the game by a draw rule is still a check.
                givesCheck = accepted && board.history[board.historyCount - 1].newCheckCount > 0;
            }
            board.unmakeMove();
            if (accepted && m.to == move.to && m.promotion == move.promotion && rivalCount < MaxRivals)
                rivals[rivalCount++] = Rival{m.from, int8_t(type)};
        }
    }
    // Only now is the from-square known to be on the board.
    if (!found) return false;

    const int type = codeType(board.squares[move.from]);
    const int fromFile = fileOf(move.from), fromRank = rankOf(move.from);
    int candidates = 0, sameFile = 0, sameRank = 0;
    for (int i = 0; i < rivalCount; ++i) {
        if (rivals[i].type != type) continue;
        ++candidates;
        if (fileOf(rivals[i].from) == fromFile) ++sameFile;
        if (rankOf(rivals[i].from) == fromRank) ++sameRank;
    }

    char* out = buffer;
    const int sideways = fileOf(move.to) - fromFile;
    // A Fischer random castling is the king onto its own rook: the wing is
    // the rook's side.
    if (type == King &&
        (((sideways == 2 || sideways == -2) && !board.chess960) || board.isCastling960(move))) {
        for (const char* c = sideways > 0 ? "O-O" : "O-O-O"; *c; ++c) *out++ = *c;
    } else {
        const bool captures = move.captured >= 0;
        if (type != Pawn) *out++ = pieceLetter(type);
        if (candidates > 1 || (type == Pawn && captures)) {
            if (sameFile <= 1) {
                *out++ = char('a' + fromFile);
            } else if (sameRank <= 1) {
                *out++ = char('1' + fromRank);
            } else {
                *out++ = char('a' + fromFile);
                *out++ = char('1' + fromRank);
            }
        }
        if (captures) *out++ = 'x';
        *out++ = char('a' + fileOf(move.to));
        *out++ = char('1' + rankOf(move.to));
        if (move.promotion > 0) {
            *out++ = '=';
            *out++ = pieceLetter(move.promotion);
        }
    }
    if (stateAfter == Checkmate)
        *out++ = '#';
    else if (givesCheck)
        *out++ = '+';
    *out = '\0';
    return true;
}

}  // namespace morvane

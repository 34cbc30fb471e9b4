#include "book/book_moves.h"

#include "movegen/moves_generator.h"

namespace morvane {

namespace {

// The format's promotion codes 1 to 4: knight, bishop, rook, queen.
constexpr int PromotionTypes[5] = {NoPiece, Knight, Bishop, Rook, Queen};

// Whether the position the last move reached stood on the board before,
// with the same side to move, since the last capture or pawn move.
bool repeatsEarlierPosition(const Board& board) {
    const int n = board.historyCount;
    const int oldest = n - board.halfmoveClock < 0 ? 0 : n - board.halfmoveClock;
    // Position j is the one after history entry j - 1; position 0 the one before entry 0.
    for (int j = n - 2; j >= oldest; j -= 2) {
        const uint64_t key = j == 0 ? board.history[0].hashBefore : board.history[j - 1].hashAfter;
        if (key == board.hashKey) return true;
    }
    return false;
}

}  // namespace

bool decodeBookSquares(const Board& board, uint16_t packed, int& from, int& to, int& promotion) {
    to = makeSquare(packed & 7, (packed >> 3) & 7);
    from = makeSquare((packed >> 6) & 7, (packed >> 9) & 7);
    const int code = (packed >> 12) & 7;
    promotion = code < 5 ? PromotionTypes[code] : -1;
    if (from == to || promotion < 0) return false;
    // King takes own rook on its corner: castling to that side. Fischer
    // random chess writes castling that way itself.
    const uint8_t mover = board.squares[from];
    const uint8_t target = board.squares[to];
    const int homeRank = codeColour(mover) == White ? 0 : 7;
    if (!board.chess960 && codeType(mover) == King && codeType(target) == Rook &&
        codeColour(target) == codeColour(mover) && from == makeSquare(4, homeRank) &&
        (to == makeSquare(7, homeRank) || to == makeSquare(0, homeRank)))
        to = to > from ? from + 2 : from - 2;
    return true;
}

int legalBookMoves(Board& board, const BookEntry* entries, int count, BookMove* out) {
    if (board.state == Unset || isGameOver(board.state)) return 0;
    // The legal moves once, so that the book's squares meet a move exactly
    // as the generator builds it (the victim of an en-passant capture, the
    // promotion piece).
    Move legal[MoveListSize];
    int legalCount = 0;
    {
        MovesGenerator generator(board);
        for (Move move = generator.nextMove(); move.to >= 0 && legalCount < MoveListSize;
             move = generator.nextMove()) {
            const bool accepted = board.makeMove(move);
            board.unmakeMove();
            if (accepted) legal[legalCount++] = move;
        }
    }
    int found = 0;
    for (int i = 0; i < count; ++i) {
        int from = 0, to = 0, promotion = 0;
        if (!decodeBookSquares(board, entries[i].move, from, to, promotion)) continue;
        const Move* match = nullptr;
        for (int k = 0; k < legalCount && match == nullptr; ++k)
            if (legal[k].from == from && legal[k].to == to && legal[k].promotion == promotion)
                match = &legal[k];
        if (match == nullptr) continue;
        int slot = 0;
        while (slot < found && !out[slot].move.sameAs(*match)) ++slot;
        if (slot < found) {
            out[slot].weight += entries[i].weight;
            continue;
        }
        if (found == BookMoveLimit) continue;
        BookMove& entry = out[found++];
        entry.move = *match;
        entry.move.flags = 0;
        entry.move.score = 0;
        entry.weight = entries[i].weight;
        board.makeMove(entry.move);
        // A draw by the rules keeps the turn; no earlier position then needs a look.
        entry.repeats =
            (board.state >= DrawRepetition && board.state <= DrawFiftyMoves) || repeatsEarlierPosition(board);
        board.unmakeMove();
    }
    return found;
}

}  // namespace morvane

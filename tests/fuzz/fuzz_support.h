// What the fuzz targets share: splitting an input into lines, comparing two
// Boards field by field, and an attack test of its own that reads only the
// square array, so it shares no code with the engine's.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"

namespace morvane::fuzz {

// Puts a fresh pipe on standard input; returns its writing end.
inline int newInputPipe() {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    // Descriptor 0 now refers to the new pipe; dup2 closes whatever it referred to before, so
    // repeated calls don't pile up old read ends.
    if (dup2(ends[0], STDIN_FILENO) < 0) std::abort();
    // Standard input keeps its own reference to the read end, so this spare one must go or each
    // call would leak a descriptor.
    close(ends[0]);
    // The caller owns this end: a reader of standard input sees end of file only after it is
    // closed.
    return ends[1];
}

// Loops because write may take only part of the text. On a blocking pipe, a text larger than the
// pipe can hold waits here until something reads the other end.
inline void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::abort();
        done += size_t(n);
    }
}

// Aborting makes the fuzzer treat the broken check as a crash and keep the input that caused it.
[[noreturn]] inline void fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "FAULT: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// The input as lines; the first is a FEN text in most targets.
inline std::vector<std::string> splitLines(const uint8_t* data, size_t size, size_t maxLines) {
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < size && lines.size() < maxLines; ++i) {
        if (data[i] == '\n') {
            // An empty line is kept, so "a\n\nb" gives "a", "" and "b", and an input starting with
            // a newline has an empty first line.
            lines.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    // A last line without a newline still counts, while "a\n" gives one line, not two. Empty input
    // gives no lines, which callers must allow for.
    if (!current.empty() && lines.size() < maxLines) lines.push_back(current);
    return lines;
}

inline std::string fenOf(const Board& board) {
    char text[128];
    board.toFen(text);
    return text;
}

// Everything a position is made of. Slots of captured pieces keep stale
// squares, and checkers past checkCount mean nothing: those are left out.
inline bool samePosition(const Board& a, const Board& b, std::string& difference) {
    // Names the first field that differs. On equality the string is left alone, so it means
    // something only after a false result.
    auto differs = [&difference](const char* field) {
        difference = field;
        return false;
    };
    if (std::memcmp(a.squares, b.squares, sizeof a.squares) != 0) return differs("squares");
    for (int colour = 0; colour < 2; ++colour) {
        for (int slot = 0; slot < PieceSlots; ++slot) {
            const PieceEntry& x = a.pieces[colour][slot];
            const PieceEntry& y = b.pieces[colour][slot];
            if (x.type != y.type) return differs("piece type");
            // Entries are compared slot by slot, so the same pieces held in another slot order
            // count as a difference.
            if (x.type != NoPiece && (x.square != y.square || x.index != y.index || x.flags != y.flags))
                return differs("piece entry");
        }
        const SideInfo& x = a.sides[colour];
        const SideInfo& y = b.sides[colour];
        if (std::memcmp(x.typeCounts, y.typeCounts, sizeof x.typeCounts) != 0 ||
            x.pieceCount != y.pieceCount || std::memcmp(x.byType, y.byType, sizeof x.byType) != 0 ||
            x.pawnsByFile != y.pawnsByFile || x.material != y.material || x.placement[0] != y.placement[0] ||
            x.placement[1] != y.placement[1])
            return differs("side info");
        if (a.occupancy[colour] != b.occupancy[colour]) return differs("occupancy");
        if (a.hasMatingMaterial[colour] != b.hasMatingMaterial[colour]) return differs("mating material");
        if (a.lateGame[colour] != b.lateGame[colour]) return differs("late game");
    }
    if (a.hashKey != b.hashKey) return differs("hash key");
    if (a.sideToMove != b.sideToMove) return differs("side to move");
    if (a.state != b.state) return differs("state");
    if (a.checkCount != b.checkCount) return differs("check count");
    // The counts are equal by now; the bound of 2 keeps the loop within two entries even if the
    // count is larger.
    for (int i = 0; i < a.checkCount && i < 2; ++i)
        if (a.checkers[i] != b.checkers[i]) return differs("checkers");
    if (a.enPassantIndex != b.enPassantIndex) return differs("en passant");
    if (a.halfmoveClock != b.halfmoveClock) return differs("halfmove clock");
    if (a.fullmoveNumber != b.fullmoveNumber) return differs("fullmove number");
    if (a.historyCount != b.historyCount) return differs("history count");
    if (a.repetitionPeak != b.repetitionPeak) return differs("repetition peak");
    return true;
}

// --- an attack test from the square array alone ---

inline bool holds(const uint8_t* squares, int file, int rank, int colour, int type) {
    // Callers pass coordinates off the board and rely on this test. Without it, file 8 on rank 3
    // would give index 32, the first square of the next rank.
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return false;
    const uint8_t code = squares[rank * 8 + file];
    return !isEmptyCode(code) && codeColour(code) == colour && codeType(code) == type;
}

inline bool attackedBy(const uint8_t* squares, int target, int by) {
    const int f = target & 7, r = target >> 3;
    // Looks back from the target to where a pawn would stand: for a white attacker on e4 (square
    // 28, f 4, r 3) that is d3 or f3, one rank lower.
    const int pawnRank = by == White ? r - 1 : r + 1;
    if (holds(squares, f - 1, pawnRank, by, Pawn) || holds(squares, f + 1, pawnRank, by, Pawn)) return true;
    static constexpr int Knight8[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                          {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static constexpr int King8[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (const auto& d : Knight8)
        if (holds(squares, f + d[0], r + d[1], by, Knight)) return true;
    for (const auto& d : King8)
        if (holds(squares, f + d[0], r + d[1], by, King)) return true;
    // King8 goes round the compass, so even entries are straight lines for rooks and odd ones
    // diagonals for bishops; the queen fits both. Reordering the table would break this.
    for (int i = 0; i < 8; ++i) {
        const int slider = (i % 2 == 0) ? Rook : Bishop;
        for (int x = f + King8[i][0], y = r + King8[i][1]; x >= 0 && x < 8 && y >= 0 && y < 8;
             x += King8[i][0], y += King8[i][1]) {
            const uint8_t code = squares[y * 8 + x];
            if (isEmptyCode(code)) continue;
            if (codeColour(code) == by && (codeType(code) == slider || codeType(code) == Queen)) return true;
            // The first piece met blocks the ray, whichever side it belongs to.
            break;
        }
    }
    return false;
}

inline int findKing(const uint8_t* squares, int colour) {
    for (int s = 0; s < 64; ++s)
        if (!isEmptyCode(squares[s]) && codeColour(squares[s]) == colour && codeType(squares[s]) == King)
            return s;
    return -1;
}

// The square array after a move the generator lists; false for a castling
// the rules do not allow (the generator lists candidates). Castling also
// needs the king's start and the square it crosses unattacked.
inline bool squaresAfter(const Board& board, const Move& move, uint8_t* squares) {
    std::memcpy(squares, board.squares, 64);
    const int side = board.sideToMove, other = opposite(side);
    const uint8_t mover = squares[move.from];
    const int type = codeType(mover);
    // A pawn changing file onto an empty square can only be en passant. The captured pawn is on
    // the mover's rank and the target's file: from e5 (36) to d6 (43) clears 32 + 3 = 35, d5. This
    // must run before the target is filled.
    if (type == Pawn && (move.from & 7) != (move.to & 7) && isEmptyCode(squares[move.to]))
        squares[(move.from & ~7) | (move.to & 7)] = 0;  // en passant
    if (type == King && (move.to - move.from == 2 || move.to - move.from == -2)) {
        // The rook's corner is on the king's rank: from 4 to 6 gives 4 | 7 = 7, from 4 to 2 gives
        // 0.
        const int corner = move.to > move.from ? (move.from | 7) : (move.from & ~7);
        const uint8_t rook = squares[corner];
        // The empty test comes before codeIndex, so that the slot lookup is made only for a real
        // rook of this side.
        if (!(board.pieces[side][KingSlot].flags & UnmovedFlag) || isEmptyCode(rook) ||
            codeColour(rook) != side || codeType(rook) != Rook ||
            !(board.pieces[side][codeIndex(rook)].flags & UnmovedFlag))
            return false;
        // Both ends are left out. On the long side this covers 1, 2 and 3, so a piece beside the
        // rook also forbids castling, though an attack on that square does not.
        for (int between = std::min<int>(move.from, corner) + 1; between < std::max<int>(move.from, corner);
             ++between)
            if (!isEmptyCode(squares[between])) return false;
        const int crossed = (move.from + move.to) / 2;
        // The king's destination is not tested here; keepsKingSafe does that on the finished
        // array.
        if (attackedBy(squares, move.from, other) || attackedBy(squares, crossed, other)) return false;
        // The rook lands on the square the king crossed: for 4 to 6 it goes from 7 to 5.
        squares[crossed] = squares[corner];
        squares[corner] = 0;
    }
    // A promoted piece gets index 0, not its real slot. The attack tests read only colour and
    // type, so the resulting array must not be used to look up piece entries.
    squares[move.to] = move.promotion > 0 ? uint8_t(squareCode(0, move.promotion, side)) : mover;
    squares[move.from] = 0;
    return true;
}

// Whether a listed move leaves the mover's king safe.
inline bool keepsKingSafe(const Board& board, const Move& move) {
    uint8_t squares[64];
    if (!squaresAfter(board, move, squares)) return false;
    // Searched after the move, so a king move is judged on its new square.
    const int king = findKing(squares, board.sideToMove);
    return king >= 0 && !attackedBy(squares, king, opposite(board.sideToMove));
}

// Whether a legal move attacks the other king.
inline bool givesCheck(const Board& board, const Move& move) {
    uint8_t squares[64];
    // The result is ignored because the move must already be legal; a refused castling would leave
    // the array without the move.
    squaresAfter(board, move, squares);
    const int king = findKing(squares, opposite(board.sideToMove));
    return king >= 0 && attackedBy(squares, king, board.sideToMove);
}

inline bool inCheckFromScratch(const Board& board) {
    // A side without a king counts as not in check.
    const int king = findKing(board.squares, board.sideToMove);
    return king >= 0 && attackedBy(board.squares, king, opposite(board.sideToMove));
}

}  // namespace morvane::fuzz

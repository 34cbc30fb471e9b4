/*
 * Translates between protocol move text and Move values, with the board supplying what the text
 * leaves out. Parsing tries castling text first under Fischer random rules, then reads the
 * squares, looks up the captured piece and ends with the pseudo-legal test. Formatting needs the
 * board only to recognise a castling.
 */
#include "driver/coordinate_move.h"

#include <cstring>
#include <string_view>

namespace morvane {

namespace {

char lowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isFileLetter(char c) { return c >= 'a' && c <= 'h'; }
bool isRankDigit(char c) { return c >= '1' && c <= '8'; }

// Indexed by piece type; the zeros are never written, because formatCoordinateMove tests the range
// first.
constexpr char PromotionLetters[8] = {0, 0, 'n', 'b', 'r', 'q', 0, 0};

// Only the four pieces a pawn may become; any other letter promotes to nothing.
int promotionFromLetter(char c) {
    // The caller passes only a to z, so the shift yields a capital: 'q' becomes 'Q'.
    const int type = pieceTypeFromLetter(static_cast<char>(c - 'a' + 'A'));
    return type >= Knight && type <= Queen ? type : NoPiece;
}

}  // namespace

bool parseCastlingText(const char* text, const Board& board, Move& move) {
    if (text == nullptr) return false;
    std::size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '+' || text[length - 1] == '#')) --length;
    const std::string_view core(text, length);
    int side;
    if (core == "O-O" || core == "0-0")
        side = 0;
    else if (core == "O-O-O" || core == "0-0-0")
        side = 1;
    else
        return false;
    // The move is overwritten even when the answer is false.
    move = board.castlingMove(side);
    return board.isPseudoLegal(move);
}

bool parseCoordinateMove(char* text, const Board& board, Move& move) {
    if (text == nullptr) return false;
    // xboard writes a Fischer random castling as O-O or O-O-O.
    if (board.chess960 && parseCastlingText(text, board, move)) return true;
    std::size_t length = std::strlen(text);
    if (length < 4) return false;
    for (std::size_t i = 0; i < length; ++i) text[i] = lowerCase(text[i]);

    // Clears whatever a failed castling attempt left behind.
    move = Move{};
    if (!isFileLetter(text[0]) || !isRankDigit(text[1]) || !isFileLetter(text[2]) || !isRankDigit(text[3]))
        return false;
    const int from = makeSquare(text[0] - 'a', text[1] - '1');
    const int to = makeSquare(text[2] - 'a', text[3] - '1');
    move.from = static_cast<int8_t>(from);
    move.to = static_cast<int8_t>(to);
    if (length > 4 && text[4] >= 'a' && text[4] <= 'z')
        move.promotion = static_cast<int8_t>(promotionFromLetter(text[4]));

    const uint8_t moverCode = board.squares[from];
    if (isEmptyCode(moverCode) || codeColour(moverCode) != board.sideToMove) return false;

    // An en-passant capture names the empty square the pawn goes to; the
    // victim stands beside the mover.
    int victimSquare = to;
    const int opponent = opposite(board.sideToMove);
    // For e5d6 the square beside the mover is d5. Only if the opponent's en-passant piece stands
    // there does the victim move from d6 to d5; otherwise this is an ordinary capture.
    if (codeType(moverCode) == Pawn && board.enPassantIndex >= 0 && fileOf(from) != fileOf(to)) {
        const int beside = makeSquare(fileOf(to), rankOf(from));
        if (board.pieces[opponent][board.enPassantIndex].square == beside) victimSquare = beside;
    }
    const uint8_t victimCode = board.squares[victimSquare];
    // A piece of the mover's own colour on the target is not recorded as captured; isPseudoLegal
    // judges such a move.
    if (!isEmptyCode(victimCode) && codeColour(victimCode) == opponent)
        move.captured = static_cast<int8_t>(codeIndex(victimCode));
    return board.isPseudoLegal(move);
}

bool formatCoordinateMove(const Move& move, char* buffer, bool withPrefix) {
    if (move.from < 0 || move.to < 0) return false;
    char* out = buffer;
    if (withPrefix) {
        std::memcpy(out, "move ", 5);
        out += 5;
    }
    *out++ = static_cast<char>('a' + fileOf(move.from));
    *out++ = static_cast<char>('1' + rankOf(move.from));
    *out++ = static_cast<char>('a' + fileOf(move.to));
    *out++ = static_cast<char>('1' + rankOf(move.to));
    // The longest text, "move e7e8q", takes 11 bytes with its terminator.
    if (move.promotion >= Knight && move.promotion <= Queen) *out++ = PromotionLetters[move.promotion];
    *out = '\0';
    return true;
}

bool formatXboardMove(const Board& board, const Move& move, char* buffer, bool withPrefix) {
    if (!board.isCastling960(move)) return formatCoordinateMove(move, buffer, withPrefix);
    // King and target share a rank, so the higher square tells the wing.
    const char* text = move.to > move.from ? "O-O" : "O-O-O";
    std::size_t length = 0;
    if (withPrefix) {
        std::memcpy(buffer, "move ", 5);
        length = 5;
    }
    std::strcpy(buffer + length, text);
    return true;
}

}  // namespace morvane

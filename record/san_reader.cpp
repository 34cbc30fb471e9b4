/*
 * Turns written move text into one of the position's legal moves. The text is first reduced to a
 * Wanted without a look at the board, so a well-formed move that is impossible here passes that
 * step. Each generated move is then compared with the Wanted, and those that fit are played and
 * taken back to test their legality. The number of legal fits decides the result.
 */
#include "record/san_reader.h"

#include <string>

#include "movegen/moves_generator.h"

namespace morvane {

namespace {

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

// What the text asks for; any of the from fields may be unknown (-1).
struct Wanted {
    // Stays NoPiece for coordinate text, where whatever stands on the from square may move.
    int type = NoPiece;
    int to = -1;
    int promotion = 0;
    int fromFile = -1, fromRank = -1;
    int castlingSide = -1;  // 0 king side, 1 queen side
};

bool parse(std::string_view text, Wanted& wanted) {
    std::string plain;
    // "exd8=Q+" shrinks to "ed8Q", so the steps below meet only piece letters, files and ranks.
    for (char c : text)
        if (c != '+' && c != '#' && c != '!' && c != '?' && c != 'x' && c != ':' && c != '=' && c != ' ')
            plain += c;
    if (plain == "O-O" || plain == "0-0") {
        wanted.castlingSide = 0;
        return true;
    }
    if (plain == "O-O-O" || plain == "0-0-0") {
        wanted.castlingSide = 1;
        return true;
    }
    // "e.p." after an en-passant capture.
    if (plain.size() > 4 && plain.compare(plain.size() - 4, 4, "e.p.") == 0) plain.resize(plain.size() - 4);
    if (plain.size() > 2 && plain.compare(plain.size() - 2, 2, "ep") == 0 && isRank(plain[plain.size() - 3]))
        plain.resize(plain.size() - 2);
    if (plain.empty()) return false;
    std::size_t begin = 0;
    const PieceType piece = pieceTypeFromLetter(plain[0]);
    if (piece != NoPiece && piece != Pawn) {
        wanted.type = piece;
        begin = 1;
    } else {
        wanted.type = Pawn;
    }
    std::size_t end = plain.size();
    // A promotion letter, upper or lower case, after the square.
    if (end - begin >= 3 && isRank(plain[end - 2])) {
        const char letter = plain[end - 1];
        const PieceType promotion =
            pieceTypeFromLetter(letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter);
        if (promotion < Knight || promotion > Queen) return false;
        wanted.promotion = promotion;
        // With the letter dropped, the target square ends the text in both forms: "e7e8q" is now
        // read as "e7e8".
        --end;
    }
    // A coordinate move: from and to squares.
    if (piece == NoPiece && end - begin == 4 && isFile(plain[0]) && isRank(plain[1]) && isFile(plain[2]) &&
        isRank(plain[3])) {
        wanted.type = NoPiece;
        wanted.fromFile = plain[0] - 'a';
        wanted.fromRank = plain[1] - '1';
        wanted.to = makeSquare(plain[2] - 'a', plain[3] - '1');
        return true;
    }
    // The length test comes first because end - 2 is unsigned and would wrap on a shorter text.
    if (end - begin < 2 || !isFile(plain[end - 2]) || !isRank(plain[end - 1])) return false;
    wanted.to = makeSquare(plain[end - 2] - 'a', plain[end - 1] - '1');
    // What is left between piece and target is disambiguation, at most one file and one rank:
    // "Nb1d2" gives file 1 and rank 0, while a second file fails.
    for (std::size_t i = begin; i < end - 2; ++i) {
        if (isFile(plain[i]) && wanted.fromFile < 0)
            wanted.fromFile = plain[i] - 'a';
        else if (isRank(plain[i]) && wanted.fromRank < 0)
            wanted.fromRank = plain[i] - '1';
        else
            return false;
    }
    return true;
}

bool fits(const Board& board, const Wanted& wanted, const Move& move) {
    const int type = codeType(board.squares[move.from]);
    if (wanted.castlingSide >= 0) {
        if (type != King) return false;
        const Move castling = board.castlingMove(wanted.castlingSide);
        return castling.from == move.from && castling.to == move.to;
    }
    // Coordinate text skips both type tests, so "e1g1" can still name castling.
    if (wanted.type != NoPiece && type != wanted.type) return false;
    // A king's two-square step is castling, written O-O, not Kg1.
    if (wanted.type == King && (move.to - move.from == 2 || move.to - move.from == -2)) return false;
    // A promotion written without its letter fits none of the promoting moves.
    return move.to == wanted.to && move.promotion == wanted.promotion &&
           (wanted.fromFile < 0 || fileOf(move.from) == wanted.fromFile) &&
           (wanted.fromRank < 0 || rankOf(move.from) == wanted.fromRank);
}

}  // namespace

// On Ambiguous, move holds the first legal fit; on NoMove it is left as it was.
SanReading readSan(Board& board, std::string_view text, Move& move) {
    Wanted wanted;
    if (!parse(text, wanted)) return SanReading::NoMove;
    int found = 0;
    MovesGenerator generator(board);
    for (;;) {
        const Move m = generator.nextMove();
        if (m.to < 0) break;
        if (!fits(board, wanted, m)) continue;
        // Legality settles apparent ambiguity: if one of two knights that reach d2 is pinned,
        // "Nd2" counts once. A refused move must be unmade too, before the generator continues.
        const bool legal = board.makeMove(m);
        board.unmakeMove();
        if (legal && found++ == 0) move = m;
    }
    return found == 1 ? SanReading::Found : found == 0 ? SanReading::NoMove : SanReading::Ambiguous;
}

}  // namespace morvane

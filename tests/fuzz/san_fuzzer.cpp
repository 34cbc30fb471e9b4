// SAN along a fuzzed game: of each move played and of every legal move of
// the last position. The first line is a FEN text (none: the initial
// position); each byte after it picks the next move to play. Every text must fit the buffer, read as standard
// algebraic notation the way a PGN reader takes it (one legal move matches it: the move itself, with "x", "+"
// and "#" right and no more disambiguation than it needs), and leave the Board as it was. Moves the generator
// does not list are refused without a write.
//
// With MORVANE_SAN_PGN set to a file name, each game so far with each last
// move is also appended to that file as PGN, for pgn-extract to read back
// (tools/run_fuzzers.sh does so over the corpus).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "movegen/moves_generator.h"
#include "record/san.h"

using namespace morvane;
using namespace morvane::fuzz;

namespace {

constexpr size_t MaxPlies = 16;

struct San {
    int piece = Pawn;
    int fromFile = -1, fromRank = -1;
    bool capture = false;
    int to = -1;
    int promotion = 0;
    char suffix = 0;
    int castle = 0;  // 1 short, 2 long
};

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

// The grammar of one SAN move, with the shapes a reader accepts.
bool parseSan(const char* text, San& san) {
    const char* p = text;
    if (std::strncmp(p, "O-O-O", 5) == 0) {
        san.castle = 2;
        p += 5;
    } else if (std::strncmp(p, "O-O", 3) == 0) {
        san.castle = 1;
        p += 3;
    } else {
        if (*p && std::strchr("NBRQK", *p)) san.piece = pieceTypeFromLetter(*p++);
        // Up to two disambiguating characters, then the destination.
        const char* squareAt = nullptr;
        for (const char* q = p; *q; ++q)
            if (isFile(q[0]) && isRank(q[1])) squareAt = q;
        if (!squareAt) return false;
        for (; p < squareAt; ++p) {
            if (*p == 'x') {
                if (p + 1 != squareAt) return false;
                san.capture = true;
            } else if (isFile(*p) && san.fromFile < 0 && san.fromRank < 0) {
                san.fromFile = *p - 'a';
            } else if (isRank(*p) && san.fromRank < 0) {
                san.fromRank = *p - '1';
            } else {
                return false;
            }
        }
        san.to = makeSquare(p[0] - 'a', p[1] - '1');
        p += 2;
        if (*p == '=') {
            if (san.piece != Pawn || !p[1] || !std::strchr("NBRQ", p[1])) return false;
            san.promotion = pieceTypeFromLetter(p[1]);
            p += 2;
        }
        if (san.piece == Pawn && san.fromRank >= 0) return false;
        if (san.piece == Pawn && san.capture != (san.fromFile >= 0)) return false;
    }
    if (*p == '+' || *p == '#') san.suffix = *p++;
    return *p == '\0';
}

std::vector<Move> legalMoves(Board& board) {
    std::vector<Move> legal;
    MovesGenerator generator(board);
    for (int i = 0; i < generator.count; ++i) {
        Move move = generator.moves[i];
        move.flags = 0;
        if (board.makeMove(move)) legal.push_back(move);
        board.unmakeMove();
    }
    return legal;
}

int typeOn(const Board& board, int square) { return codeType(board.squares[square]); }

bool matches(const Board& board, const Move& move, const San& san) {
    const int type = typeOn(board, move.from);
    if (san.castle) {
        const int step = move.to - move.from;
        return type == King && step == (san.castle == 1 ? 2 : -2);
    }
    if (type != san.piece || move.to != san.to || move.promotion != san.promotion) return false;
    if (san.fromFile >= 0 && fileOf(move.from) != san.fromFile) return false;
    if (san.fromRank >= 0 && rankOf(move.from) != san.fromRank) return false;
    return true;
}

// The disambiguation the move needs among the other legal moves alike.
void neededDisambiguation(const Board& board, const std::vector<Move>& legal, const Move& move, bool& file,
                          bool& rank) {
    const int type = typeOn(board, move.from);
    bool rivals = false, sameFile = false, sameRank = false;
    for (const Move& other : legal) {
        if (other.sameAs(move) || other.to != move.to || typeOn(board, other.from) != type ||
            other.promotion != move.promotion)
            continue;
        rivals = true;
        sameFile |= fileOf(other.from) == fileOf(move.from);
        sameRank |= rankOf(other.from) == rankOf(move.from);
    }
    file = rank = false;
    if (type == Pawn) {
        file = move.captured >= 0;
        return;
    }
    if (!rivals) return;
    if (!sameFile)
        file = true;
    else if (!sameRank)
        rank = true;
    else
        file = rank = true;
}

void checkSan(Board& board, const std::vector<Move>& legal, const Move& move, const char* text,
              const std::string& context) {
    const std::string where = context + "\n" + text;
    San san;
    if (!parseSan(text, san)) fail("not SAN", where);
    int matching = 0;
    for (const Move& m : legal)
        if (matches(board, m, san)) ++matching;
    if (matching != 1 || !matches(board, move, san)) fail("SAN names another move or several", where);
    if (!san.castle) {
        if (san.capture != (move.captured >= 0)) fail("capture mark wrong", where);
        bool file, rank;
        neededDisambiguation(board, legal, move, file, rank);
        if (file != (san.fromFile >= 0) || rank != (san.fromRank >= 0))
            fail("disambiguation not minimal", where);
    }
    // A game ended by a draw rule keeps the turn: only a passed turn can be mate.
    const bool check = givesCheck(board, move);
    const int mover = board.sideToMove;
    board.makeMove(move);
    const bool mate = check && board.sideToMove != mover && legalMoves(board).empty();
    board.unmakeMove();
    const char expected = check ? (mate ? '#' : '+') : 0;
    if (san.suffix != expected) fail("check mark wrong", where);
}

FILE* pgnFile() {
    static FILE* file = [] {
        const char* name = std::getenv("MORVANE_SAN_PGN");
        return name ? std::fopen(name, "a") : nullptr;
    }();
    return file;
}

// Positions a PGN reader takes: pawns only between the second and seventh
// ranks, at most eight a side. The engine plays on others too.
bool readableByPgnTools(const Board& board) {
    for (int colour = 0; colour < 2; ++colour) {
        const uint64_t pawns = board.sides[colour].byType[Pawn];
        if ((pawns & 0xFF000000000000FFull) != 0 || __builtin_popcountll(pawns) > 8) return false;
    }
    return true;
}

// The game so far, then the last move with the result it gives.
void writeGame(Board& board, const std::string& fen, const std::vector<std::string>& played, const Move& move,
               const char* last) {
    const int mover = board.sideToMove;
    const bool check = givesCheck(board, move);
    board.makeMove(move);
    // A draw by rule keeps the turn, and may also be a stalemate.
    const bool drawn = board.sideToMove == mover;
    const bool noReply = !drawn && legalMoves(board).empty();
    board.unmakeMove();
    const char* result = drawn            ? "1/2-1/2"
                         : !noReply       ? "*"
                         : !check         ? "1/2-1/2"
                         : mover == White ? "1-0"
                                          : "0-1";
    std::string text = "[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n";
    for (const std::string& san : played) text += san + " ";
    text += std::string(last) + " " + result + "\n\n";
    std::fputs(text.c_str(), pgnFile());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Board board;
    static Board before;
    // On the heap at its exact size, so that a write past it is caught.
    static const std::unique_ptr<char[]> buffer(new char[SanBufferSize]);

    size_t newline = 0;
    while (newline < size && data[newline] != '\n') ++newline;
    const std::string fen(reinterpret_cast<const char*>(data), newline);
    if (!board.setFromFen(newline == 0 ? nullptr : fen.c_str())) return 0;
    std::string difference;
    const std::string startFen = fenOf(board);
    const bool writePgn = pgnFile() != nullptr && readableByPgnTools(board);
    std::vector<std::string> played;

    for (size_t i = newline + 1, plies = 0; plies < MaxPlies; ++i, ++plies) {
        if (isGameOver(board.state)) break;
        const std::vector<Move> legal = legalMoves(board);
        if (legal.empty()) break;
        const std::string context = fenOf(board);
        before = board;
        const uint8_t pick = i < size ? data[i] : 0;
        // Every move of the last position, and the move played from each other one.
        const bool last = i >= size || plies + 1 == MaxPlies;
        for (size_t k = 0; k < legal.size(); ++k) {
            if (!last && k != pick % legal.size()) continue;
            const Move& move = legal[k];
            if (!formatSan(board, move, buffer.get())) fail("a legal move has no SAN", context);
            if (!samePosition(board, before, difference))
                fail("formatSan changed the board", context + "\n" + difference);
            checkSan(board, legal, move, buffer.get(), context);
            if (writePgn && last) writeGame(board, startFen, played, move, buffer.get());
            if (!last) played.push_back(buffer.get());
        }

        // A move the generator does not list: from and to taken from the byte.
        Move stray;
        stray.from = int8_t(pick & 63);
        stray.to = int8_t((pick * 37 + 11) & 63);
        stray.captured = -1;
        MovesGenerator generator(board);
        bool listed = false;
        for (int k = 0; k < generator.count; ++k) listed |= generator.moves[k].sameAs(stray);
        if (!listed) {
            std::memset(buffer.get(), '*', SanBufferSize);
            if (formatSan(board, stray, buffer.get())) fail("SAN of a move not listed", context);
            for (int k = 0; k < SanBufferSize; ++k)
                if (buffer[k] != '*') fail("a refused move wrote to the buffer", context);
            if (!samePosition(board, before, difference)) fail("formatSan changed the board", context);
        }
        if (i >= size) break;
        Move move = legal[pick % legal.size()];
        board.makeMove(move);
        board.updateGameEnd();
    }
    return 0;
}

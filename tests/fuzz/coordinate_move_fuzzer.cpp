// Coordinate moves on fuzzed positions. The first line is a FEN text (none:
// the initial position), each further line a move as the protocol sends it.
// A move that is accepted and made must be legal by a test of its own (the
// check-escape generator in check; otherwise the full generator and an
// attack test on the square array), a legal move written as the engine
// writes it must be accepted, and unmaking must restore the Board exactly.
// A line that is no usable move plays a legal move picked from its bytes,
// so the game goes on into castling, en passant and promotions.
#include <cstdint>
#include <string>
#include <vector>

#include "board/consistency.h"
#include "driver/coordinate_move.h"
#include "fuzz_support.h"
#include "movegen/escape_generator.h"
#include "movegen/moves_generator.h"

using namespace morvane;
using namespace morvane::fuzz;

namespace {

constexpr size_t MaxLines = 64;

struct Listed {
    std::vector<Move> legal;
    std::vector<uint32_t> pseudoLegal;  // identities
};

Listed listMoves(Board& board, bool inCheck) {
    Listed listed;
    MovesGenerator all(board);
    for (int i = 0; i < all.count; ++i) {
        const Move& move = all.moves[i];
        listed.pseudoLegal.push_back(move.identity());
        if (!inCheck && keepsKingSafe(board, move)) listed.legal.push_back(move);
    }
    if (inCheck) {
        EscapeGenerator escapes(NullMove, board, 0, 0);
        for (;;) {
            const Move& move = escapes.nextMove();
            if (move.to < 0) break;
            listed.legal.push_back(move);
        }
    }
    return listed;
}

const Move* findLegal(const Listed& listed, const Move& move) {
    for (const Move& m : listed.legal)
        if (m.sameAs(move)) return &m;
    return nullptr;
}

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Board board;
    static Board start;
    static Board before;
    static Board after;
    std::vector<std::string> lines = splitLines(data, size, MaxLines);
    if (!board.setFromFen(lines.empty() ? nullptr : lines[0].c_str())) return 0;
    start = board;
    std::string difference;

    for (size_t n = 1; n < lines.size(); ++n) {
        // The driver plays nothing on a finished game.
        if (isGameOver(board.state) || board.historyCount >= HistorySize - 2) break;
        const std::string context = fenOf(board) + "\n" + lines[n];
        const bool inCheck = inCheckFromScratch(board);
        if (inCheck != (board.state == Check)) fail("check state differs from the attack test", context);
        const Listed listed = listMoves(board, inCheck);
        if (inCheck) {
            // The two legality tests agree on every listed move.
            for (const Move& m : listed.legal)
                if (!keepsKingSafe(board, m)) fail("an escape leaves the king attacked", context);
            MovesGenerator all(board);
            size_t safe = 0;
            for (int i = 0; i < all.count; ++i) safe += keepsKingSafe(board, all.moves[i]) ? 1 : 0;
            if (safe != listed.legal.size()) fail("escapes and safe moves differ in number", context);
        }
        before = board;

        std::string text = lines[n];
        text.resize(text.size() < 32 ? text.size() : 32);
        Move move;
        const bool parsed = parseCoordinateMove(text.data(), board, move);
        const Move* legal = parsed ? findLegal(listed, move) : nullptr;
        bool made = false;
        if (parsed) {
            made = board.makeMove(move);
            if (made != (legal != nullptr))
                fail(made ? "an illegal move was made" : "a legal move was refused", context);
            if (!made) {
                board.unmakeMove();
                if (!samePosition(board, before, difference))
                    fail("a refused move changed the board", context + "\n" + difference);
            }
        } else {
            // The engine's own spelling of a legal move must be understood.
            const std::string asked = lowered(lines[n]);
            for (const Move& m : listed.legal) {
                char spelled[CoordinateBufferSize];
                formatCoordinateMove(m, spelled, false);
                if (asked == spelled) fail("a legal move in coordinates was refused", context);
            }
        }
        if (!made) {
            if (listed.legal.empty()) break;
            uint32_t pick = 0;
            for (char c : lines[n]) pick = pick * 31 + uint8_t(c);
            move = listed.legal[pick % listed.legal.size()];
            move.flags = 0;
            if (!board.makeMove(move)) fail("a legal move was refused by makeMove", context);
        }
        board.updateGameEnd();
        after = board;
        board.unmakeMove();
        if (!samePosition(board, before, difference))
            fail("unmake did not restore the board", context + "\n" + difference);
        if (!board.makeMove(move)) fail("a move made once is refused the second time", context);
        board.updateGameEnd();
        if (!samePosition(board, after, difference))
            fail("the same move gave another position", context + "\n" + difference);
        if (!isBoardConsistent(board)) fail("inconsistent board", context);
    }
    while (board.historyCount > 0) board.unmakeMove();
    if (!samePosition(board, start, difference)) fail("unmaking the game did not give its start", difference);
    return 0;
}

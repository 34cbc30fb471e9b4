/*
 * Writes a game as PGN in two passes over one copied board: the first unmakes the moves to reach
 * the starting position and its FEN, the second replays the stored history forward, naming each
 * move before making it. The result comes from the state of the board passed in. A false return
 * can leave tags and earlier moves already in the stream.
 */
#include "record/pgn.h"

#include <cstring>

#include "record/san.h"

namespace morvane {

namespace {

// At checkmate the side to move is the mated one, so White to move gives 0-1.
const char* resultText(const Board& board) {
    if (board.state == Checkmate) return board.sideToMove == White ? "0-1" : "1-0";
    if (isGameOver(board.state)) return "1/2-1/2";
    return "*";
}

}  // namespace

bool writePgn(const Board& board, std::ostream& out) {
    const char* result = resultText(board);

    // Take the game back on a copy, to the position it started from.
    const int moveCount = board.historyCount < 0             ? 0
                          : board.historyCount > HistorySize ? HistorySize
                                                             : board.historyCount;
    Board copy = board;
    copy.historyCount = moveCount;
    while (copy.historyCount > 0) copy.unmakeMove();

    char fen[128];
    if (!copy.toFen(fen)) return false;
    // A Fischer random game names its variant and always its start.
    if (board.chess960) out << "[Variant \"fischerandom\"]" << std::endl;
    if (std::strcmp(fen, InitialFen) != 0 || board.chess960) {
        out << "[SetUp \"1\"] " << std::endl;
        out << "[FEN \"" << fen << "\"]" << std::endl;
    }
    out << "[Result \"" << result << "\"]" << std::endl;

    for (int i = 0; i < moveCount; ++i) {
        const Move& move = board.history[i].move;
        const bool whiteMoved = copy.sideToMove == White;
        const int moveNumber = copy.fullmoveNumber;
        char san[SanBufferSize];
        if (!formatSan(copy, move, san)) return false;
        if (!copy.makeMove(move)) return false;
        // A game that starts with Black at move 12 opens with the number and dots; later Black
        // moves carry neither.
        if (whiteMoved || i == 0) out << moveNumber << ". ";
        if (!whiteMoved && i == 0) out << " ... ";
        out << san;
        if (whiteMoved)
            out << ' ';
        else
            out << std::endl;
    }
    out << result << std::endl;
    return true;
}

}  // namespace morvane

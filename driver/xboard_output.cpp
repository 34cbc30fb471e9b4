/*
 * Writes a search's results to the stream as text lines, flushing each line at once. Both reports
 * turn moves into SAN on the search's own root board, playing moves there to test their legality,
 * and take back every move before they write. The moves are worked on as copies, so the report's
 * data stays unchanged.
 */
#include "driver/xboard_output.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "record/san.h"
#include "search/search_limits.h"

namespace morvane {

namespace {

// The protocol's mate scores: 100000 + N for a mate in N moves, -100000 - N
// for being mated in N. Other scores are centipawns as they stand.
long xboardScore(int score) {
    // Distances in plies become moves: a mate 3 plies away gives (3 + 1) / 2 = 2, so 100002, and
    // being mated in 4 plies gives -100002.
    if (score >= MateThreshold) return 100000L + (MateScore - score + 1) / 2;
    if (score <= -MateThreshold) return -100000L - (MateScore + score) / 2;
    return score;
}

}  // namespace

void XboardOutput::reportIteration(const IterationReport& report) {
    // Each of up to MaxPly moves needs a blank and its SAN; the 64 covers the numbers and the
    // newline.
    char line[64 + MaxPly * (SanBufferSize + 1)];
    int length = std::snprintf(line, sizeof line, "%d %ld %d %lld", report.depth, xboardScore(report.score),
                               static_cast<int>(report.elapsedMilliseconds / 10),
                               static_cast<long long>(report.nodes));
    Board& board = *report.rootBoard;
    const int base = board.historyCount;
    for (int i = 0; i < report.pvLength && i < MaxPly; ++i) {
        Move move = report.pv[i];
        line[length++] = ' ';
        move.flags &= uint16_t(~MoveFlagLegal);
        char san[SanBufferSize];
        // A move that does not fit the line so far ends it, its blank written.
        if (!board.isPseudoLegal(move) || !formatSan(board, move, san)) break;
        // A false result still leaves the move on the board, so it is unmade before leaving. The
        // SAN is appended only after this test.
        if (!board.makeMove(move)) {
            board.unmakeMove();
            break;
        }
        const size_t sanLength = std::strlen(san);
        std::memcpy(line + length, san, sanLength);
        length += int(sanLength);
    }
    while (board.historyCount > base) board.unmakeMove();
    line[length++] = '\n';
    out.write(line, length);
    out.flush();
}

void XboardOutput::reportStatus(const StatusReport& report) {
    char line[128];
    int length = std::snprintf(line, sizeof line, "stat01: %lld %lld %d %d %d",
                               static_cast<long long>(report.elapsedMilliseconds / 10),
                               static_cast<long long>(report.nodes), report.depthDone, report.movesLeft,
                               report.moveCount);
    Board& board = *report.rootBoard;
    Move move = report.move;
    move.flags &= uint16_t(~MoveFlagLegal);
    char san[SanBufferSize];
    if (!move.isEmpty() && board.isPseudoLegal(move) && formatSan(board, move, san)) {
        // Unmade whether legal or not; an illegal move is left out of the line.
        const bool legal = board.makeMove(move);
        board.unmakeMove();
        if (legal) length += std::snprintf(line + length, sizeof line - size_t(length), " %s", san);
    }
    line[length++] = '\n';
    out.write(line, length);
    out.flush();
}

}  // namespace morvane

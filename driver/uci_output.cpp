/*
 * Turns search progress into UCI "info" lines, each built in a stack buffer, then written and
 * flushed at once so that a GUI behind a pipe sees it without delay. Reporting an iteration plays
 * its line out on the search's own root board and takes it back before returning, so that board
 * must stand at the root when the call comes.
 */
#include "driver/uci_output.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "driver/coordinate_move.h"
#include "search/search_limits.h"

namespace morvane {

// Mate scores count plies from MateScore, and UCI wants moves: MateScore - 3 gives (3 + 1) / 2 =
// "mate 2", and -MateScore + 4 gives "mate -2".
void formatUciScore(int score, char* buffer) {
    if (score >= MateThreshold)
        std::snprintf(buffer, UciScoreBufferSize, "mate %d", (MateScore - score + 1) / 2);
    else if (score <= -MateThreshold)
        std::snprintf(buffer, UciScoreBufferSize, "mate %d", -(MateScore + score) / 2);
    else
        std::snprintf(buffer, UciScoreBufferSize, "cp %d", score);
}

void UciOutput::reportRootMove(const Move& move, int number) {
    char text[CoordinateBufferSize];
    if (!formatCoordinateMove(move, text, false)) return;
    char line[64 + CoordinateBufferSize];
    const int length = std::snprintf(line, sizeof line, "info currmove %s currmovenumber %d\n", text, number);
    out.write(line, length);
    out.flush();
}

void UciOutput::reportIteration(const IterationReport& report) {
    char line[192 + MaxPly * CoordinateBufferSize];
    char score[UciScoreBufferSize];
    formatUciScore(report.score, score);
    const long long time = report.elapsedMilliseconds;
    // Under a millisecond counts as one, which avoids a division by zero.
    const long long nps = report.nodes * 1000 / (time > 1 ? time : 1);
    // Optional fields stay empty strings when not reported; for hashfull and tbhits 0 is still a
    // value, and only a negative one leaves them out.
    char multiPv[24] = "";
    if (report.line > 0) std::snprintf(multiPv, sizeof multiPv, " multipv %d", report.line);
    char hashfull[24] = "";
    if (report.hashfull >= 0) std::snprintf(hashfull, sizeof hashfull, " hashfull %d", report.hashfull);
    char tableHits[32] = "";
    if (report.tableHits >= 0)
        std::snprintf(tableHits, sizeof tableHits, " tbhits %lld", static_cast<long long>(report.tableHits));
    int length = std::snprintf(line, sizeof line,
                               "info depth %d seldepth %d%s score %s nodes %lld nps %lld%s%s time %lld",
                               report.depth, report.selDepth, multiPv, score,
                               static_cast<long long>(report.nodes), nps, hashfull, tableHits, time);
    // The line ends before the first move that cannot be played in turn.
    Board& board = *report.rootBoard;
    const int base = board.historyCount;
    for (int i = 0; i < report.pvLength && i < MaxPly; ++i) {
        Move move = report.pv[i];
        move.flags &= uint16_t(~MoveFlagLegal);
        if (!board.isPseudoLegal(move)) break;
        if (!board.makeMove(move)) {
            // A refused move must be taken back here too, before the loop below unwinds to base.
            board.unmakeMove();
            break;
        }
        // Written only once a first move has passed, so no bare "pv" is sent.
        if (i == 0) {
            std::memcpy(line + length, " pv", 3);
            length += 3;
        }
        line[length++] = ' ';
        formatCoordinateMove(move, line + length, false);
        length += int(std::strlen(line + length));
    }
    while (board.historyCount > base) board.unmakeMove();
    line[length++] = '\n';
    out.write(line, length);
    out.flush();
}

}  // namespace morvane

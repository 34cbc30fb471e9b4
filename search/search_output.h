// What a search tells the front-end that started it: plain numbers and
// moves, no protocol text. Each front-end installs its own output and
// writes the lines its GUI reads.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace morvane {

// One finished iteration.
struct IterationReport {
    int32_t depth = 0;
    int32_t selDepth = 0;
    int16_t score = 0;  // centipawns for the side to move; mates from +-31950 on
    int64_t elapsedMilliseconds = 0;
    int64_t nodes = 0;
    // Endgame-table probes that gave a result; -1 when the search has no tables.
    int64_t tableHits = -1;
    // The principal variation: pvLength moves, none of them empty.
    const Move* pv = nullptr;
    int32_t pvLength = 0;
    // The searched position. The output may play the moves of pv on it to
    // spell them, and leaves it as it found it.
    Board* rootBoard = nullptr;
    // Which of the lines of a several-line search this is, from 1; 0 when
    // the search has one line only.
    int32_t line = 0;
    // Per mille of the main table written by this search; -1 when not known.
    int32_t hashfull = -1;
};

// Where a running search stands, for a status request.
struct StatusReport {
    int64_t elapsedMilliseconds = 0;
    int64_t nodes = 0;
    int32_t depthDone = 0;  // the last finished iteration
    int32_t movesLeft = 0;  // root moves this iteration has still to search
    int32_t moveCount = 0;  // legal root moves
    Move move;              // the best move so far, or empty
    // The searched position: the output checks move on it before naming
    // it, and leaves it as it found it.
    Board* rootBoard = nullptr;
};

class SearchOutput {
  public:
    virtual void reportIteration(const IterationReport& report) = 0;
    // A front-end without status requests never gets one.
    virtual void reportStatus(const StatusReport&) {}
    // The root move the search turns to, the number-th of this iteration.
    virtual void reportRootMove(const Move&, int) {}

  protected:
    ~SearchOutput() = default;
};

}  // namespace morvane

// The UCI "info" line of each finished iteration.
#pragma once

#include <iosfwd>

#include "search/search_output.h"

namespace morvane {

class UciOutput : public SearchOutput {
  public:
    explicit UciOutput(std::ostream& stream) : out(stream) {}

    // Depth, selective depth, score (mates in moves), nodes, speed, time in
    // milliseconds and the line in coordinate moves.
    void reportIteration(const IterationReport& report) override;
    // "info currmove MOVE currmovenumber N".
    void reportRootMove(const Move& move, int number) override;

  private:
    std::ostream& out;
};

// "cp X", or "mate N" with N in moves: positive when the side to move
// mates, negative when it is mated.
constexpr int UciScoreBufferSize = 24;
void formatUciScore(int score, char* buffer);

}  // namespace morvane

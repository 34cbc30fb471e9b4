// The xboard lines of a search: the thinking line of each finished
// iteration and the "stat01" status line.
#pragma once

#include <iosfwd>

#include "search/search_output.h"

namespace morvane {

class XboardOutput : public SearchOutput {
  public:
    explicit XboardOutput(std::ostream& stream) : out(stream) {}

    // Depth, score, time in centiseconds, nodes and the line in SAN.
    void reportIteration(const IterationReport& report) override;
    void reportStatus(const StatusReport& report) override;

  private:
    std::ostream& out;
};

}  // namespace morvane

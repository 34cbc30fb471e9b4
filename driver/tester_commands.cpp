#include "driver/tester_commands.h"

#include <cstdio>
#include <memory>

#include "search/bench.h"
#include "search/player.h"

namespace morvane {

int runBenchCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    BenchSettings settings;
    std::string refusal;
    if (!parseBenchArguments(arguments, settings, refusal)) {
        err << refusal << '\n' << "usage: bench [depth] [threads] [hash]\n" << std::flush;
        return 2;
    }
    // A Player of its own: the bench is the same whatever the game's
    // options and tables hold.
    std::unique_ptr<Player> player;
    try {
        player = std::make_unique<Player>();
    } catch (const std::bad_alloc&) {
        err << "bench: not enough memory for the hash tables\n" << std::flush;
        return 1;
    }
    BenchTotals totals;
    const int count = benchPositionCount();
    const bool done = runBench(*player, settings, totals, refusal, [&](const BenchPosition& position) {
        // No "nodes" beside a number here: a reader that takes the first
        // such number in the output must find the total.
        char line[96];
        std::snprintf(line, sizeof line, "position %2d of %d: depth %2d, score %6d, %10lld searched",
                      position.index, count, position.depth, position.score,
                      static_cast<long long>(position.nodes));
        out << line << '\n' << std::flush;
    });
    if (!done) {
        err << refusal << '\n' << std::flush;
        return 1;
    }
    // The time between the two: a reader that joins the lines must not
    // pair the total with "nps".
    out << "nodes " << totals.nodes << '\n'
        << "time " << totals.milliseconds << " ms\n"
        << "nps " << totals.nodesPerSecond() << '\n'
        << std::flush;
    return 0;
}

}  // namespace morvane

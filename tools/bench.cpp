// Searches a fixed set of positions to a fixed depth, each from a fresh
// position reset, and prints the node total: a signature of the search that
// changes only when the search changes. The last line is "nodes N nps M".
// With --threads above 1 the helpers' nodes count too and the total is no
// signature: the threads' timing decides it.
#include "search/bench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "search/player.h"
#include "search/search_threads.h"

namespace {

int numberAfter(int argc, char** argv, int& i) {
    if (i + 1 >= argc) return -1;
    return std::atoi(argv[++i]);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace morvane;
    BenchSettings settings;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--depth") == 0) {
            settings.depth = numberAfter(argc, argv, i);
        } else if (std::strcmp(argv[i], "--hash") == 0) {
            settings.hashMegabytes = numberAfter(argc, argv, i);
        } else if (std::strcmp(argv[i], "--threads") == 0) {
            settings.threads = numberAfter(argc, argv, i);
        } else {
            std::fprintf(stderr,
                         "usage: morvane-bench [--depth 1..%d] [--hash megabytes] [--threads 1..%d]\n",
                         DeepestSearch, MaxSearchThreads);
            return 2;
        }
    }
    if (settings.threads < 1 || settings.threads > MaxSearchThreads) {
        std::fprintf(stderr, "threads must be 1 to %d\n", MaxSearchThreads);
        return 2;
    }
    if (settings.depth < 1 || settings.depth > DeepestSearch) {
        std::fprintf(stderr, "depth must be 1 to %d\n", DeepestSearch);
        return 2;
    }
    if (settings.hashMegabytes < 0) settings.hashMegabytes = 0;

    static Player player;
    BenchTotals totals;
    std::string refusal;
    const bool done = runBench(player, settings, totals, refusal, [](const BenchPosition& position) {
        std::printf("position %2d depth %2d score %6d nodes %10lld\n", position.index, position.depth,
                    position.score, static_cast<long long>(position.nodes));
    });
    if (!done) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 1;
    }
    std::printf("time %lld ms\n", static_cast<long long>(totals.milliseconds));
    std::printf("nodes %lld nps %lld\n", static_cast<long long>(totals.nodes),
                static_cast<long long>(totals.nodesPerSecond()));
    return 0;
}

// Searches a fixed set of positions to a fixed depth, each from a fresh
// position reset, and prints the node total: a signature of the search that
// changes only when the search changes. The last line is "nodes N nps M".
// With --threads above 1 the helpers' nodes count too and the total is no
// signature: the threads' timing decides it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search/clock.h"
#include "search/player.h"
#include "tools/bench_positions.h"

namespace {

constexpr int DefaultDepth = 9;

int numberAfter(int argc, char** argv, int& i) {
    if (i + 1 >= argc) return -1;
    return std::atoi(argv[++i]);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace morvane;
    int depth = DefaultDepth;
    int hashMegabytes = 0;
    int threads = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--depth") == 0) {
            depth = numberAfter(argc, argv, i);
        } else if (std::strcmp(argv[i], "--hash") == 0) {
            hashMegabytes = numberAfter(argc, argv, i);
        } else if (std::strcmp(argv[i], "--threads") == 0) {
            threads = numberAfter(argc, argv, i);
        } else {
            std::fprintf(stderr,
                         "usage: morvane-bench [--depth 1..%d] [--hash megabytes] [--threads 1..%d]\n",
                         DeepestSearch, MaxSearchThreads);
            return 2;
        }
    }
    if (threads < 1 || threads > MaxSearchThreads) {
        std::fprintf(stderr, "threads must be 1 to %d\n", MaxSearchThreads);
        return 2;
    }
    if (depth < 1 || depth > DeepestSearch) {
        std::fprintf(stderr, "depth must be 1 to %d\n", DeepestSearch);
        return 2;
    }

    static Player player;
    if (hashMegabytes > 0) player.setHashSize(hashMegabytes);
    player.setThreads(threads);
    const SearchLimits limits{.timeLimit = 0, .maxDepth = depth, .analyzing = false};

    int64_t totalNodes = 0;
    const int64_t start = clockMilliseconds();
    int index = 0;
    for (const char* fen : BenchPositions) {
        ++index;
        if (!player.setPosition(fen)) {
            std::fprintf(stderr, "position %d refused: %s\n", index, fen);
            return 1;
        }
        SearchResult result;
        player.think(result, nullptr, limits);
        totalNodes += result.nodes + result.helperNodes;
        std::printf("position %2d depth %2d score %6d nodes %10lld\n", index, result.depth, int(result.score),
                    static_cast<long long>(result.nodes + result.helperNodes));
    }
    const int64_t elapsed = clockMilliseconds() - start;
    std::printf("time %lld ms\n", static_cast<long long>(elapsed));
    std::printf("nodes %lld nps %lld\n", static_cast<long long>(totalNodes),
                static_cast<long long>(totalNodes * 1000 / (elapsed > 0 ? elapsed : 1)));
    return 0;
}

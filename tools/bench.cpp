// Searches a fixed set of positions to a fixed depth, each from a fresh
// position reset, and prints the node total: a signature of the search that
// changes only when the search changes. The last line is "nodes N nps M".
// With --threads above 1 the helpers' nodes count too and the total is no
// signature: the threads' timing decides it.
#include "search/bench.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "search/player.h"
#include "search/search_threads.h"

namespace {

constexpr int LargestHash = morvane::MaximumHashMegabytes;  // as the Hash option allows

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: morvane-bench [--depth N] [--hash MB] [--threads N]\n"
                 "Searches a fixed set of positions and ends with \"nodes N nps M\".\n"
                 "  --depth N    the depth of each search, 1 to %d (default %d)\n"
                 "  --hash MB    the size of the tables, 1 to %d megabytes (default: the engine's)\n"
                 "  --threads N  search threads, 1 to %d (default 1; above 1 the count is no signature)\n",
                 morvane::DeepestSearch, morvane::BenchDefaultDepth, LargestHash, morvane::MaxSearchThreads);
}

int refuse(const char* what, const char* argument) {
    std::fprintf(stderr, "morvane-bench: %s '%s'\n", what, argument);
    printUsage(stderr);
    return 2;
}

// The whole decimal number of text from 1 to high, or -1.
int parseNumber(const char* text, int high) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < 1 || value > high) return -1;
    return int(value);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace morvane;
    BenchSettings settings;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
            printUsage(stdout);
            return 0;
        }
        int* value = nullptr;
        int high = 0;
        if (std::strcmp(option, "--depth") == 0) {
            value = &settings.depth, high = DeepestSearch;
        } else if (std::strcmp(option, "--hash") == 0) {
            value = &settings.hashMegabytes, high = LargestHash;
        } else if (std::strcmp(option, "--threads") == 0) {
            value = &settings.threads, high = MaxSearchThreads;
        } else {
            return refuse("unknown argument", option);
        }
        if (i + 1 >= argc) return refuse("no value after", option);
        const int number = parseNumber(argv[++i], high);
        if (number < 0) {
            std::fprintf(stderr, "morvane-bench: %s takes a number from 1 to %d, not '%s'\n", option, high,
                         argv[i]);
            printUsage(stderr);
            return 2;
        }
        *value = number;
    }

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

/*
 * Turns up to three words into checked search settings, applies them to a player and then searches
 * each built-in position with the same limits, summing nodes and elapsed time. Table size and
 * thread count are settled before the clock starts, so their cost stays out of the time. Parsing
 * and running both stop at the first failure, returning false with a sentence in refusal, which
 * success leaves untouched.
 */
#include "search/bench.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "search/clock.h"
#include "search/player.h"
#include "search/search_threads.h"
#include "tools/bench_positions.h"

namespace morvane {

namespace {

// A whole decimal number from low to high, nothing else.
bool readWhole(const std::string& word, int low, int high, int& value) {
    // strtol would skip leading spaces and take a sign, so words such as " 5" and "+5" have to
    // fail here.
    if (word.empty() || word[0] < '0' || word[0] > '9') return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success; an old ERANGE would refuse a
    // good number.
    errno = 0;
    const long number = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || number < low || number > high) return false;
    value = int(number);
    return true;
}

}  // namespace

int benchPositionCount() { return int(std::size(BenchPositions)); }

bool parseBenchArguments(const std::vector<std::string>& words, BenchSettings& settings,
                         std::string& refusal) {
    struct Field {
        const char* name;
        int low, high;
        int* value;
    };
    const Field fields[] = {
        {"depth", 1, DeepestSearch, &settings.depth},
        {"threads", 1, MaxSearchThreads, &settings.threads},
        {"hash", 1, 1 << 20, &settings.hashMegabytes},
    };
    if (words.size() > std::size(fields)) {
        refusal =
            "bench takes at most depth, threads and hash: '" + words[std::size(fields)] + "' is one more";
        return false;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Field& field = fields[i];
        // Values land in settings one at a time: "8 0" sets depth to 8, then refuses 0 threads.
        if (!readWhole(words[i], field.low, field.high, *field.value)) {
            refusal = std::string("bench ") + field.name + " '" + words[i] + "' is not a number from " +
                      std::to_string(field.low) + " to " + std::to_string(field.high);
            return false;
        }
    }
    return true;
}

bool runBench(Player& player, const BenchSettings& settings, BenchTotals& totals, std::string& refusal,
              const std::function<void(const BenchPosition&)>& onPosition) {
    if (settings.hashMegabytes > 0) {
        const HashSizeReport report = player.setHashSize(settings.hashMegabytes);
        if (!report.asGranted) {
            refusal = "bench hash " + std::to_string(settings.hashMegabytes) + " MB: only " +
                      std::to_string(report.megabytes) + " MB in use";
            return false;
        }
    }
    if (player.setThreads(settings.threads) < settings.threads) {
        refusal = "bench threads " + std::to_string(settings.threads) + " could not all be started";
        return false;
    }
    const SearchLimits limits{.timeLimit = 0, .maxDepth = settings.depth, .analyzing = false};
    // Cleared after the setup, so a refused hash or thread count leaves the caller's totals as
    // they were; a refused position leaves the nodes so far and zero milliseconds.
    totals = BenchTotals{};
    const int64_t start = clockMilliseconds();
    int index = 0;
    for (const char* fen : BenchPositions) {
        ++index;
        if (!player.setPosition(fen)) {
            refusal = "bench position " + std::to_string(index) + " refused: " + fen;
            return false;
        }
        SearchResult result;
        player.think(result, nullptr, limits);
        const int64_t nodes = result.nodes + result.helperNodes;
        totals.nodes += nodes;
        if (onPosition) onPosition(BenchPosition{index, result.depth, int(result.score), nodes});
    }
    totals.milliseconds = clockMilliseconds() - start;
    return true;
}

}  // namespace morvane

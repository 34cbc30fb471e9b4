// The bench: a fixed search of fixed positions, each from a fresh position
// reset, whose node total is the search's signature. morvane-bench, the
// engine's "bench" argument and its UCI "bench" command all run this one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morvane {

class Player;

constexpr int BenchDefaultDepth = 9;

struct BenchSettings {
    int depth = BenchDefaultDepth;
    int threads = 1;
    int hashMegabytes = 0;  // 0: the size a Player starts with
};

// One searched position, as the bench goes.
struct BenchPosition {
    int index = 0;  // from 1
    int depth = 0;
    int score = 0;
    int64_t nodes = 0;  // every thread's
};

struct BenchTotals {
    int64_t nodes = 0;
    int64_t milliseconds = 0;
    int64_t nodesPerSecond() const { return nodes * 1000 / (milliseconds > 0 ? milliseconds : 1); }
};

// How many positions the bench searches.
int benchPositionCount();

// Reads "[depth] [threads] [hash]", each a whole number and in range;
// an empty list keeps the defaults. A refusal says what it refused.
bool parseBenchArguments(const std::vector<std::string>& words, BenchSettings& settings,
                         std::string& refusal);

// Sets the player up as the settings say and searches every position.
// onPosition, when given, hears of each one after its search. False, with
// the refused position in refusal, when a position is refused.
bool runBench(Player& player, const BenchSettings& settings, BenchTotals& totals, std::string& refusal,
              const std::function<void(const BenchPosition&)>& onPosition = {});

}  // namespace morvane

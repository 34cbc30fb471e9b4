/*
 * Picks one of several weighted entries, ranging from the heaviest alone to shares exactly by
 * weight as variety rises, and supplies random numbers and a clock seed. The choice depends on its
 * arguments alone, so the same random value repeats it.
 */
#include "book/book_choice.h"

#include <chrono>
#include <cmath>

namespace morvane {

int chooseByWeight(const uint32_t* weights, int count, int variety, uint64_t random) {
    int heaviest = -1;
    for (int i = 0; i < count; ++i)
        if (weights[i] > 0 && (heaviest < 0 || weights[i] > weights[heaviest])) heaviest = i;
    // With no positive weight this returns -1, which also keeps total above zero for the modulus
    // below.
    if (heaviest < 0 || variety <= 0) return heaviest;
    if (variety >= MaxBookVariety) {
        // Whole numbers: the shares are exact.
        uint64_t total = 0;
        for (int i = 0; i < count; ++i) total += weights[i];
        uint64_t point = random % total;
        for (int i = 0; i < count; ++i) {
            if (point < weights[i]) return i;
            point -= weights[i];
        }
        return heaviest;
    }
    // Shares of the heaviest weight, so that the power stays within range.
    const double power = double(MaxBookVariety) / double(variety);
    double total = 0;
    // At half of MaxBookVariety the power is 2, so weights 3 and 1 get shares 1 and 1/9, odds of
    // nine to one.
    for (int i = 0; i < count; ++i)
        if (weights[i] > 0) total += std::pow(double(weights[i]) / weights[heaviest], power);
    double point = double(random >> 11) * 0x1p-53 * total;
    for (int i = 0; i < count; ++i) {
        if (weights[i] == 0) continue;
        point -= std::pow(double(weights[i]) / weights[heaviest], power);
        if (point < 0) return i;
    }
    // Rounding can leave point at or just above zero after the last share.
    return heaviest;
}

uint64_t BookRandom::next() {
    // splitmix64: every seed, 0 included, gives a full-period stream.
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t seedFromClock() {
    const uint64_t wall = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    const uint64_t steady = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    // Swapping the halves of the steady count puts its fast-changing low bits where the wall clock
    // changes slowest.
    return wall ^ (steady << 32) ^ (steady >> 32);
}

}  // namespace morvane

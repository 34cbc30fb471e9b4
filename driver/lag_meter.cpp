#include "driver/lag_meter.h"

#include <algorithm>

namespace morvane {

namespace {

constexpr int64_t RoundingSlack = 20;
// A GUI's clock may say anything: readings are kept within about 35,000
// years, so that no sum or difference of two of them overflows.
constexpr int64_t ReadingLimit = int64_t(1) << 50;

int64_t reading(int64_t milliseconds) { return std::clamp(milliseconds, -ReadingLimit, ReadingLimit); }

}  // namespace

void LagMeter::moveSent(int64_t clockBefore, int64_t increment, int64_t thoughtFor, uint64_t key) {
    pending = true;
    clock = reading(clockBefore) + reading(std::max<int64_t>(increment, 0));
    thought = reading(std::max<int64_t>(thoughtFor, 0));
    positionKey = key;
}

bool LagMeter::clockReported(int64_t clockNow, uint64_t key) {
    if (!pending) return false;
    pending = false;
    if (key != positionKey) return false;
    const int64_t lost = clock - reading(clockNow);
    const int64_t lag = lost - thought;
    // A new period or a clock the GUI reset: nothing to learn from. A
    // little below zero is the GUI's rounding of its centiseconds.
    if (lag < -RoundingSlack || lag > LargestLagSample) return false;
    sample = std::max<int64_t>(lag, 0);
    // A sixteenth of the estimate fades per move.
    scaledLag = std::max(sample * Scale, scaledLag - scaledLag / 16);
    return true;
}

}  // namespace morvane

// How much of the engine's clock goes to what it cannot see: the pipes,
// the GUI and the scheduler. Each move pairs the clock the GUI reported
// before it with the clock it reports next; what the clock lost beyond the
// engine's own thinking time (and the increment it got back) is the lag.
#pragma once

#include <cstdint>

namespace morvane {

// No sample is taken above this: a GUI paused for a while is no lag.
constexpr int64_t LargestLagSample = 1000;

class LagMeter {
  public:
    // A move was sent. clockBefore is the GUI's reading of the engine's
    // clock when the move was asked for, thoughtFor how long the engine
    // took to answer, and key the position the move was made in.
    void moveSent(int64_t clockBefore, int64_t increment, int64_t thoughtFor, uint64_t key);

    // The GUI's next reading, with the key of the position the game was in
    // where the engine made its last move. True when it gave a sample: a
    // reading in another game or line, or one that does not fit, only ends
    // the pairing.
    bool clockReported(int64_t clockNow, uint64_t key);

    // Milliseconds of lag to reserve for a move: the largest recent sample,
    // decaying slowly, so one quick move does not forget a slow GUI.
    int32_t estimate() const { return int32_t((scaledLag + Scale - 1) / Scale); }
    int64_t lastSample() const { return sample; }

  private:
    static constexpr int64_t Scale = 16;

    bool pending = false;
    int64_t clock = 0;  // the reading before the move, plus the increment
    int64_t thought = 0;
    uint64_t positionKey = 0;
    int64_t scaledLag = 0;  // the estimate times Scale
    int64_t sample = 0;
};

}  // namespace morvane

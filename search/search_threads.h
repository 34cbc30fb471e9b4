// The helper threads of a search: each owns a SearchWorker and waits between
// searches. While the main thread searches, the helpers search the same
// position, deepening on their own and sharing the hash tables; only the
// main thread reads input, watches the clock and reports, and it stops them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "search/search_worker.h"

namespace morvane {

constexpr int MaxSearchThreads = 256;

class SearchThreads {
  public:
    explicit SearchThreads(SharedTables& tables);
    ~SearchThreads();
    SearchThreads(const SearchThreads&) = delete;
    SearchThreads& operator=(const SearchThreads&) = delete;

    // Helper threads besides the main one; started or ended here, never
    // during a search. Starting them allocates their workers; when memory
    // or the system's threads run out, fewer start. Returns how many run.
    int resize(int count);
    int count() const { return int(helpers.size()); }

    // Each helper takes the position and the root moves left out and
    // searches until stop(); at most to deepest.
    void start(const SearchWorker& main, int deepest);
    // Signals the helpers and returns once none searches.
    void stop();
    // For a search the helpers sit out: its reports count none of theirs.
    void forgetCounts();
    // The nodes the helpers searched since start, as last shown.
    int64_t nodes() const;
    // The endgame-table probes that gave a result, so far in this search.
    int64_t tableHits() const;
    // Once stopped: the deepest iteration a helper finished that is deeper
    // than `depth` and scored above `score`, or null.
    const SearchWorker::FinishedIteration* deeperAndBetter(int depth, int score) const;
    // The iteration the main thread is on, which the helpers keep ahead of.
    void mainIteration(int depth) { mainDepth.store(depth, std::memory_order_relaxed); }

  private:
    struct Helper;
    void run(Helper& helper);

    SharedTables& tables;
    std::vector<std::unique_ptr<Helper>> helpers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    uint64_t generation = 0;  // one more for each search started
    int searching = 0;        // helpers still in the current search
    bool running = false;     // between start and stop
    bool quitting = false;
    int deepestNow = 0;
    std::atomic<bool> stopSignal{false};
    std::atomic<int> mainDepth{0};
};

}  // namespace morvane

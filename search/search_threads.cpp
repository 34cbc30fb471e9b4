/*
 * Keeps a set of helper threads parked in run() on one condition variable and sends them through
 * one search at a time. start() copies the main worker's root state into the idle workers, then
 * raises generation under the mutex, which releases each helper once; stop() raises the signal and
 * blocks until searching is back to 0. Worker fields are written without the lock, so start() and
 * resize() call stop() first.
 */
#include "search/search_threads.h"

namespace morvane {

struct SearchThreads::Helper {
    explicit Helper(SharedTables& tables, int number) : worker(tables), index(number) {}
    SearchWorker worker;
    int index;
    uint64_t generation = 0;
    std::thread thread;
};

SearchThreads::SearchThreads(SharedTables& shared) : tables(shared) {}

SearchThreads::~SearchThreads() { resize(0); }

// A changed count ends every helper and builds the set anew: going from 3 to 4 joins three threads
// and starts up to four, with fresh workers.
int SearchThreads::resize(int count) {
    stop();
    if (count < 0) count = 0;
    if (count == int(helpers.size())) return count;
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
    }
    wake.notify_all();
    for (auto& helper : helpers) helper->thread.join();
    helpers.clear();
    // No helper is left to race with, and one started while this was still true would return at
    // once.
    quitting = false;
    try {
        helpers.reserve(size_t(count));  // no growth, so nothing throws with a thread started
    } catch (const std::exception&) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        try {
            auto helper = std::make_unique<Helper>(tables, i + 1);
            // Otherwise a helper added after an earlier search would see a new generation, search
            // at once and take searching below 0.
            helper->generation = generation;
            Helper& started = *helper;
            helper->thread = std::thread([this, &started] { run(started); });
            helpers.push_back(std::move(helper));
        } catch (const std::exception&) {
            // The helper not started is freed; those running serve.
            break;
        }
    }
    return int(helpers.size());
}

void SearchThreads::start(const SearchWorker& main, int deepest) {
    if (helpers.empty()) return;
    stop();
    // Every thread reads and writes the tables as shared from here on.
    tables.main.shared = true;
    tables.quiesce.shared = true;
    // The helpers wait: their workers are the main thread's to set.
    for (auto& helper : helpers) {
        SearchWorker& worker = helper->worker;
        worker.board = main.board;
        worker.rootChoice.excluded = main.rootChoice.excluded;
        worker.rootChoice.tableLeftOut = main.rootChoice.tableLeftOut;
        worker.rootChoice.lineMoves.count = 0;
        worker.tableProbe = main.tableProbe;
        worker.hashDisabled = main.hashDisabled;
        worker.splitsMoves = true;
        worker.threadNumber = helper->index;
    }
    forgetCounts();
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopSignal.store(false, std::memory_order_relaxed);
        mainDepth.store(1, std::memory_order_relaxed);
        deepestNow = deepest;
        searching = int(helpers.size());
        running = true;
        ++generation;
    }
    wake.notify_all();
}

// Does nothing unless a search was started. If the helpers already ended by reaching deepest,
// searching is 0 and the wait returns at once. Their results can be read afterwards because each
// helper counts itself out under this mutex.
void SearchThreads::stop() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!running) return;
    stopSignal.store(true, std::memory_order_relaxed);
    idle.wait(lock, [this] { return searching == 0; });
    running = false;
}

void SearchThreads::forgetCounts() {
    // Only between searches: the helpers wait.
    for (auto& helper : helpers) helper->worker.forgetCounts();
}

int64_t SearchThreads::nodes() const {
    int64_t sum = 0;
    for (const auto& helper : helpers) sum += helper->worker.nodesShown();
    return sum;
}

int64_t SearchThreads::tableHits() const {
    int64_t sum = 0;
    for (const auto& helper : helpers) sum += helper->worker.tableHits.load(std::memory_order_relaxed);
    return sum;
}

// With depth 12 and score 30, a helper at depth 13 scoring 25 is passed over, and depth 14 scoring
// 35 beats depth 13 scoring 40. The pointer leads into a helper's worker, so the next start() or
// resize() ends its use.
const SearchWorker::FinishedIteration* SearchThreads::deeperAndBetter(int depth, int score) const {
    const SearchWorker::FinishedIteration* best = nullptr;
    for (const auto& helper : helpers) {
        const auto& finished = helper->worker.finishedIteration();
        if (finished.depth <= depth || finished.score <= score) continue;
        if (!best || finished.depth > best->depth ||
            (finished.depth == best->depth && finished.score > best->score))
            best = &finished;
    }
    return best;
}

void SearchThreads::run(Helper& helper) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return quitting || helper.generation != generation; });
        if (quitting) return;
        helper.generation = generation;
        const int deepest = deepestNow;
        lock.unlock();
        // One ply ahead of the main thread or two, helper by helper: the
        // threads then search different depths and fill the tables for each
        // other instead of searching alike.
        helper.worker.helpSearch(1 + (~helper.index & 1), deepest, stopSignal, mainDepth);
        lock.lock();
        if (--searching == 0) idle.notify_all();
    }
}

}  // namespace morvane

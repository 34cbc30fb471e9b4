// One search thread: its own board, ply stack, move history, pawn table,
// counters and limits, the node and quiescence searches that use them, and
// views of the hash tables all threads share. The main thread's worker is
// the Player; a helper's is driven by SearchThreads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "board/board.h"
#include "board/predicted_key.h"
#include "board/types.h"
#include "eval/evaluate.h"
#include "movegen/move_history.h"
#include "search/busy_moves.h"
#include "search/hash_table.h"
#include "search/root_moves.h"
#include "search/search_counters.h"
#include "search/search_limits.h"
#include "search/tablebases.h"

namespace morvane {

class Player;

// A fuzzing build polls more often, so that even its shallow searches read
// the lines that arrive while they run.
#ifdef MORVANE_POLL_INTERVAL
constexpr int64_t PollInterval = MORVANE_POLL_INTERVAL;
#else
constexpr int64_t PollInterval = 8192;
#endif
static_assert((PollInterval & (PollInterval - 1)) == 0, "a power of two: the poll test masks");
constexpr int64_t ClockCheckInterval = 1024;
static_assert((ClockCheckInterval & (ClockCheckInterval - 1)) == 0, "a power of two: the poll test masks");
constexpr int PlyStackSize = MaxPly + 1;

// PlyContext::flags bits.
constexpr uint16_t ThreatAnswered = 0x01;
constexpr uint16_t NullMoveThreat = 0x02;

// SearchWorker::stopCauses bits.
constexpr uint8_t StopByClock = 0x01;
constexpr uint8_t StopByRequest = 0x02;  // a pending take-back, new game or position
constexpr uint8_t StopByCommand = 0x04;  // move now, exit or quit
constexpr uint8_t StopBySingleMove = 0x08;
constexpr uint8_t StopByLimit = 0x10;  // the node limit

struct PlyContext {
    Move bestMove;
    Move pv[PlyStackSize];
    uint16_t flags = 0;
    Move exchangeMove;
    Move expectedRecapture;
    Move threatMove;
};

// The tables every search thread reads and writes, and the endgame tables
// they read.
struct SharedTables {
    MainHash main;
    QuiesceHash quiesce;
    BusyMoves busy;
    Tablebases endgames;
};

// Nodes this near the root and this deep put off the moves other threads
// are searching, at most this many moves a node.
constexpr int PutOffPlies = 16;
constexpr int PutOffDepth = 4;
constexpr int MaxPutOffMoves = 32;

class SearchWorker {
  public:
    explicit SearchWorker(SharedTables& tables);
    SearchWorker(const SearchWorker&) = delete;
    SearchWorker& operator=(const SearchWorker&) = delete;

    // --- a helper's search ---
    // Deepens on the board and root moves given before, until deepest is
    // done or the stop signal is seen, each iteration at least `ahead`
    // plies deeper than the one the main thread is on: the tables then hold
    // deeper results where the main thread comes next.
    void helpSearch(int ahead, int deepest, const std::atomic<bool>& stop, const std::atomic<int>& mainDepth);
    // The nodes searched so far, for the main thread's reports.
    int64_t nodesShown() const { return shownNodes.load(std::memory_order_relaxed); }
    // Before a helper is woken: the main thread's first report comes before
    // the helper has begun, and must not show the last search's counts.
    void forgetCounts() {
        shownNodes.store(0, std::memory_order_relaxed);
        tableHits.store(0, std::memory_order_relaxed);
    }
    // A helper's last iteration searched to the end: depth 0 when none. The
    // main thread reads it once the helper has stopped.
    struct FinishedIteration {
        int32_t depth = 0;
        int32_t selDepth = 0;
        int16_t score = 0;
        Move pv[MaxPly];
    };
    const FinishedIteration& finishedIteration() const { return finished; }

    // --- node search ---
    // Shared: other threads search with the tables now. The search takes
    // its mode once, at the root, and keeps it down the tree, so that one
    // thread pays nothing for the helpers it does not have.
    int16_t alphaBeta(int depth, int ply, int alpha, int beta, bool reductionFlag) {
        const ScoreTable::SearchScope fromHere(evalTables->scores, board);
        return mainHash.shared ? alphaBeta<true>(depth, ply, alpha, beta, reductionFlag)
                               : alphaBeta<false>(depth, ply, alpha, beta, reductionFlag);
    }
    template <bool Shared>
    int16_t alphaBeta(int depth, int ply, int alpha, int beta, bool reductionFlag);
    // True means stop: the node returns beta - 1 at once, so that its parent
    // searches its reduced move again (the threat re-search).
    template <bool Shared>
    bool searchMove(int depth, int ply, int& alpha, int beta, Move& move, int& movesSearched,
                    bool reductionFlag);
    template <bool Shared>
    int16_t nullMoveTest(int depth, int ply, int alpha, int beta);
    template <bool Shared>
    int hashMoveList(int depth, int ply, bool reductionFlag, int alpha, Move* list);
    // The endgame tables' result for a node, when they settle it: true with
    // its score. Kept out of the node search's own code.
    template <bool Shared>
    [[gnu::noinline]] bool settleByTables(int depth, int ply, int& score);
    void initPly(int ply);
    void updatePv(const Move& move, bool givesCheck, int ply);
    // At the root: false for a move left out; the main thread names the
    // move to the GUI.
    bool isRootMoveToSearch(const Move& move, int movesSearched);

    // --- quiescence search ---
    int16_t quiesce(int depth, int ply, int alpha, int beta, int margin) {
        return mainHash.shared ? quiesce<true>(depth, ply, alpha, beta, margin)
                               : quiesce<false>(depth, ply, alpha, beta, margin);
    }
    template <bool Shared>
    int16_t quiesce(int depth, int ply, int alpha, int beta, int margin);
    template <bool Shared>
    void quiesceMove(int depth, int ply, int& alpha, int beta, Move& move, int& movesSearched);
    static int victimThreshold(int margin);
    bool checkWorthSearching(const Move& move) const;

    // --- extensions and move tests ---
    // Inline up to the checks: most moves are searched with a null window,
    // where only a check extends.
    int extensionFor(int depth, int ply, int alpha, int beta) {
        if (depth <= 0 || alpha >= MateThreshold || board.historyCount == 0) return 0;
        if (board.state == Check) {
            countRule(SearchRule::CheckExtension);
            return 1;
        }
        if (beta == alpha + 1) return 0;
        return principalExtension(depth, ply, alpha);
    }
    // The extensions of a move in the principal variation that gives no check.
    int principalExtension(int depth, int ply, int alpha);
    bool recaptureExtends(int ply, int depth, int base);
    bool pawnNearPromotion(const UndoInfo& entry) const;
    bool quietReducible(const Move& move) const;
    bool pawnThreat(const UndoInfo& entry) const;
    bool threatLinked(const Move& move) const;
    bool pieceAttacks(int square, const PieceEntry& entry) const;
    bool isPassedPawn(int colour, int square) const;

    // --- hash tables with the current position ---
    template <bool Shared>
    int probeMain(int depth, int ply, int alpha, int beta);
    template <bool Shared>
    void storeMain(int score, int depth, int ply, Bound bound, const Move& move) {
        morvane::storeMain<Shared>(mainHash, board.hashKey, score, depth, ply, bound, packMove(move));
    }
    template <bool Shared>
    void storeMainMove(const Move& move, int depth, int ply, int score, int beta, uint64_t key) {
        morvane::storeMainMove<Shared>(mainHash, key, packMove(move), depth, ply, score, beta);
    }
    template <bool Shared>
    void storeRefutedMove(uint64_t key, const Move& move) {
        morvane::storeRefutedMove<Shared>(mainHash, key, packMove(move));
    }
    template <bool Shared>
    void markThreat() {
        morvane::markThreat<Shared>(mainHash, board.hashKey);
    }
    template <bool Shared>
    int probeQuiesce(int depth, int ply, int alpha, int beta, int minVictimType, Move& hashMove);
    template <bool Shared>
    void storeQuiesce(int score, int depth, int ply, Bound bound, const Move& move, uint64_t key) {
        morvane::storeQuiesce<Shared>(quiesceHash, key, score, depth, ply, bound, packMove(move));
    }

    // --- polling ---
    // Cheap enough for every polling point: the work runs every 8192 nodes.
    // A timed search also reads the clock in between: 8192 nodes can take
    // longer than a short clock has left. The count can move by more than
    // one between two polling points, so each acts at the first point at or
    // past a multiple of its interval (the intervals are powers of two).
    void pollSearch() {
        const int64_t previous = nodesAtLastPollPoint;
        nodesAtLastPollPoint = nodes;
        if ((nodes ^ previous) >= PollInterval)
            pollAtInterval();
        else if ((nodes ^ previous) >= ClockCheckInterval)
            pollBetweenIntervals();
    }
    void pollAtInterval();
    void pollBetweenIntervals();

    // Starts loading the table items of a position.
    void prefetchItems(uint64_t key) const {
        prefetchLine(mainHash.address(key));
        prefetchLine(quiesceHash.address(key));
        evalTables->scores.prefetch(key);
    }
    // Before making a move: its position's items, and its pawn terms when the
    // move changes the pawns (else they are the ones just read). Returns the
    // key foreseen, for prefetchUnforeseen.
    uint64_t prefetchForMove(const Move& move) const {
        const PredictedKeys keys = predictedKeysAfter(board, move);
        prefetchItems(keys.hash);
        if (keys.pawn != board.pawnKey) evalTables->pawns.prefetch(keys.pawn);
        return keys.hash;
    }
    // After the move: the items again only when its key was not foreseen.
    void prefetchUnforeseen(uint64_t foreseen) const {
        if (board.hashKey != foreseen) prefetchItems(board.hashKey);
    }
    void countNode() {
        ++nodes;
        ++iterationNodes;
    }

    // --- fields, in this order ---
    int32_t rootMovesSearched = 0;
    bool stopRequested = false;
    Board board;
    int32_t iterationDepth = 0;
    int64_t iterationNodes = 0;
    int64_t nodes = 0;
    int32_t selDepth = 0;
    Move previousBestMove;
    Move bestMove;
    bool bestMoveConfirmed = false;
    int32_t rootMaterialBalance = 0;
    PlyContext plies[PlyStackSize];
    MainHash& mainHash;
    QuiesceHash& quiesceHash;
    BusyMoves& busyMoves;
    // Set while other threads search the same position: moves they are on
    // are put off (see BusyMoves). The number tells the threads' marks apart.
    bool splitsMoves = false;
    int threadNumber = 0;
    Move putOff[PutOffPlies][MaxPutOffMoves];
    std::unique_ptr<MoveHistory> history;
    std::unique_ptr<EvalTables> evalTables;
    // The node search neither probes the main table nor builds its hash
    // moves, and orders by the last principal variation instead. No memory
    // request sets it: every size has tables now.
    bool hashDisabled = false;
    RootChoice rootChoice;
    // Why the search was stopped (StopBy bits): only a stop by the clock may
    // be lifted by more time, and a stop by a command is final.
    uint8_t stopCauses = 0;
    // The node count at the last polling point: a poll is due when the count
    // has passed a multiple of the interval since.
    int64_t nodesAtLastPollPoint = 0;
    // The endgame tables, and what this search probes of them: set at the
    // start of each search. The hits are this thread's, read by the main
    // thread while it runs.
    const Tablebases& endgames;
    TableProbe tableProbe;
    std::atomic<int64_t> tableHits{0};

  protected:
    friend struct SearchTestAccess;
    // The limits of the search running or last run. A helper's is an
    // analysis: only the main thread stops it.
    SearchLimits limits;
    // The main thread's: it reads input and the clock and reports. Null in
    // a helper.
    Player* driving = nullptr;

  private:
    FinishedIteration finished;
    // A helper's stop signal while it searches.
    const std::atomic<bool>* stopSignal = nullptr;
    std::atomic<int64_t> shownNodes{0};
};

}  // namespace morvane

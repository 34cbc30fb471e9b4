// The engine object: the main search thread's worker, whose board is the
// game position, with the tables all threads share, the helper threads, the
// limits the current search was handed, the driver's callbacks and the
// one-slot mailbox through which commands read during a search reach it.
#pragma once

#include <cstdint>
#include <memory>

#include "board/board.h"
#include "board/types.h"
#include "search/hash_table.h"
#include "search/root_moves.h"
#include "search/search_limits.h"
#include "search/search_output.h"
#include "search/search_threads.h"
#include "search/search_worker.h"

namespace morvane {

// Codes held in Player::pendingCommand.
enum class PlayerCommand : int32_t {
    None = 0,
    Undo = 1,
    Status = 2,
    Reserved = 3,
    NewGame = 4,
    SetPosition = 5,
    // A move for the analysed position: the search stops and think returns
    // so that the driver plays it and analyses again.
    Move = 6,
    // The root moves to search changed ("exclude", "include"): an analysis
    // starts again on the same position.
    RootMoves = 7,
};

// What a search hands back to the driver. Node counts are 64-bit: a long
// analysis passes 2^31 nodes.
struct SearchResult {
    int64_t iterationNodes = 0;
    int64_t nodes = 0;        // the main thread's
    int64_t helperNodes = 0;  // the helper threads'
    int32_t selDepth = 0;
    int32_t elapsed = 0;  // centiseconds
    Move bestMove;
    Move pv[MaxPly];
    int32_t depth = 0;
    int16_t score = 0;
    RootLines lines;
};

// What a memory request got.
struct HashSizeReport {
    int asked = 0;
    int exponent = 0;          // 2^exponent items in each table
    int64_t megabytes = 0;     // in the memory command's terms; 0 for under 1
    bool asGranted = true;     // false when the size in use is not the one asked for
    bool memoryShort = false;  // the tables are smaller than the size asked rounds to
};

// The largest hash size a memory request or the Hash option may ask for:
// 32-bit programs cannot address more than about 2 GB of tables.
constexpr int MaximumHashMegabytes = sizeof(void*) >= 8 ? 32768 : 2047;

// The memory command's megabytes of tables of 2^exponent items.
int64_t hashMegabytes(int exponent);
// The size exponent of each table for a request of this many megabytes, and
// whether the request is within 1 to MaximumHashMegabytes.
int hashExponentFor(int megabytes, bool& inRange);

// Owns the shared tables ahead of the worker that views them.
struct TableOwner {
    SharedTables tables;
};

class Player : private TableOwner, public SearchWorker {
  public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // --- driver interface ---
    // Null text: the initial position. False (nothing changed) when refused.
    bool setPosition(const char* fen);
    // Whether setPosition would take the text; changes nothing.
    // Under the rules of Fischer random chess when chess960 is set.
    static bool acceptsPosition(const char* fen, bool chess960 = false);
    // Both tables at the size asked for, or the largest below it that can
    // be had; sizes below the smallest get the smallest.
    HashSizeReport setHashSize(int megabytes);
    bool createTables(int exponent);
    // Searches the board within the limits given. They hold until it
    // returns: only setTimeLimit and the extra time granted to a troubled
    // search change them meanwhile.
    bool think(SearchResult& result, SearchOutput* output, const SearchLimits& limits);
    // The limits of the search running, or of the last one.
    const SearchLimits& currentLimits() const { return limits; }
    // A new time limit for the search running, counted from its start: the
    // clock of a ponder search starts at the hit.
    void setTimeLimit(int32_t milliseconds) { limits.timeLimit = milliseconds; }
    // A move without a search, for a clock with nothing left: the hash move
    // if legal, else the first legal move in the generator's order, of the
    // root moves not left out. False when there is none.
    bool answerAtOnce(SearchResult& result, const SearchLimits& limits);
    Move bestKnownMove();
    void setPollInput(void (*callback)()) { pollInput = callback; }
    void setExtraTime(int (*callback)()) { extraTime = callback; }
    void requestUndo();
    void requestStatus();
    void requestNewGame();
    bool requestMove();
    void savePendingFen(const char* text);
    // Serves a pending take-back, new game or new position and clears the
    // slot; true when the position changed. A game's search (not an
    // analysis) ends on such a request without a move; an analysis goes on
    // with the new position.
    bool serveRequest();
    // The status line of the search that has finished, for an analysis
    // waiting for its next command.
    void printFinishedStatus(SearchOutput* out);

    // --- search driver ---
    bool searchRoot(SearchResult& result);
    // Whether a stopped iteration in a troubled position asks for more time.
    bool wantsMoreTime(int score, const SearchResult& result) const;
    // The root's line of the iteration just searched, completed from the
    // main table.
    void takeRootLine(Move* pv);
    // After the helpers stopped: a helper's deeper finished iteration with a
    // better score replaces the result, and its line is shown.
    void takeDeeperHelperLine(SearchResult& result);
    // line: which of several lines this is, 0 when there is one.
    void printThinking(const SearchResult& result, int line = 0);
    // With MultiPV above 1: the best lines among the root moves the lines
    // before them left, each with its own full window, after the first.
    // Their first moves and scores go to first.lines.
    void searchOtherLines(SearchResult& first);
    // Tells the front-end which root move is searched, once the search has
    // run a second.
    void announceRootMove(const Move& move, int number);
    // New root moves for the analysis running: it starts again with them.
    void changeRootMoves(const RootMoveRequest& moves);
    void copyRootBoard();
    // Search threads in all, 1 to MaxSearchThreads: the helpers start or
    // end at once, or after the search when one runs. Returns the threads in
    // use, fewer than asked when not all could start (the count asked for
    // during a search). A search whose limits say no helpers has none.
    int setThreads(int count);
    int threadCount() const { return threadsWanted; }

    // --- polling ---
    // The main thread's share of pollAtInterval and pollBetweenIntervals.
    void pollDriver();
    void checkClock();
    void stopAtTimeLimit(int64_t now);
    void checkTime();
    void printStatus(int64_t elapsed);
    void callPollInput();
    void serveStopRequests(int64_t elapsed);

    bool isPending(PlayerCommand code) const { return pendingCommand == int32_t(code); }

    // --- fields ---
    int32_t pendingCommand = 0;
    char pendingFen[260] = {};
    void (*pollInput)() = nullptr;
    int (*extraTime)() = nullptr;
    SearchOutput* output = nullptr;  // the front-end's, while thinking output is on
    int32_t rootMoveCount = 0;
    Board rootBoard;
    int64_t startClock = 0;
    int64_t lastIterationClock = 0;
    int32_t depthShown = 0;  // of the last line recorded and shown

    // The endgame tables every thread reads; loaded between searches only.
    Tablebases& endgameTables() { return tables.endgames; }

  private:
    // What this search probes of the endgame tables, and the root moves
    // that lose what they say the position holds.
    void prepareTables();
    // The helpers to the count wanted, fewer when not all can start.
    void startWantedHelpers();

    SearchThreads helpers;
    int threadsWanted = 1;
    bool inThink = false;
};

}  // namespace morvane

// The engine object: the game position, everything the search needs, the
// limits of the current search, the driver's callbacks and the one-slot
// mailbox through which commands read during a search reach it.
#pragma once

#include <cstdint>
#include <memory>

#include "board/board.h"
#include "board/predicted_key.h"
#include "board/types.h"
#include "eval/evaluate.h"
#include "search/hash_table.h"
#include "search/root_moves.h"
#include "search/search_limits.h"
#include "search/search_output.h"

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

// Player::stopCauses bits.
constexpr uint8_t StopByClock = 0x01;
constexpr uint8_t StopByRequest = 0x02;  // a pending take-back, new game or position
constexpr uint8_t StopByCommand = 0x04;  // move now, exit or quit
constexpr uint8_t StopBySingleMove = 0x08;

struct PlyContext {
    Move bestMove;
    Move pv[PlyStackSize];
    uint16_t flags = 0;
    Move exchangeMove;
    Move expectedRecapture;
    Move threatMove;
};

// What a search hands back to the driver. Node counts are 64-bit: a long
// analysis passes 2^31 nodes.
struct SearchResult {
    int64_t iterationNodes = 0;
    int64_t nodes = 0;
    int32_t selDepth = 0;
    int32_t elapsed = 0;  // centiseconds
    Move bestMove;
    Move pv[MaxPly];
    int32_t depth = 0;
    int16_t score = 0;
};

// What a memory request got.
struct HashSizeReport {
    int asked = 0;
    int exponent = 0;       // 2^exponent items in each table
    int64_t megabytes = 0;  // in the memory command's terms; 0 for under 1
    bool asGranted = true;  // false when the size in use is not the one asked for
};

// The memory command's megabytes of tables of 2^exponent items.
int64_t hashMegabytes(int exponent);

class Player {
  public:
    Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // --- driver interface ---
    // Null text: the initial position. False (nothing changed) when refused.
    bool setPosition(const char* fen);
    // Whether setPosition would take the text; changes nothing.
    static bool acceptsPosition(const char* fen);
    // Both tables at the size asked for, or the largest below it that can
    // be had; sizes below the smallest get the smallest.
    HashSizeReport setHashSize(int megabytes);
    bool createTables(int exponent);
    bool think(SearchResult& result, SearchOutput* output);
    // A move without a search, for a clock with nothing left: the hash move
    // if legal, else the first legal move in the generator's order, of the
    // root moves not left out. False when there is none.
    bool answerAtOnce(SearchResult& result);
    Move bestKnownMove();
    void setPollInput(void (*callback)()) { pollInput = callback; }
    void setExtraTime(int (*callback)()) { extraTime = callback; }
    void setAnalyzing(bool on) { analyzing = on; }
    void setMaxDepth(int depth);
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
    // line: which of several lines this is, 0 when there is one.
    void printThinking(const SearchResult& result, int line = 0);
    // With MultiPV above 1: the best lines among the root moves the lines
    // before them left, each with its own full window, after the first.
    void searchOtherLines(const SearchResult& first);
    // Tells the front-end which root move is searched, once the search has
    // run a second.
    void announceRootMove(const Move& move, int number);
    // At the root: false for a move left out; names the move to the GUI.
    bool isRootMoveToSearch(const Move& move, int movesSearched) {
        if (rootChoice.excludes(move)) return false;
        announceRootMove(move, movesSearched + 1);
        return true;
    }
    void requestRootMovesChange();
    void copyRootBoard();
    void updatePv(const Move& move, bool givesCheck, int ply);

    // --- node search ---
    int16_t alphaBeta(int depth, int ply, int alpha, int beta, bool reductionFlag);
    // True means stop: the node returns beta - 1 at once, so that its parent
    // searches its reduced move again (the threat re-search).
    bool searchMove(int depth, int ply, int& alpha, int beta, Move& move, int& movesSearched,
                    bool reductionFlag);
    int16_t nullMoveTest(int depth, int ply, int alpha, int beta);
    int hashMoveList(int depth, int ply, bool reductionFlag, int alpha, Move* list);
    void initPly(int ply);

    // --- quiescence search ---
    int16_t quiesce(int depth, int ply, int alpha, int beta, int margin);
    void quiesceMove(int depth, int ply, int& alpha, int beta, Move& move, int& movesSearched);
    static int victimThreshold(int margin);
    bool checkWorthSearching(const Move& move) const;

    // --- extensions and move tests ---
    int extensionFor(int depth, int ply, int alpha, int beta);
    bool recaptureExtends(int ply, int depth, int base);
    bool pawnNearPromotion(const UndoInfo& entry) const;
    bool quietReducible(const Move& move) const;
    bool pawnThreat(const UndoInfo& entry) const;
    bool threatLinked(const Move& move) const;
    bool pieceAttacks(int square, const PieceEntry& entry) const;
    bool isPassedPawn(int colour, int square) const;

    // --- hash tables with the current position ---
    int probeMain(int depth, int ply, int alpha, int beta);
    void storeMain(int score, int depth, int ply, Bound bound, const Move& move);
    void storeMainMove(const Move& move, int depth, int ply, int score, int beta, uint64_t key);
    void storeRefutedMove(uint64_t key, const Move& move);
    void markThreat();
    int probeQuiesce(int depth, int ply, int alpha, int beta, int minVictimType, Move& hashMove);
    void storeQuiesce(int score, int depth, int ply, Bound bound, const Move& move, uint64_t key);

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
        else if (timeLimit > 0 && (nodes ^ previous) >= ClockCheckInterval)
            checkClock();
    }
    void checkClock();
    void stopAtTimeLimit(int64_t now);
    void pollAtInterval();
    void checkTime();
    void printStatus(int64_t elapsed);
    void callPollInput();
    void serveStopRequests(int64_t elapsed);

    // Starts loading the table items of a position.
    void prefetchItems(uint64_t key) const {
        prefetchLine(&mainHash.at(key));
        prefetchLine(&quiesceHash.at(key));
    }
    // Before making a move: its position's items, and its pawn terms when the
    // move changes the pawns (else they are the ones just read). Returns the
    // key foreseen, for prefetchUnforeseen.
    uint64_t prefetchForMove(const Move& move) const {
        const PredictedKeys keys = predictedKeysAfter(board, move);
        prefetchItems(keys.hash);
        if (keys.pawn != board.pawnKey) prefetchPawnTerms(keys.pawn);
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
    bool isPending(PlayerCommand code) const { return pendingCommand == int32_t(code); }

    // --- fields, in this order ---
    int32_t pendingCommand = 0;
    char pendingFen[260] = {};
    void (*pollInput)() = nullptr;
    int (*extraTime)() = nullptr;
    SearchOutput* output = nullptr;  // the front-end's, while thinking output is on
    int32_t rootMovesSearched = 0;
    int32_t rootMoveCount = 0;
    Board rootBoard;
    bool analyzing = false;
    bool stopRequested = false;
    Board board;
    int32_t timeLimit = 0;  // milliseconds; 0 or less: none
    int32_t maxDepth = 2;
    int32_t iterationDepth = 0;
    int64_t iterationNodes = 0;
    int64_t nodes = 0;
    int32_t selDepth = 0;
    int64_t startClock = 0;
    int64_t lastIterationClock = 0;
    Move previousBestMove;
    Move bestMove;
    bool bestMoveConfirmed = false;
    int32_t rootMaterialBalance = 0;
    PlyContext plies[PlyStackSize];
    MainHash mainHash;
    QuiesceHash quiesceHash;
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
};

}  // namespace morvane

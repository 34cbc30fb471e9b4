// Endgame tablebases: the Syzygy files of a path read through the system's
// probing library (Debian's libfathom), the root's choice of the moves that
// keep the tables' result, and the win-draw-loss probe of one position in
// the search. A build without the library finds no tables and probes
// nothing.
//
// The library keeps one set of tables for the whole process: the last path
// loaded serves every Tablebases that has tables. Loading is for the time no
// search runs; probing is safe from any number of search threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/types.h"
#include "search/root_moves.h"

namespace morvane {

// Whether this build reads tablebases at all.
bool tablebasesBuilt();

// A won table position scores just below the mate scores, less its ply, so
// that every real mate sorts above it and a nearer win above a farther one.
constexpr int TableWinScore = MateThreshold - 1;
// A win or loss the fifty-move rule turns into a draw, when the rule counts.
constexpr int TableCursedScore = 1;

// The results a table gives, from the side to move's view, worst first.
enum class TableResult : int8_t {
    Failed = -1,  // no table, or a file the library could not read
    Loss = 0,
    BlessedLoss = 1,  // lost, but the fifty-move rule saves the game
    Draw = 2,
    CursedWin = 3,  // won, but not within the fifty-move rule
    Win = 4,
};

// What loading a path found, for the user.
struct TablebaseReport {
    int wdlTables = 0;  // win-draw-loss files (.rtbw)
    int dtzTables = 0;  // distance-to-zeroing files (.rtbz)
    int largest = 0;    // most pieces, kings included, the library can probe
    // One line each: a folder missing, a file that cannot be read or is no
    // table, a build without tablebases.
    std::vector<std::string> problems;

    // "Syzygy tablebases: ..." for the GUI.
    std::string summary() const;
};

struct TablebaseSettings {
    int probeDepth = 1;  // the least remaining depth that probes
    bool rule50 = true;  // results past the fifty-move rule are draws
    int probeLimit = 7;  // the most pieces probed, kings included
};

// One search's view of the tables: taken at its start, so that a search
// without tables asks nothing per node.
struct TableProbe {
    int pieces = 0;  // the most pieces probed; 0: no probing
    int depth = 1;
    bool rule50 = true;
};

class Tablebases {
  public:
    Tablebases() = default;
    ~Tablebases();
    Tablebases(const Tablebases&) = delete;
    Tablebases& operator=(const Tablebases&) = delete;

    // The tables of the folders in path, separated by ':' as the library
    // separates them; an empty path unloads.
    TablebaseReport load(const std::string& path);
    const std::string& path() const { return loadedPath; }
    // The most pieces the loaded tables cover; 0 when none are loaded.
    int largest() const { return loadedLargest; }

    TablebaseSettings settings;

    // What a search starting now probes.
    TableProbe probe() const;

  private:
    std::string loadedPath;
    int loadedLargest = 0;
};

// Pieces on the board, kings included.
int pieceCount(const Board& board);
bool anyCastlingRight(const Board& board);

// The table's result for the side to move, or Failed. Asks nothing of the
// fifty-move counter: for positions just after a capture or pawn move.
TableResult probeWdl(const Board& board);

// The result a search scores for a table result found at ply.
int tableScore(TableResult result, int ply, bool rule50);

// At the root: ranks the legal moves by the tables (distance to zeroing,
// the fifty-move counter counted when rule50 is set; win-draw-loss when the
// distance tables are missing) and adds every move that does not keep the
// best result to leftOut. Moves in excluded (the GUI's) are neither ranked
// nor added. Of the wins, those certain within the fifty-move rule (99
// plies of distance and counter at most) are kept when there are any; when
// the position has repeated since the last capture or pawn move, only the
// quickest: a won ending must not go round in circles. Returns the best result, or
// Failed (nothing added) when the tables do not cover the position.
TableResult rankRootMoves(Board& board, bool rule50, const RootMoveSet& excluded, RootMoveSet& leftOut);

}  // namespace morvane

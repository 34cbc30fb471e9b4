// What engine testers type: the bench (a command-line argument and a UCI
// command), and in UCI "go perft", "d" and "eval". Each writes plain
// lines to the stream it is given; the front-ends only hand them over.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace morvane {

struct Board;

// "bench [depth] [threads] [hash]": the bench on a Player of its own, each
// position's line, then "nodes N", the time and "nps N" on lines of their
// own (the forms distributed testing reads). Returns the exit code: 0 done, 2 for
// arguments it refuses (said on err), 1 when the bench cannot run.
int runBenchCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// "go perft N": each legal root move with the leaves below it ("e2e4: 20"),
// an empty line, "Nodes searched: N" and an empty line. The draw rules do
// not stop the count; the board's rules (Fischer random or not) hold.
void writePerft(const Board& board, int depth, std::ostream& out);

// "d": the board as text (White at the bottom), then its FEN, its hash key
// in hexadecimal and the squares of the pieces giving check.
void writeBoard(const Board& board, std::ostream& out);

// "eval": the static evaluation's main terms for each colour in centipawns,
// then the evaluation from the side to move's view and from White's.
void writeEvaluation(const Board& board, std::ostream& out);

}  // namespace morvane

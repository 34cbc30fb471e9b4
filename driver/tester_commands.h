// What engine testers type: the bench (a command-line argument and a UCI
// command), and in UCI "go perft", "d" and "eval". Each writes plain
// lines to the stream it is given; the front-ends only hand them over.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace morvane {

// "bench [depth] [threads] [hash]": the bench on a Player of its own, each
// position's line, then "nodes N", the time and "nps N" on lines of their
// own (the forms distributed testing reads). Returns the exit code: 0 done, 2 for
// arguments it refuses (said on err), 1 when the bench cannot run.
int runBenchCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace morvane

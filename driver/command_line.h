// The program's few command-line arguments. A GUI starts the engine with
// none; a person may ask for the version or a short help.
#pragma once

#include <ostream>

namespace morvane {

// Answers --version and --help on out and returns true: the program then
// exits 0. Any other argument is warned about on err and the engine runs as
// without it (a GUI set up with a stray argument keeps working): false.
bool answerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace morvane

// The program's few command-line arguments. A GUI starts the engine with
// none; a person may ask for the version or a short help, and a tester for
// the bench or an EPD suite.
#pragma once

#include <optional>
#include <ostream>

namespace morvane {

// Answers --version, --help and the tester commands ("bench ...", "epd FILE ...") on out
// and returns the exit code the program then exits with. Any other
// argument is warned about on err and the engine runs as without it (a GUI
// set up with a stray argument keeps working): empty.
std::optional<int> answerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace morvane

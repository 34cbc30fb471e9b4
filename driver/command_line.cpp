/*
 * Goes over the arguments twice, first for a request that ends the program and then to warn about
 * the rest, so a warning appears only when the engine is going to run.
 */
#include "driver/command_line.h"

#include <cstring>

#include "driver/version.h"

namespace morvane {

bool answerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            out << EngineName << '\n';
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            out << EngineName << ", a chess engine for the xboard protocol (version 2) and UCI.\n"
                << "A chess GUI starts it with no arguments and talks to it over standard input\n"
                << "and output; started by hand, it waits for protocol commands (quit leaves).\n"
                << "  --version  print the name and version and exit\n"
                << "  --help     print this help and exit\n";
            return true;
        }
    }
    // Reached only when no argument asked for version or help: "foo --version" prints the version
    // and never complains about foo.
    for (int i = 1; i < argc; ++i)
        err << "morvane: ignoring unknown argument '" << argv[i] << "' (try --help)\n";
    return false;
}

}  // namespace morvane

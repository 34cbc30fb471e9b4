/*
 * Answers the command lines that need no protocol session: a tester command in first place, or a
 * request for the version or the help text. A returned value means the arguments were answered, 0
 * for the two texts and the tester's own result otherwise; an empty optional means none was
 * recognised.
 */
#include "driver/command_line.h"

#include <cstring>
#include <string>
#include <vector>

#include "driver/epd_suite.h"
#include "driver/tester_commands.h"
#include "driver/version.h"
#include "search/tablebases.h"

namespace morvane {

namespace {

// Carries no full stop or line end, since the version and help texts each add their own.
const char* tablebaseBuildNote() {
    return tablebasesBuilt() ? "Syzygy tablebases: read through libfathom (option SyzygyPath)"
                             : "Syzygy tablebases: not in this build";
}

}  // namespace

std::optional<int> answerCommandLine(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err) {
    // A tester command is the first argument, with its own after it.
    if (argc >= 2 && std::strcmp(argv[1], "bench") == 0)
        return runBenchCommand(std::vector<std::string>(argv + 2, argv + argc), out, err);
    // With nothing after the command, argv + 2 equals argv + argc and the tester gets an empty
    // list.
    if (argc >= 2 && std::strcmp(argv[1], "epd") == 0)
        return runEpdCommand(std::vector<std::string>(argv + 2, argv + argc), out, err);
    // Looks through every argument before any is reported: "foo --help" prints the help and says
    // nothing of foo.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            out << EngineName << '\n' << tablebaseBuildNote() << '\n';
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            out << EngineName << ", a chess engine for the xboard protocol (version 2) and UCI.\n"
                << "A chess GUI starts it with no arguments and talks to it over standard input\n"
                << "and output; started by hand, it waits for protocol commands (quit leaves).\n"
                << tablebaseBuildNote() << ".\n"
                << "  --version                       print the name and version and exit\n"
                << "  --help                          print this help and exit\n"
                << "  bench [depth] [threads] [hash]  search the bench positions, print the node\n"
                << "                                  total (its signature) and the speed, exit\n"
                << "  epd FILE [--movetime MS] [--depth N] [--threads N]\n"
                << "                                  solve the EPD suite in FILE (bm, am, id):\n"
                << "                                  a line a position and a summary, exit\n";
            return 0;
        }
    }
    // A tester command that is not first, as in "foo bench", also ends up here.
    for (int i = 1; i < argc; ++i)
        err << "morvane: ignoring unknown argument '" << argv[i] << "' (try --help)\n";
    return std::nullopt;
}

}  // namespace morvane

// Seeded sessions of hostile protocol input, and the check that the engine
// answered them only with lines of its own protocol.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"

namespace morvane::testing {

// Positions a GUI or a user may send: sound ones, ones without kings or
// with too many, crowded boards, odd en-passant fields, checks of the side
// not to move, huge clocks and broken text.
inline const std::vector<std::string>& hostilePositions() {
    // The list is built on the first call and lives until the program ends, so the returned
    // reference stays valid. Sessions pick entries by index modulo the list's size, so adding,
    // removing or moving an entry changes what existing seeds produce.
    static const std::vector<std::string> positions = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K2K w - - 0 1",
        "4kk2/8/8/8/8/8/8/4K3 b - - 0 1",
        "k7/8/8/8/8/8/8/QQQQKQQQ w - - 0 1",
        "k7/8/QQQQQQQQ/QQQQQQQ1/8/8/8/K7 w - - 0 1",
        "k7/8/qqqqqqqq/qqqqqqq1/8/8/8/K7 b - - 0 1",
        "QQQQQQQQ/QQQQQQQk/8/8/8/8/8/K7 w - - 0 1",
        "k7/8/NNNNNNNN/NNNNNNN1/8/8/8/K7 w - - 0 1",
        "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 0 2",
        "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 2",
        "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq z9 0 2",
        "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e 0 2",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
        "4k3/8/3P4/3pP3/8/8/8/4K3 w - d6 0 1",
        "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",
        "4k3/8/8/8/3pP3/4N3/8/4K3 b - e3 0 1",
        "4k3/8/8/8/8/8/4q3/4K3 b - - 0 1",
        "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/1b6/8/8/8/r3K2r w - - 0 1",
        "4k3/8/8/1b6/8/8/8/r3K2r w - - 120 1",
        "4k3/8/8/8/8/8/8/4K2R w K - 99999 99999",
        "4k3/8/8/8/8/8/8/4K2R w K - 4294967296 -7",
        "4k3/8/8/8/8/8/8/4K2R w KKKK - 100 1",
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkqX - 0 1",
        "pppppppp/4k3/8/8/8/8/4K3/PPPPPPPP w - - 0 1",
        "K6k/PPPPPPPP/8/8/8/8/pppppppp/8 w - - 0 1",
        "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/3NKN2 w - - 0 1",
        "4k3/8/8/8/8/8/8/3BKB2 w - - 0 1",
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
        "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
        "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN",
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "",
    };
    return positions;
}

// One session: lines joined by newlines (or CR LF), sometimes without the
// last newline, sometimes without "quit".
inline std::string hostileSession(uint32_t seed) {
    // The standard fixes the output of mt19937 for a given seed, so a seed reported by a failing
    // test rebuilds the same session anywhere. Each draw advances this one generator: a draw added
    // or dropped below changes everything that follows it in the session.
    std::mt19937 random(seed);
    // Gives 0 to n - 1. n must not be zero, since the remainder would then be undefined; the
    // callers here pass positive constants or the sizes of filled lists.
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    // Returns a copy, so a caller may append to the picked text without changing the shared table.
    auto pick = [&](const std::vector<std::string>& items) { return items[below(items.size())]; };
    // Whether a well-formed move is legal depends on the position reached by then. Others can
    // never be played: "i2i4" and "zz99" name squares off the board, and "a1a1" goes nowhere.
    static const std::vector<std::string> moves = {
        "e2e4", "e7e5", "g1f3",  "b8c6",  "d2d4", "e1g1", "e8g8", "a7a8q", "a2a1n", "e2e5", "e9e4", "i2i4",
        "a0a0", "E2E4", "e7e8Q", "h7h8r", "e1c1", "e4d5", "d5c6", "e5f6",  "b1c3",  "zz99", "a1a1", "e2e4e5"};
    // Some entries lack their argument, start with a blank or tab, or carry numbers too large for
    // 32 bits, such as 99999999999. "quit" is absent because it would cut sessions short; "edit"
    // may appear here without the "." that closes it, so later lines can land in edit mode.
    static const std::vector<std::string> commands = {"xboard",
                                                      "protover 2",
                                                      "protover 1",
                                                      "protover",
                                                      "new",
                                                      "go",
                                                      "force",
                                                      "post",
                                                      "nopost",
                                                      "undo",
                                                      "remove",
                                                      "?",
                                                      ".",
                                                      "edit",
                                                      "#",
                                                      "c",
                                                      "exit",
                                                      "hard",
                                                      "easy",
                                                      "random",
                                                      "computer",
                                                      "draw",
                                                      "result 1-0 {x}",
                                                      "otim 100",
                                                      "ping",
                                                      "ping 7",
                                                      "ping -3",
                                                      "ping 99999999999999999",
                                                      "sd 1",
                                                      "sd 2",
                                                      "sd 3",
                                                      "sd 0",
                                                      "sd -4",
                                                      "sd 40",
                                                      "st 0",
                                                      "st -1",
                                                      "time 50",
                                                      "time 0",
                                                      "time -100",
                                                      "time 99999999999",
                                                      "level 40 5 0",
                                                      "level 0 0:10 1",
                                                      "level 1 0 0",
                                                      "level -3",
                                                      "level 99999999999",
                                                      "level 40 5:xx 0",
                                                      "level 0 0 -3",
                                                      "level 0 0.5 0.1",
                                                      "level 0 inf nan",
                                                      "level 0 99999999999:99 99999999999.5",
                                                      "memory 0",
                                                      "memory -5",
                                                      "memory 1",
                                                      "memory 99999",
                                                      "saveboard",
                                                      "option x=1",
                                                      "setboard",
                                                      "setboard   ",
                                                      " new",
                                                      " go",
                                                      "\tgo",
                                                      "Pe4",
                                                      "pe4",
                                                      "xa4",
                                                      "Ke1",
                                                      "ke8",
                                                      "Pa1",
                                                      "pa8",
                                                      "Qz9",
                                                      "sd5",
                                                      "k99",
                                                      "usermove e2e4"};
    static const std::vector<std::string> duringAnalysis = {"undo", "new",    ".",      "e2e4", "force",
                                                            "go",   "ping 3", "remove", "sd 4", "memory 2",
                                                            "edit", "#",      "Ke1"};
    // The empty entry sends a blank line, which is no command to leave, so the steps that follow
    // can reach an engine still analysing. "quit" may come here with many lines still behind it.
    static const std::vector<std::string> analysisEnds = {"exit", "?", "quit", ""};
    static const std::vector<std::string> duringSearch = {
        "?", ".", "undo", "new", "force", "quit", "setboard 8/8/8/8/8/8/8/8 w - - 0 1"};

    // An entry is normally one line, but a clock command below carries a second one after an
    // embedded newline. That newline stays a plain LF even when the session is joined with CR LF.
    std::vector<std::string> lines;
    if (below(5) != 0) lines.push_back("new");
    // Short searches only: the sessions must stay quick in a sanitizer build.
    lines.push_back(below(2) ? "sd " + std::to_string(1 + below(3)) : "st 0");
    // Between 5 and 39 steps. A step can add several lines, so the session is often longer than
    // this count.
    const uint32_t count = 5 + below(35);
    for (uint32_t i = 0; i < count; ++i) {
        // One draw from 0 to 99 picks the kind of step, and the width of each band is its
        // percentage: below 25 is a move, 25 to 54 a command, 55 to 69 a position, and so on. A
        // kind of 57 sends "setboard". Changing one limit also changes the share of the next band.
        const uint32_t kind = below(100);
        if (kind < 25) {
            lines.push_back(pick(moves));
        } else if (kind < 55) {
            std::string command = pick(commands);
            // Deep searches come from clock commands: keep the depth bound.
            if (command.rfind("time", 0) == 0 || command.rfind("level", 0) == 0 || command == "sd 40")
                command += "\nsd " + std::to_string(1 + below(3));
            // For "time 50" with a draw of 1 the entry is "time 50\nsd 2", so the new depth limit
            // arrives directly after the clock command, before any other step can start a search.
            lines.push_back(command);
        } else if (kind < 70) {
            // The last position is empty, so this can also send "setboard " with nothing after it.
            lines.push_back("setboard " + pick(hostilePositions()));
        } else if (kind < 75) {
            static const uint32_t sizes[] = {1, 5, 50, 300, 5000};
            std::string garbage(sizes[below(5)], ' ');
            for (char& c : garbage) {
                c = static_cast<char>(below(256));
                // A newline inside the garbage would split it into several lines. Carriage returns
                // and NUL bytes are left in, so the reader has to cope with both in the middle of
                // a line.
                if (c == '\n') c = ' ';
            }
            lines.push_back(garbage);
        } else if (kind < 78) {
            // The length is given because the text holds a NUL: 4 + 1 + 4 = 9 bytes. Without it
            // the string would stop at the NUL and be a plain "e2e4".
            lines.push_back(std::string("e2e4\0junk", 9));
        } else if (kind < 80) {
            // Built by count, since a string made from the literal "\0" would be empty and send a
            // blank line instead.
            lines.push_back(std::string(1, '\0'));
        } else if (kind < 82) {
            // The first three lengths step across 4096 one byte at a time, so a reader with a
            // buffer of that size meets a line just under, at and just over it.
            static const uint32_t sizes[] = {4095, 4096, 4097, 9000, 70000};
            lines.push_back(std::string(sizes[below(5)], 'x'));
        } else if (kind < 84) {
            // Queens with no rank separators: even the shortest run is eight times what one rank
            // can hold, so a parser must bound its square index before it writes.
            static const uint32_t sizes[] = {64, 200, 5000};
            lines.push_back("setboard " + std::string(sizes[below(3)], 'Q'));
        } else if (kind < 90) {
            // Edit mode with placements of every kind, valid or not.
            lines.push_back("edit");
            // In edit mode "#" clears the board. One time in four it is left out, and the
            // placements go on top of the pieces already there.
            if (below(4) != 0) lines.push_back("#");
            const uint32_t placements = below(20);
            for (uint32_t p = 0; p < placements; ++p) {
                // "c" switches the colour of the pieces placed after it, so both sides can receive
                // pieces within one edit.
                if (below(5) == 0) {
                    lines.push_back("c");
                    continue;
                }
                std::string placement;
                // Each draw has its own statement because the operands of a single + expression
                // may be evaluated in any order, which would let a seed differ between compilers.
                // "x" empties a square, while file "i" and rank "0" are off the board: about 64 in
                // 81 placements name a real square.
                placement += "PNBRQKpnbrqkx"[below(13)];
                placement += "abcdefghi"[below(9)];
                placement += "012345678"[below(9)];
                lines.push_back(placement);
            }
            // One time in five edit mode stays open, and the next steps are sent into it.
            if (below(5) != 0) lines.push_back(".");
        } else if (kind < 95) {
            lines.push_back("analyze");
            const uint32_t commandsDuring = below(6);
            for (uint32_t c = 0; c < commandsDuring; ++c) {
                if (below(4) == 0)
                    lines.push_back("setboard " + pick(hostilePositions()));
                else
                    lines.push_back(pick(duringAnalysis));
            }
            lines.push_back(pick(analysisEnds));
        } else {
            lines.push_back("go");
            // Follows "go" with nothing between, so it can arrive while the search is still
            // running.
            lines.push_back(pick(duringSearch));
        }
    }
    // Three sessions in ten have no closing "quit", and the engine must then stop at the end of
    // its input, since the replay still expects exit code 0.
    if (below(10) < 7) lines.push_back("quit");
    const std::string separator = below(10) == 0 ? "\r\n" : "\n";
    std::string session;
    // The separator goes only between entries, which leaves the end of the last line to the draw
    // below: "new" and "go" become "new\ngo", with or without a final newline.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) session += separator;
        session += lines[i];
    }
    if (below(5) != 0) session += separator;
    return session;
}

// Empty when every line is one the engine may write; otherwise the first
// line that is not.
inline std::string foreignLine(const std::string& output) {
    // Compiled once and matched against whole lines, so the alternatives need no anchors. The
    // empty alternative after " no book" admits blank lines. The dot does not match a carriage
    // return, so a line ending in one is foreign. "move e7e8q" passes and "move e7e8Q" does not.
    // Any new kind of engine output needs an alternative here, or sessions that print it fail.
    static const std::regex allowed(
        "feature .*|pong .*|Error \\(option .*\\): option .*|# lag .*|"
        "move [a-h][1-8][a-h][1-8][nbrq]?|Illegal move: .*|tellusererror Illegal position(: .*)?|"
        "Error \\((unknown command|no position|unsupported variant|no move to hint|only during an "
        "analysis|not a move here)\\): .*|"
        "Hint: [a-h][1-8][a-h][1-8][nbrq]?| no book||"
        "telluser hash size -?[0-9]+ MB is outside 1 to [0-9]+; the hash tables use [0-9]+ MB|"
        "telluser Could not save the game: .*|"
        "1/2-1/2 \\{(Stalemate|Draw by repetition|Draw by material insufficient|Draw by fifty moves rule)\\}|"
        "1-0 \\{White\\}|0-1 \\{Black\\}|-?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+( .*)?|stat01: .*");
    // Must be checked before splitting, because getline returns a last line the same way with or
    // without its newline. Empty output passes.
    if (!output.empty() && output.back() != '\n') return "an unfinished last line";
    std::istringstream lines(output);
    // Blank lines are allowed, so a rejected line has at least one character and the empty result
    // can only mean success. The cut to 120 characters keeps the failure message short when the
    // engine echoes a huge line.
    for (std::string line; std::getline(lines, line);)
        if (!std::regex_match(line, allowed)) return line.substr(0, 120);
    return "";
}

// Each session must end by itself with exit code 0 and only protocol lines.
// They run in a directory of their own, where "saveboard" writes its file.
inline void replayHostileSessions(uint32_t firstSeed, uint32_t count) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to the literal.
    char directory[] = "/tmp/morvane-hostile-XXXXXX";
    // A failure here returns from this function before any session runs, but the calling test
    // carries on after the call.
    ASSERT_NE(mkdtemp(directory), nullptr);
    // Runs firstSeed up to but not including firstSeed + count: 100 and 50 give seeds 100 to 149.
    // The sum must fit in 32 bits. The sessions share one directory, so a file saved by one is
    // there for the next.
    for (uint32_t seed = firstSeed; seed < firstSeed + count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        EngineResult result = runEngine(hostileSession(seed), 60, directory);
        // These checks do not stop the loop, so one run reports every failing seed, each named by
        // the trace above.
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(foreignLine(result.output), "");
    }
    // rmdir removes only an empty directory, so the saved game goes first. If no session saved
    // one, unlink fails harmlessly; if some other file remains, the directory stays behind.
    unlink((std::string(directory) + "/game_001.pgn").c_str());
    rmdir(directory);
}

}  // namespace morvane::testing

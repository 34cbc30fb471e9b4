// Several lines at once and chosen or excluded root moves, against the real
// engine binary over both protocols.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "driver/coordinate_move.h"
#include "movegen/moves_generator.h"
#include "support/engine_process.h"

using morvane::testing::EngineResult;
using morvane::testing::EngineSession;
using morvane::testing::runEngine;
using namespace morvane;

namespace {

struct InfoLine {
    int depth = 0;
    int line = 0;  // multipv, 0 when the field is missing
    int score = 0;
    std::vector<std::string> pv;
};

std::vector<InfoLine> infoLines(const std::string& output) {
    static const std::regex info(
        "info depth (\\d+) seldepth \\d+( multipv (\\d+))? score (cp|mate) (-?\\d+) .* pv (.*)");
    std::vector<InfoLine> lines;
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);) {
        std::smatch fields;
        if (!std::regex_match(text, fields, info)) continue;
        InfoLine line;
        line.depth = std::stoi(fields[1]);
        line.line = fields[3].matched ? std::stoi(fields[3]) : 0;
        line.score = std::stoi(fields[5]) * (fields[4] == "mate" ? 10000 : 1);
        std::istringstream moves(fields[6]);
        for (std::string move; moves >> move;) line.pv.push_back(move);
        lines.push_back(line);
    }
    return lines;
}

// The lines of the deepest iteration, by their number.
std::map<int, InfoLine> deepest(const std::vector<InfoLine>& lines) {
    int depth = 0;
    for (const InfoLine& line : lines) depth = std::max(depth, line.depth);
    std::map<int, InfoLine> found;
    for (const InfoLine& line : lines)
        if (line.depth == depth) found[line.line] = line;
    return found;
}

std::vector<std::string> legalMoves(const char* fen) {
    Board board;
    EXPECT_TRUE(board.setFromFen(fen));
    std::vector<std::string> moves;
    MovesGenerator generator(board);
    for (Move* m = &generator.nextMove(); m->to >= 0; m = &generator.nextMove()) {
        Move move = *m;
        const bool legal = board.makeMove(move);
        board.unmakeMove();
        char text[CoordinateBufferSize];
        if (legal && formatCoordinateMove(move, text, false)) moves.push_back(text);
    }
    return moves;
}

bool isLegalLine(const char* fen, const std::vector<std::string>& pv) {
    Board board;
    if (!board.setFromFen(fen)) return false;
    for (std::string text : pv) {
        Move move;
        if (!parseCoordinateMove(text.data(), board, move) || !board.makeMove(move)) return false;
    }
    return true;
}

// The output of a session that ends once its last "go" has answered: the
// input stays open meanwhile, as a GUI's does.
std::string searched(const std::string& input) {
    EngineSession engine;
    if (!engine.started() || !engine.send(input + "isready\n") || !engine.waitForLine("readyok", 60))
        return "";
    int goes = 0;
    for (std::size_t at = input.find("go "); at != std::string::npos; at = input.find("go ", at + 1)) ++goes;
    for (int tries = 0; tries < 3000; ++tries) {
        std::size_t answers = 0;
        for (std::size_t at = engine.outputSoFar().find("bestmove "); at != std::string::npos;
             at = engine.outputSoFar().find("bestmove ", at + 1))
            ++answers;
        if (int(answers) >= goes) break;
        engine.collect(0.02);
    }
    engine.send("quit\n");
    return engine.finish().output;
}

std::string bestMoveOf(const std::string& output) {
    const std::size_t at = output.rfind("bestmove ");
    return at == std::string::npos ? "" : output.substr(at + 9, output.find_first_of(" \n", at + 9) - at - 9);
}

const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4k3/8/8/8/3q4/8/3R4/4K3 w - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "r1bq1rk1/ppp2ppp/2n2n2/3pp3/1bPP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 6",
};

}  // namespace

TEST(MultiPvSession, LinesAreDistinctOrderedLegalAndMatchRestrictedSearches) {
    constexpr int Depth = 5;
    for (const char* fen : Positions) {
        SCOPED_TRACE(fen);
        const std::string position = std::string("position fen ") + fen + "\n";
        const std::string multi = searched("uci\nsetoption name MultiPV value 3\n" + position + "go depth " +
                                           std::to_string(Depth) + "\n");
        const std::map<int, InfoLine> lines = deepest(infoLines(multi));
        ASSERT_EQ(lines.size(), 3u) << multi;
        std::vector<std::string> firsts;
        for (int k = 1; k <= 3; ++k) {
            const InfoLine& line = lines.at(k);
            EXPECT_EQ(line.depth, Depth);
            EXPECT_TRUE(isLegalLine(fen, line.pv)) << "line " << k;
            if (k > 1) {
                EXPECT_LE(line.score, lines.at(k - 1).score + 10) << "line " << k;
            }
            // Line K is the best of a search of the moves lines 1..K-1 left.
            std::string others;
            for (const std::string& move : legalMoves(fen))
                if (std::find(firsts.begin(), firsts.end(), move) == firsts.end()) others += " " + move;
            const std::string single = searched("uci\n" + position + "go depth " + std::to_string(Depth) +
                                                " searchmoves" + others + "\n");
            const InfoLine restricted = infoLines(single).back();
            if (restricted.pv.front() != line.pv.front()) {
                EXPECT_NEAR(line.score, restricted.score, 10)
                    << "line " << k << ": " << line.pv.front() << " vs " << restricted.pv.front();
            }
            firsts.push_back(line.pv.front());
        }
        EXPECT_NE(firsts[0], firsts[1]);
        EXPECT_NE(firsts[1], firsts[2]);
        EXPECT_NE(firsts[0], firsts[2]);
        // The move played is the first line's.
        EXPECT_EQ(bestMoveOf(multi), firsts[0]) << multi;
    }
}

TEST(MultiPvSession, LineCountsFollowTheOptionAndTheMovesLeft) {
    // A rook and king: 22 legal moves, fewer than the 40 lines asked.
    const char* few = "7k/8/8/8/8/8/1K6/6R1 w - - 0 1";
    const std::string many =
        searched(std::string("uci\nsetoption name MultiPV value 40\nposition fen ") + few + "\ngo depth 2\n");
    EXPECT_EQ(deepest(infoLines(many)).size(), legalMoves(few).size()) << many;

    // Back to one line: no "multipv" field, as before the option.
    const std::string changed = searched(
        "uci\nsetoption name MultiPV value 3\nposition startpos\ngo depth 3\nsetoption name MultiPV value 1\n"
        "go depth 3\n");
    EXPECT_NE(changed.find(" multipv 3 "), std::string::npos) << changed;
    const std::string second = changed.substr(changed.find("bestmove "));
    EXPECT_EQ(second.find("multipv"), std::string::npos) << changed;
    EXPECT_NE(second.find("info depth 3 "), std::string::npos) << changed;

    // One move chosen: every line starts with it.
    const std::string chosen = searched("uci\nposition startpos\ngo depth 4 searchmoves h2h4 e7e5\n");
    for (const InfoLine& line : infoLines(chosen)) EXPECT_EQ(line.pv.front(), "h2h4");
    EXPECT_NE(chosen.find("info string searchmoves: e7e5 is not a legal move here, left out"),
              std::string::npos);
    EXPECT_EQ(bestMoveOf(chosen), "h2h4");
}

TEST(MultiPvSession, XboardExclusionsDuringAnAnalysis) {
    // depth score time nodes, then the line in SAN: its first move.
    auto firstMoves = [](const std::string& output) {
        std::vector<std::string> moves;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            long long depth, score, time, nodes;
            std::string move;
            if (fields >> depth >> score >> time >> nodes >> move) moves.push_back(move);
        }
        return moves;
    };
    // The lines after the pong that follows the command: a line printed
    // before the engine read the command may come after the command is sent.
    // Where lines are due, up to the first of them (a slow build takes a
    // while to finish a depth); where none are, 0.6 s of silence.
    int pings = 0;
    auto linesAfter = [&](EngineSession& engine, const std::string& command, bool linesDue = true) {
        const std::string pong = "pong " + std::to_string(++pings);
        EXPECT_TRUE(engine.send(command + "\nping " + std::to_string(pings) + "\n"));
        EXPECT_TRUE(engine.waitForLine(pong));
        auto after = [&] {
            const std::string output = engine.outputSoFar();
            const std::size_t from = output.find(pong + "\n");
            return firstMoves(from == std::string::npos ? std::string() : output.substr(from));
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (linesDue && after().empty() && std::chrono::steady_clock::now() < deadline)
            engine.collect(0.05);
        engine.collect(linesDue ? 0.2 : 0.6);
        return after();
    };
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nprotover 2\nnew\nforce\ne2e4\npost\nanalyze\n"));
    engine.collect(0.3);
    for (const std::string& move : linesAfter(engine, "exclude e7e5")) EXPECT_NE(move, "e5");
    EXPECT_TRUE(linesAfter(engine, "exclude all", false).empty());
    for (const std::string& move : linesAfter(engine, "include g8f6")) EXPECT_EQ(move, "Nf6");
    const std::vector<std::string> all = linesAfter(engine, "include all");
    EXPECT_FALSE(all.empty());
    // A move empties the set: the next position is analysed in full.
    linesAfter(engine, "exclude all", false);
    EXPECT_FALSE(linesAfter(engine, "g8f6").empty());
    ASSERT_TRUE(engine.send("exclude e9e5\nexit\nexclude e7e5\nquit\n"));
    const std::string output = engine.finish().output;
    EXPECT_NE(output.find("Error (not a move here): exclude e9e5"), std::string::npos) << output;
    EXPECT_NE(output.find("Error (only during an analysis): exclude e7e5"), std::string::npos) << output;
}

TEST(MultiPvSession, ALongSearchNamesTheRootMoveItIsOn) {
    // The names come only once the search has run a while, so it runs until
    // the first one comes, however long a slow machine takes to get there.
    const char* fen = Positions[2];
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send(std::string("uci\nposition fen ") + fen + "\ngo infinite\n"));
    EXPECT_TRUE(engine.waitForLine("info currmove ", 120)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("stop\n"));
    EXPECT_TRUE(engine.waitForLine("bestmove ", 60)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    const std::string output = engine.finish().output;
    static const std::regex current("info currmove ([a-h][1-8][a-h][1-8][nbrq]?) currmovenumber (\\d+)");
    const std::vector<std::string> legal = legalMoves(fen);
    int seen = 0;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::smatch fields;
        if (line.rfind("info currmove", 0) != 0) continue;
        ASSERT_TRUE(std::regex_match(line, fields, current)) << line;
        EXPECT_NE(std::find(legal.begin(), legal.end(), fields[1].str()), legal.end()) << line;
        const int number = std::stoi(fields[2]);
        EXPECT_GE(number, 1);
        EXPECT_LE(number, int(legal.size()));
        ++seen;
    }
    EXPECT_GT(seen, 0) << output;
}

TEST(MultiPvSession, XboardStatusNeverFallsBelowALineShown) {
    // xboard clears the lines of a depth that a status line says is not
    // done: the other lines of a depth are searched after its first is
    // printed, and the status line must not fall back meanwhile. Each "."
    // waits for the answer to the one before.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nprotover 2\nnew\npost\noption MultiPV=3\nforce\nanalyze\n"));
    int deepest = 0, statusLines = 0;
    std::size_t read = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((statusLines < 40 || deepest < 4) && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(engine.send(".\n"));
        for (const int before = statusLines;
             statusLines == before && std::chrono::steady_clock::now() < deadline;) {
            engine.collect(0.01);
            const std::string output = engine.outputSoFar();
            const std::size_t end = output.rfind('\n');
            if (end == std::string::npos || end < read) continue;
            std::istringstream in(output.substr(read, end + 1 - read));
            read = end + 1;
            for (std::string line; std::getline(in, line);) {
                std::istringstream fields(line);
                std::string first;
                long long time = 0, nodes = 0;
                int depth = 0;
                if (line.rfind("stat01: ", 0) == 0) {
                    fields >> first >> time >> nodes >> depth;
                    EXPECT_GE(depth, deepest) << line;
                    ++statusLines;
                } else if (fields >> depth >> first >> time >> nodes && depth > 0) {
                    deepest = std::max(deepest, depth);
                }
            }
        }
    }
    EXPECT_GE(statusLines, 40);
    EXPECT_GE(deepest, 4);
    ASSERT_TRUE(engine.send("exit\nquit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(MultiPvSession, AnOptionSetDuringAnAnalysisRestartsItWithTheOption) {
    // The analysis stops, takes the option and goes on: the lines after it
    // come two a depth, in either protocol, and nothing is refused.
    struct Case {
        const char* what;
        const char* start;
        const char* firstLine;  // the analysis runs
        const char* option;
        const char* end;
    };
    const Case cases[] = {
        {"xboard", "xboard\nprotover 2\nnew\npost\nforce\nanalyze\n", "1 ", "option MultiPV=2\n",
         "exit\nquit\n"},
        {"UCI", "uci\nposition startpos\ngo infinite\n", "info depth 1 ", "setoption name MultiPV value 2\n",
         "stop\nquit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send(c.start));
        ASSERT_TRUE(engine.waitForLine(c.firstLine)) << engine.outputSoFar();
        const std::size_t before = engine.outputSoFar().size();
        ASSERT_TRUE(engine.send(c.option));
        // Two lines of the same depth in a row, after the option.
        auto twoLinesADepth = [&] {
            std::istringstream in(engine.outputSoFar().substr(before));
            std::string previous;
            for (std::string line; std::getline(in, line); previous = line) {
                if (std::string(c.what) == "UCI") {
                    if (line.find(" multipv 2 ") != std::string::npos) return true;
                } else if (!previous.empty() && std::isdigit(line[0]) && std::isdigit(previous[0]) &&
                           std::stoi(line) == std::stoi(previous)) {
                    return true;
                }
            }
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!twoLinesADepth() && std::chrono::steady_clock::now() < deadline) engine.collect(0.05);
        EXPECT_TRUE(twoLinesADepth()) << engine.outputSoFar().substr(before);
        ASSERT_TRUE(engine.send(c.end));
        const EngineResult result = engine.finish();
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("not set"), std::string::npos) << result.output;
    }
}

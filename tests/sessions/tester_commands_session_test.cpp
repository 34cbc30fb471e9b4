// The commands testers type into a UCI engine, on the real binary: "go
// perft" against morvane-perft and against stockfish's own "go perft" on
// the perft suites, in normal chess and Fischer random; "d" against the
// position it prints reading back the same; "eval" against the
// evaluation's hand-worked scores, and its terms against the evaluation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "eval/eval_terms.h"
#include "eval/evaluate.h"
#include "support/engine_process.h"
#include "tools/bench_positions.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

using Divide = std::map<std::string, uint64_t>;

// What a program writes for the input given, through a temporary file.
std::string programOutput(const std::string& program, const std::string& input) {
    // The process id keeps test binaries running side by side from sharing a script file; calls
    // within one process run one after another, so they can reuse the name.
    const std::string path = ::testing::TempDir() + "morvane_testers_" + std::to_string(getpid()) + ".txt";
    {
        // The inner block ends the stream's life, which writes out and closes the file before the
        // shell opens it; without it the program could read an empty script.
        std::ofstream file(path);
        file << input;
    }
    std::string output;
    FILE* pipe = popen((program + " < " + path + " 2>/dev/null").c_str(), "r");
    if (pipe != nullptr) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        // pclose waits for the program to end, so the file is removed only afterwards; the exit
        // status is dropped, and callers judge the text alone.
        pclose(pipe);
    }
    std::remove(path.c_str());
    return output;
}

// The "move: count" blocks of a "go perft" output, each ended by its total,
// which must be their sum.
std::vector<Divide> perftBlocks(const std::string& output) {
    // One block is open from the start, so back() is valid for the first move line. Each total
    // closes a block and opens the next: three totals leave four blocks, and the pop_back at the
    // end drops the empty or unfinished one.
    std::vector<Divide> blocks(1);
    std::istringstream in(output);
    const std::regex moveLine(R"(([a-h][1-8][a-h][1-8][nbrq]?): (\d+))");
    const std::regex totalLine(R"(Nodes searched: (\d+))");
    uint64_t sum = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_match(line, match, moveLine)) {
            // The map orders moves by their text, so engines that list them differently still
            // compare equal. A move printed twice adds twice to the sum but keeps one entry, which
            // checkPerftFile then sees as a wrong node count.
            blocks.back()[match[1]] = std::stoull(match[2]);
            sum += std::stoull(match[2]);
        } else if (std::regex_match(line, match, totalLine)) {
            EXPECT_EQ(std::stoull(match[1]), sum);
            blocks.emplace_back();
            sum = 0;
        }
    }
    blocks.pop_back();
    return blocks;
}

std::string stockfishPath() {
    for (const char* path : {"/usr/games/stockfish", "/usr/bin/stockfish"})
        if (access(path, X_OK) == 0) return path;
    return {};
}

// One script runs through both engines, and block i of each output belongs to case i. The function
// returns void because the ASSERT macros leave it by a plain return.
void checkPerftFile(const char* file, bool chess960) {
    std::vector<PerftCase> cases;
    for (const PerftCase& c : readPerftCases(file))
        if (c.depth == 3) cases.push_back(c);
    // Without this an unreadable or cut suite would leave the loops below nothing to compare, and
    // the test would pass.
    ASSERT_GT(cases.size(), 20u) << file;
    std::string script =
        std::string("uci\nsetoption name UCI_Chess960 value ") + (chess960 ? "true" : "false") + "\n";
    for (const PerftCase& c : cases) script += "position fen " + c.fen + "\ngo perft 3\n";
    script += "quit\n";
    const std::vector<Divide> ours = perftBlocks(programOutput(MORVANE_BINARY, script));
    ASSERT_EQ(ours.size(), cases.size());
    const std::string stockfish = stockfishPath();
    const std::vector<Divide> theirs =
        stockfish.empty() ? std::vector<Divide>{} : perftBlocks(programOutput(stockfish, script));
    // A missing stockfish fails the test, yet the loop goes on, so the node counts and
    // morvane-perft are still compared.
    if (stockfish.empty()) ADD_FAILURE() << "stockfish, the judge, is not installed";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        uint64_t total = 0;
        for (const auto& [move, count] : ours[i]) total += count;
        EXPECT_EQ(total, cases[i].nodes) << cases[i].fen;
        if (i < theirs.size()) {
            EXPECT_EQ(ours[i], theirs[i]) << cases[i].fen << " against stockfish";
        }
        // The shell splits the unquoted FEN at its spaces, so the tool gets its fields as separate
        // arguments.
        const std::string tool = std::string(MORVANE_PERFT_BINARY) + " 3 " + cases[i].fen + " --divide" +
                                 (chess960 ? " --chess960" : "");
        Divide fromTool;
        std::istringstream in(programOutput(tool, ""));
        for (std::string line; std::getline(in, line);) {
            // "e2e4: 20" splits into "e2e4" and 20. A line holding ": " is taken as a move, and
            // stoull throws when no number follows.
            const std::size_t colon = line.find(": ");
            if (colon != std::string::npos)
                fromTool[line.substr(0, colon)] = std::stoull(line.substr(colon + 2));
        }
        EXPECT_EQ(ours[i], fromTool) << cases[i].fen << " against morvane-perft";
    }
}

TEST(TesterCommands, UciBenchIsTheCommandLinesBench) {
    // The UCI command runs on tables of its own: a game's hash size and
    // threads change nothing.
    const std::string uci = programOutput(MORVANE_BINARY,
                                          "uci\nsetoption name Hash value 2\nsetoption name Threads value "
                                          "2\nbench 3\nbench 0\nisready\nquit\n");
    const std::string line = programOutput(std::string(MORVANE_BINARY) + " bench 3", "");
    // The newlines on both sides ask for a line of its own, so the "nodes" inside an info line
    // does not match.
    const std::regex total("\nnodes (\\d+)\n");
    std::smatch fromUci, fromLine;
    ASSERT_TRUE(std::regex_search(uci, fromUci, total)) << uci;
    ASSERT_TRUE(std::regex_search(line, fromLine, total)) << line;
    EXPECT_EQ(fromUci[1], fromLine[1]);
    EXPECT_NE(uci.find("info string bench depth '0' is not a number from 1 to 32\n"), std::string::npos)
        << uci;
    // Eight characters are exactly "readyok" and its newline: the refused bench left the session
    // answering, and nothing came after. The match above has shown that the output is long enough
    // to cut.
    EXPECT_EQ(uci.substr(uci.size() - 8), "readyok\n");
}

TEST(TesterCommands, GoPerftDividesAsMorvanePerftAndStockfish) { checkPerftFile("perft.epd", false); }

TEST(TesterCommands, GoPerftDividesAsMorvanePerftAndStockfishInFischerRandom) {
    checkPerftFile("perft960.epd", true);
}

// The "Fen:" and "Key:" lines of each "d".
std::vector<std::pair<std::string, std::string>> boardsShown(const std::string& output) {
    // A "Fen: " line opens a pair and the "Key: " line after it fills the second half; with no key
    // line that half stays empty and fails the comparison later.
    std::vector<std::pair<std::string, std::string>> shown;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Fen: ", 0) == 0) shown.emplace_back(line.substr(5), "");
        if (line.rfind("Key: ", 0) == 0 && !shown.empty()) shown.back().second = line.substr(5);
    }
    return shown;
}

TEST(TesterCommands, TheBoardShownReadsBackAsTheSamePosition) {
    struct Case {
        bool chess960;
        std::string position;  // what follows "position"
    };
    std::vector<Case> cases = {
        {false, "startpos moves e2e4 c7c5 e4e5 d7d5"},  // an en-passant square
        {false, "startpos moves g1f3 g8f6 f3g1 f6g8 g1f3"},
        {false, "fen 4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1"},  // in check
        {true, "fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9 moves g1h1"},
    };
    for (const char* fen : BenchPositions) cases.push_back({false, std::string("fen ") + fen});
    for (const PerftCase& c : readPerftCases("perft960.epd"))
        if (c.depth == 1) cases.push_back({true, "fen " + c.fen});
    // The option is sent again before every position because the cases mix both kinds of chess,
    // and it must hold when the FEN is read.
    std::string first = "uci\n", again = "uci\n";
    for (const Case& c : cases)
        first += std::string("setoption name UCI_Chess960 value ") + (c.chess960 ? "true" : "false") +
                 "\nposition " + c.position + "\nd\n";
    const auto shown = boardsShown(programOutput(MORVANE_BINARY, first + "quit\n"));
    ASSERT_EQ(shown.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        again += std::string("setoption name UCI_Chess960 value ") + (cases[i].chess960 ? "true" : "false") +
                 "\nposition fen " + shown[i].first + "\nd\n";
    const auto reread = boardsShown(programOutput(MORVANE_BINARY, again + "quit\n"));
    ASSERT_EQ(reread.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(reread[i].first, shown[i].first) << cases[i].position;
        // The key is the board's own. A set-up adds no side, castling or
        // en-passant key, so only a position set up by its FEN has the key
        // of that FEN.
        Board board;
        board.chess960 = cases[i].chess960;
        ASSERT_TRUE(board.setFromFen(shown[i].first.c_str())) << shown[i].first;
        // Sixteen hexadecimal digits and the closing zero take 17 bytes. Padding and capitals must
        // match the engine's line, as the keys are compared as text.
        char key[20];
        std::snprintf(key, sizeof key, "%016llX", static_cast<unsigned long long>(board.hashKey));
        EXPECT_EQ(reread[i].second, key) << cases[i].position;
        if (cases[i].position.find(" moves ") == std::string::npos) {
            EXPECT_EQ(shown[i].second, key) << cases[i].position;
        }
    }
}

// The first score shows 5 points for the mover in an even position, and the pairs agree with it:
// -309 is -314 + 5 with White to move, 319 is 314 + 5 with Black.
TEST(TesterCommands, EvalShowsTheEvaluationOfBothViews) {
    // Hand-worked scores of the evaluation's own tests, for the side to move.
    const std::pair<const char*, int> cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 5},
        {"7r/8/8/2k5/8/1P6/P7/4K3 w - - 0 1", -309},
        {"7r/8/8/2k5/8/1P6/P7/4K3 b - - 0 1", 319},
        {"r2q2k1/5ppp/8/8/8/6P1/3Q1PBP/6K1 w - - 0 1", -168},
        {"r2q2k1/5ppp/8/8/8/6P1/3Q1PBP/6K1 b - - 0 1", 178},
        {"8/5P2/8/K7/8/1p6/8/1k6 b - - 0 1", -41},
    };
    std::string script = "uci\n";
    for (const auto& [fen, score] : cases) script += std::string("position fen ") + fen + "\neval\n";
    std::istringstream in(programOutput(MORVANE_BINARY, script + "quit\n"));
    const std::regex verdict(
        R"(Evaluation: ([-+]?\d+) for the side to move \((White|Black)\), ([-+]?\d+) for White)");
    std::size_t i = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, verdict)) continue;
        // More verdict lines than cases would index past the array; the count after the loop
        // catches too few.
        ASSERT_LT(i, std::size(cases)) << line;
        const bool whiteToMove = std::string(cases[i].first).find(" w ") != std::string::npos;
        EXPECT_EQ(std::stoi(match[1]), cases[i].second) << cases[i].first;
        EXPECT_EQ(match[2], whiteToMove ? "White" : "Black") << cases[i].first;
        EXPECT_EQ(std::stoi(match[3]), whiteToMove ? cases[i].second : -cases[i].second) << cases[i].first;
        ++i;
    }
    EXPECT_EQ(i, std::size(cases));
}

TEST(TesterCommands, TheTermsShownAddUpToTheEvaluation) {
    std::vector<std::string> fens(std::begin(BenchPositions), std::end(BenchPositions));
    for (const PerftCase& c : readPerftCases("perft.epd"))
        if (c.depth == 1) fens.push_back(c.fen);
    for (const std::string& fen : fens) {
        Board board;
        ASSERT_TRUE(board.setFromFen(fen.c_str())) << fen;
        const EvalTerms terms = explainEvaluation(board);
        EXPECT_EQ(terms.sideToMove, evaluate(board)) << fen;
        // The net values are from White's side, so the sum is compared with whiteView as it is and
        // negated for Black only after that.
        int sum = 0;
        for (int i = 0; i < terms.count; ++i) sum += terms.terms[i].net();
        EXPECT_EQ(sum, terms.whiteView) << fen;
        const int forSide = board.sideToMove == White ? sum : -sum;
        // The sign is turned before the halving, since the shift rounds down: with Black to move a
        // sum of 41 gives -41 >> 1 = -21, while halving first would give -20.
        EXPECT_EQ(terms.halved ? forSide >> 1 : forSide, terms.sideToMove) << fen;
        if (terms.kind == EvalTerms::Main) {
            // A new table for each position, so no pawn entry of an earlier one can take part.
            PawnTable pawns;
            EXPECT_EQ(sum, evaluateMain(board, pawns)) << fen;
        }
    }
}

}  // namespace

// Game control over the protocol, against the real engine binary.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "driver/coordinate_move.h"
#include "movegen/moves_generator.h"
#include "record/san.h"
#include "search/player.h"
#include "support/engine_process.h"
#include "support/xboard_features.h"

using morvane::testing::EngineResult;
using morvane::testing::EngineSession;
using morvane::testing::runEngine;
using namespace morvane;

namespace {

// White mates with Ra8; Black mates with Ra1 in the mirrored position.
constexpr const char* WhiteMatesInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
constexpr const char* BlackMatesInOne = "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

bool isMoveLine(const std::string& line) { return line.rfind("move ", 0) == 0 && line.size() >= 9; }

// depth score time nodes pv...
struct ThinkingLine {
    int depth = 0;
    int score = 0;
};

bool parseThinking(const std::string& line, ThinkingLine& thinking) {
    if (line.empty() || line[0] < '0' || line[0] > '9') return false;
    std::istringstream fields(line);
    long long elapsed = 0, nodes = 0;
    return static_cast<bool>(fields >> thinking.depth >> thinking.score >> elapsed >> nodes);
}

// Lines of the output from index `from` on that are thinking lines.
std::vector<ThinkingLine> thinkingLines(const std::string& output, std::size_t from = 0) {
    std::vector<ThinkingLine> result;
    std::vector<std::string> lines = linesOf(output);
    for (std::size_t i = from; i < lines.size(); ++i) {
        ThinkingLine thinking;
        if (parseThinking(lines[i], thinking)) result.push_back(thinking);
    }
    return result;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

TEST(GameSession, TranscriptsMatch) {
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    };
    const std::string setWhiteMates = std::string("setboard ") + WhiteMatesInOne + "\n";
    const std::string setBlackMates = std::string("setboard ") + BlackMatesInOne + "\n";
    const Case cases[] = {
        {"refused moves echo lower-cased", "new\nE2E5\ne2e5\ne2e0\ne2e9\ni2i4\ne7e5\n",
         "Illegal move: e2e5\nIllegal move: e2e5\nIllegal move: e2e0\nIllegal move: e2e9\n"
         "Illegal move: i2i4\nIllegal move: e7e5\n"},
        {"promotion needs its letter", "setboard 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1\nforce\nb7b8\nb7b8Q\n",
         "Illegal move: b7b8\n"},
        {"force mode plays silently", "new\nforce\ne2e4\ne7e5\ne7e5\ng1f3\n", "Illegal move: e7e5\n"},
        {"new leaves force mode", "new\nforce\nnew\nsd 1\ne2e4\n", "move b8c6\n"},
        {"go on a mated side",
         "setboard rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3\ngo\na2a3\n",
         "0-1 {Black}\n0-1 {Black}\n"},
        {"go with Black mated", "setboard R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1\ngo\n", "1-0 {White}\n"},
        {"go on stalemate", "setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo\n", "1/2-1/2 {Stalemate}\n"},
        {"a mating move gets only the result", setWhiteMates + "a1a8\n", "1-0 {White}\n"},
        {"a mating Black move", setBlackMates + "a8a1\n", "0-1 {Black}\n"},
        {"the engine mates", setWhiteMates + "go\n", "move a1a8\n1-0 {White}\n"},
        {"fifty moves", "setboard 4k3/8/8/8/8/8/8/R3K3 w - - 99 80\na1a2\n",
         "1/2-1/2 {Draw by fifty moves rule}\n"},
        {"bare kings", "setboard 4k3/8/8/8/8/8/4r3/4K3 w - - 0 1\ne1e2\n",
         "1/2-1/2 {Draw by material insufficient}\n"},
        {"repetition", "new\nforce\ng1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\nf3g1\nf6g8\n",
         "1/2-1/2 {Draw by repetition}\n"},
        {"unusable positions until new",
         "setboard\ne2e4\ngo\nnew\nsetboard nonsense\ne2e4\nnew\nforce\ne2e4\n",
         "tellusererror Illegal position\nIllegal move: e2e4\nError (no position): go\n"
         "tellusererror Illegal position: nonsense\nIllegal move: e2e4\n"},
        {"a refused setboard keeps the game",
         "new\nforce\ne2e4\nsetboard 8/8/8/8/8/8/8/8 w - - 0 1\nsetboard "
         "4k3/8/8/8/8/8/8/P3K3 w - - 0 1\nnew\nforce\ne7e5\n",
         "tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1\n"
         "tellusererror Illegal position: 4k3/8/8/8/8/8/8/P3K3 w - - 0 1\nIllegal move: e7e5\n"},
        {"remove takes back two", "new\nforce\ne2e4\ne7e5\nremove\ne7e5\ne2e4\n", "Illegal move: e7e5\n"},
        {"remove with one move", "new\nforce\ne2e4\nremove\ne2e4\n", ""},
        {"undo takes back one", "new\nforce\ne2e4\nundo\ne7e5\nundo\nundo\ne2e4\n", "Illegal move: e7e5\n"},
        {"edit keeps castling", "new\nforce\nedit\n#\nKe1\nRa1\nc\nKe8\n.\ne1c1\ne8e7\nd1d7\n", ""},
        {"edit without castling squares", "new\nforce\nedit\n#\nKe2\nRa1\nc\nKe8\n.\ne2c2\n",
         "Illegal move: e2c2\n"},
        {"edited pawns may double-step", "new\nforce\nedit\n#\nKe1\nPe2\nc\nKe8\nPd4\n.\ne2e4\nd4e3\n", ""},
        {"edit ignores bad and doubled placements",
         "new\nforce\nedit\n#\nKe1\nRa1\nxa4\nPi4\nsd5\nqe1\nc\nKe8\n.\ne1d1\ne8d8\n", ""},
        {"clear without edit leaves White to move", "new\nforce\n#\nKe1\nRa1\nc\nKe8\n.\ne1e2\n", ""},
        {"edit refuses a position without a king", "new\nedit\n#\nKe1\n.\ne2e4\ngo\n",
         "tellusererror Illegal position\nIllegal move: e2e4\nError (no position): go\n"},
        {"nothing to play on an unfinished edit", "new\nedit\n#\nKe1\nc\nKe8\ne1e2\ngo\nanalyze\n",
         "Illegal move: e1e2\nError (no position): go\n"},
        {"silent settings",
         "new\nforce\noption Move Overhead=200\noption Clear Hash\nmemory 1\nmemory 128\npost\nnopost\ntime "
         "100\n"
         "otim 100\nlevel 40 5 0\nst 2\nsd 3\nexit\n?\n",
         ""},
        {"options refused, each with its reason",
         "option foo=1\noption Move Overhead=5001\noption Move Overhead=x\noption Hash=16\n",
         "Error (option foo is not an option): option foo=1\n"
         "Error (option Move Overhead takes a number from 0 to 5000): option Move Overhead=5001\n"
         "Error (option Move Overhead takes a number from 0 to 5000): option Move Overhead=x\n"
         "Error (option Hash is not an option): option Hash=16\n"},
        // a size the tables cannot have is said, with the size in use; a
        // 64-bit engine takes 4000 MB, as 2048
        {"hash sizes out of range or between powers of two",
         "memory 0\nmemory -7\nmemory 4000\nmemory 1\nmemory 100\nmemory 3\nmemory 2\n",
         "telluser hash size 0 MB is outside 1 to " + std::to_string(MaximumHashMegabytes) +
             "; the hash tables use 1 MB\n"
             "telluser hash size -7 MB is outside 1 to " +
             std::to_string(MaximumHashMegabytes) + "; the hash tables use 1 MB\n" +
             (MaximumHashMegabytes < 4000
                  ? "telluser hash size 4000 MB is outside 1 to 2047; the hash tables use 1024 MB\n"
                  : "telluser hash size 4000 MB rounds down to a power of two; the hash tables use 2048 "
                    "MB\n") +
             "telluser hash size 100 MB rounds down to a power of two; the hash tables use 64 MB\n"
             "telluser hash size 3 MB rounds down to a power of two; the hash tables use 2 MB\n"},
        // gnome-chess never says "new": the game is there from the start.
        {"gnome-chess, the user White", "xboard\nrandom\neasy\nsd 1\nforce\ne2e4\ngo\n", "move b8c6\n"},
        {"gnome-chess, the user Black", "xboard\nrandom\neasy\nsd 1\nforce\ngo\ne7e5\n",
         "move g1f3\nmove f3e5\n"},
        {"scid's new alone", "xboard\nnew\nsd 1\ne2e4\n", "move b8c6\n"},
        {"protocol during a game", "xboard\nprotover 2\nnew\nforce\nping 4\ne2e4\nquit\ne7e5\n",
         std::string(morvane::testing::XboardFeatures) + "pong 4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineResult result = runEngine(c.input);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.exitCode, 0);
    }
}

// Fischer random games as xboard plays them: "variant fischerandom" after
// "new", the start by setboard with file letters or KQkq, castling as O-O and
// O-O-O both ways. Each line ends in king and rook moves that are legal only
// where the castling put them.
TEST(GameSession, FischerRandomTranscripts) {
    const std::string frc = "new\nvariant fischerandom\nsetboard ";
    const std::string mateByCastling = "8/8/8/8/8/4NN2/8/R3K2k w Q - 0 1\n";
    const struct {
        const char* name;
        std::string input;
        std::string output;
    } cases[] = {
        {"the rook beside the king, and onto the king's destination",
         frc + "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 "
               "1\nforce\nO-O-O\nO-O\nc1b1\ng8h8\nd1e1\nf8e8\n",
         ""},
        {"the king on its castled square, zeros and KQkq",
         frc +
             "2r3kr/pppppppp/8/8/8/8/PPPPPPPP/2R3KR w KQkq - 0 1\nforce\nO-O\n0-0\ng1h1\ng8h8\nf1e1\nf8e8\n",
         ""},
        {"the king taking its rook is castling too",
         frc + "2r3kr/pppppppp/8/8/8/8/PPPPPPPP/2R3KR w HChc - 0 1\nforce\ng1c1\ng8h8\nc1b1\nf8e8\nd1e1\n",
         ""},
        {"no castling through an attacked square",
         frc + "1rkr4/pppppppp/8/8/8/8/PPPPPPbP/1R2K1R1 w GBdb - 0 1\nforce\nO-O\nO-O-O\n",
         "Illegal move: O-O\n"},
        {"the engine castles", frc + mateByCastling + "go\n", "move O-O-O\n1-0 {White}\n"},
        {"and as the normal game writes it", "new\nsetboard " + mateByCastling + "go\n",
         "move e1c1\n1-0 {White}\n"},
        {"new is normal chess again", frc + mateByCastling + "new\nforce\nO-O\ne2e4\n",
         "Illegal move: O-O\n"},
        {"file letters are Fischer random only", "new\nsetboard r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1\n",
         "tellusererror Illegal position: r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineResult result = runEngine(c.input);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST(GameSession, EngineRepliesToEveryMoveOfAGame) {
    Board board;
    ASSERT_TRUE(board.setFromFen(nullptr));

    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("xboard\nprotover 2\nnew\nsd 3\n"));
    ASSERT_TRUE(engine.waitForLine("feature done=1"));
    std::size_t seen = linesOf(engine.outputSoFar()).size();
    for (int turn = 0; turn < 12 && !isGameOver(board.state); ++turn) {
        // Our move: a legal one, varied by the turn number.
        std::vector<Move> legal;
        MovesGenerator generator(board);
        for (Move* m = &generator.nextMove(); !m->isEmpty(); m = &generator.nextMove()) {
            Move candidate = *m;
            if (board.makeMove(candidate)) legal.push_back(candidate);
            board.unmakeMove();
        }
        ASSERT_FALSE(legal.empty());
        Move ours = legal[(turn * 7) % legal.size()];
        char text[CoordinateBufferSize];
        ASSERT_TRUE(formatCoordinateMove(ours, text, false));
        ASSERT_TRUE(board.makeMove(ours));
        board.updateGameEnd();
        ASSERT_TRUE(engine.send(std::string(text) + "\nping " + std::to_string(turn) + "\n"));
        ASSERT_TRUE(engine.waitForLine("pong " + std::to_string(turn)));

        std::vector<std::string> lines = linesOf(engine.outputSoFar());
        std::vector<std::string> fresh(lines.begin() + seen, lines.end());
        seen = lines.size();
        if (isGameOver(board.state)) {
            ASSERT_EQ(fresh.size(), 2u);  // the result line, then the pong
            break;
        }
        ASSERT_GE(fresh.size(), 2u) << engine.outputSoFar();
        ASSERT_TRUE(isMoveLine(fresh[0])) << fresh[0];
        // The reply is legal here.
        std::string reply = fresh[0].substr(5);
        Move theirs;
        ASSERT_TRUE(parseCoordinateMove(reply.data(), board, theirs)) << reply;
        ASSERT_TRUE(board.makeMove(theirs)) << reply;
        board.updateGameEnd();
        ASSERT_EQ(fresh.size(), isGameOver(board.state) ? 3u : 2u) << engine.outputSoFar();
    }
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(GameSession, ThinkingLinesFollowPostAndDepth) {
    // Depth 3 by "sd", which "new" ends; no thinking output until "post",
    // none after "nopost".
    EngineResult result = runEngine("new\nsd 3\ngo\npost\nnew\nsd 3\ngo\nnopost\nnew\nsd 3\ngo\n");
    std::vector<std::string> lines = linesOf(result.output);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(isMoveLine(lines.front()));
    EXPECT_TRUE(isMoveLine(lines.back()));
    std::vector<ThinkingLine> thinking = thinkingLines(result.output);
    ASSERT_EQ(thinking.size(), 3u) << result.output;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(thinking[i].depth, i + 1);
    ASSERT_EQ(lines.size(), 3u + 3u);
    EXPECT_TRUE(isMoveLine(lines[4]));
}

// Whether the output is the transcript, where a line "move *" stands for
// any move line.
bool matchesTranscript(const std::string& output, const std::string& transcript) {
    const std::vector<std::string> got = linesOf(output), want = linesOf(transcript);
    if (got.size() != want.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (want[i] == "move *" ? !isMoveLine(got[i]) : got[i] != want[i]) return false;
    return true;
}

TEST(GameSession, LinesThatReachASearch) {
    // Each step sends its lines, then waits for the line named (or, where
    // none is, gives the search a moment to take them); the session then
    // quits. Commands answered at once leave the search going; "quit" ends
    // a search or an analysis; "force" and "?" withhold the move, and the
    // lines after a stop wait for it; a "." without thinking output must
    // not hold the request slot, or the "new" after it is lost and Black's
    // move is played.
    struct Step {
        std::string send;
        std::string waitFor;  // empty: a pause
    };
    struct Case {
        const char* name;
        std::string start;
        std::vector<Step> steps;
        std::string output;  // "move *": the engine's move, whichever
    };
    const std::string search = "new\nst 60\ngo\n";
    const Case cases[] = {
        {"answered at once",
         search,
         {{"ping 9\nE7E5\nprotover 2\nsd 1\ntime 1\nmemory 1\n", "feature done=1"}, {"?\n", "move "}},
         "pong 9\nIllegal move: E7E5\n" + std::string(morvane::testing::XboardFeatures) + "move *\n"},
        {"quit ends a search", search, {}, "move *\n"},
        {"force and move now",
         search,
         {{"force\n?\n", ""}, {"ping 1\ne2e4\nping 2\n", "pong 2"}},
         "pong 1\npong 2\n"},
        {"a status request without post",
         "new\nforce\ne2e4\nst 60\ngo\n",
         {{".\n", ""}, {"new\nping 1\n", "pong 1"}, {"sd 1\ne2e4\n", "move "}},
         "pong 1\nmove b8c6\n"},
        {"quit ends an analysis with a status request left", "new\nanalyze\n", {{".\n", ""}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send(c.start));
        pause(200);
        for (const Step& step : c.steps) {
            ASSERT_TRUE(engine.send(step.send));
            if (step.waitFor.empty())
                pause(200);
            else
                ASSERT_TRUE(engine.waitForLine(step.waitFor, 10)) << engine.outputSoFar();
        }
        ASSERT_TRUE(engine.send("quit\n"));
        const EngineResult result = engine.finish(10);
        EXPECT_TRUE(matchesTranscript(result.output, c.output)) << result.output;
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST(GameSession, RequestsDuringTheEnginesSearchEndItWithoutAMove) {
    // xboard's New Game while the engine thinks, scid's "new" alone, a new
    // position, a take-back, the end of the game: the search stops, nothing
    // is played, and the engine waits for the GUI's next word.
    struct Case {
        const char* name;
        std::string start;
        std::string request;
        std::string next;
        std::string answer;
    };
    const std::string thinkAsWhite = "new\nst 60\ngo\n";
    const Case cases[] = {
        {"xboard's New Game", thinkAsWhite, "force\nnew\n", "sd 1\ne2e4\n", "move b8c6\n"},
        {"new alone", thinkAsWhite, "new\n", "sd 1\ne2e4\n", "move b8c6\n"},
        {"a new position", thinkAsWhite, std::string("setboard ") + BlackMatesInOne + "\n", "go\n",
         "move a8a1\n0-1 {Black}\n"},
        {"a take-back", "new\nforce\ne2e4\nst 60\ngo\n", "undo\n", "sd 1\ngo\n", "move g1f3\n"},
        {"the result", thinkAsWhite, "result 0-1 {White resigns}\n", "go\nnew\nsd 1\ne2e4\n", "move b8c6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send(c.start));
        pause(200);
        ASSERT_TRUE(engine.send(c.request + "ping 1\n"));
        ASSERT_TRUE(engine.waitForLine("pong 1", 10));
        ASSERT_TRUE(engine.send(c.next + "ping 2\n"));
        ASSERT_TRUE(engine.waitForLine("pong 2", 10));
        EXPECT_EQ(engine.outputSoFar(), "pong 1\n" + c.answer + "pong 2\n");
    }
}

// The rank digit of the move a status line names: from the start position
// White's moves go to ranks 3 and 4, Black's to 5 and 6. 0 when none.
int statusMoveRank(const std::string& line) {
    if (line.rfind("stat01: ", 0) != 0) return 0;
    std::istringstream fields(line.substr(8));
    long long number = 0;
    for (int i = 0; i < 5; ++i) fields >> number;
    std::string move;
    if (!(fields >> move)) return 0;
    for (auto c = move.rbegin(); c != move.rend(); ++c)
        if (*c >= '1' && *c <= '8') return *c - '0';
    return 0;
}

// Waits for a line after the first `from` lines that passes the test.
template <typename Test>
bool waitForLineAfter(EngineSession& engine, std::size_t from, Test test, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::vector<std::string> lines = linesOf(engine.outputSoFar());
        for (std::size_t i = from; i < lines.size(); ++i)
            if (test(lines[i])) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine.collect(0.02);
    }
}

TEST(GameSession, StatusLineDuringAnalysis) {
    // Each step waits for what the engine must have done: a status line of
    // the position after the move, then of the one after the take-back.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("new\npost\nanalyze\n"));
    ASSERT_TRUE(engine.waitForLine("3 "));
    auto statusFor = [&](const std::string& command, bool white) {
        const std::size_t from = linesOf(engine.outputSoFar()).size();
        EXPECT_TRUE(engine.send(command + "\n.\n"));
        EXPECT_TRUE(waitForLineAfter(engine, from,
                                     [&](const std::string& line) {
                                         const int rank = statusMoveRank(line);
                                         return white ? (rank == 3 || rank == 4) : (rank == 5 || rank == 6);
                                     }))
            << command << "\n"
            << engine.outputSoFar();
    };
    statusFor("ping 1", true);
    statusFor("e2e4", false);
    statusFor("undo", true);
    // Once "exit" is read the search reads nothing more: the lines after it
    // belong to the game, and Black answers White's e4.
    ASSERT_TRUE(engine.send("exit\nforce\ne2e4\nsd 2\ngo\n"));
    ASSERT_TRUE(engine.waitForLine("move ", 10));
    ASSERT_TRUE(engine.send("quit\n"));
    EngineResult result = engine.finish();
    EXPECT_EQ(result.exitCode, 0);
    for (const std::string& line : linesOf(result.output)) {
        ThinkingLine thinking;
        if (isMoveLine(line)) {
            EXPECT_TRUE(line[6] == '7' || line[6] == '8') << line;
            continue;
        }
        EXPECT_TRUE(parseThinking(line, thinking) || line.rfind("stat01: ", 0) == 0 || line == "pong 1")
            << line;
    }
}

TEST(GameSession, AnAnalysisLastsUntilExit) {
    // The mate in one is found at once and the search ends, but the analysis
    // goes on: "." answers a second later, a move is played (no result line),
    // and the mated position answers "." with no move.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send(std::string("setboard ") + WhiteMatesInOne + "\npost\nanalyze\n"));
    ASSERT_TRUE(engine.waitForLine("1 100001 "));
    pause(1000);
    std::size_t from = linesOf(engine.outputSoFar()).size();
    ASSERT_TRUE(engine.send(".\n"));
    ASSERT_TRUE(waitForLineAfter(engine, from, [](const std::string& line) {
        return line.rfind("stat01: ", 0) == 0 && line.substr(line.size() - 4) == "Ra8#";
    })) << engine.outputSoFar();

    from = linesOf(engine.outputSoFar()).size();
    ASSERT_TRUE(engine.send("a1a9\na1a8\n.\n"));
    ASSERT_TRUE(waitForLineAfter(engine, from, [](const std::string& line) {
        return line.rfind("stat01: ", 0) == 0 && line.substr(line.size() - 6) == " 0 0 0";
    })) << engine.outputSoFar();
    // The illegal move is answered; the mating one gets no result line.
    std::vector<std::string> lines = linesOf(engine.outputSoFar());
    std::vector<std::string> answers;
    for (std::size_t i = from; i < lines.size(); ++i) {
        ThinkingLine thinking;
        if (!parseThinking(lines[i], thinking) && lines[i].rfind("stat01: ", 0) != 0)
            answers.push_back(lines[i]);
    }
    EXPECT_EQ(answers, std::vector<std::string>{"Illegal move: a1a9"});

    // Taken back, the mate is analysed again; then the game goes on.
    from = lines.size();
    ASSERT_TRUE(engine.send("undo\n"));
    ASSERT_TRUE(waitForLineAfter(engine, from, [](const std::string& line) {
        return line.rfind("1 100001 ", 0) == 0;
    })) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("exit\nforce\na1a8\nquit\n"));
    EngineResult result = engine.finish();
    EXPECT_EQ(result.exitCode, 0);
    lines = linesOf(result.output);
    EXPECT_EQ(lines.back(), "1-0 {White}");
}

TEST(GameSession, NoThinkingLineOfALeftPosition) {
    // Once a new position or a new game has been asked for, the lines shown
    // start again at depth 1: nothing of the position left behind.
    auto firstLineAfter = [](EngineSession& engine, const std::string& command) {
        EXPECT_TRUE(engine.waitForLine("7 ", 60));
        const std::size_t from = linesOf(engine.outputSoFar()).size();
        EXPECT_TRUE(engine.send(command + "\n"));
        ThinkingLine first;
        EXPECT_TRUE(waitForLineAfter(engine, from,
                                     [&](const std::string& line) { return parseThinking(line, first); }));
        return first.depth;
    };
    EngineSession search;
    ASSERT_TRUE(search.started());
    ASSERT_TRUE(search.send("new\npost\nst 60\ngo\n"));
    EXPECT_EQ(firstLineAfter(search, std::string("setboard ") + BlackMatesInOne + "\ngo"), 1)
        << search.outputSoFar();
    ASSERT_TRUE(search.waitForLine("0-1", 10));
    EXPECT_EQ(linesOf(search.outputSoFar()).back(), "0-1 {Black}");

    EngineSession analysis;
    ASSERT_TRUE(analysis.started());
    ASSERT_TRUE(analysis.send("new\nforce\ne2e4\npost\nanalyze\n"));
    EXPECT_EQ(firstLineAfter(analysis, "new"), 1) << analysis.outputSoFar();
    ASSERT_TRUE(analysis.send("quit\n"));
    EXPECT_EQ(analysis.finish().exitCode, 0);
}

TEST(GameSession, AnalysisRestartsOnAChangedPosition) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("new\nforce\ne2e4\ne7e5\npost\nanalyze\n"));
    ASSERT_TRUE(engine.waitForLine("4 "));

    // A restart shows depth 1 again; the old analysis was past it.
    auto restartsWith = [&](const std::string& command, bool mate) {
        std::size_t before = linesOf(engine.outputSoFar()).size();
        ASSERT_TRUE(engine.send(command + "\n"));
        std::vector<ThinkingLine> lines;
        for (int tries = 0; tries < 500; ++tries) {
            engine.collect(0.02);
            lines = thinkingLines(engine.outputSoFar(), before);
            while (!lines.empty() && lines.front().depth != 1) lines.erase(lines.begin());
            if (lines.size() >= 2) break;
        }
        ASSERT_GE(lines.size(), 2u) << command;
        EXPECT_EQ(lines[0].score == 100001, mate) << command;  // mate in 1
        EXPECT_EQ(lines[1].depth, 2) << command;
    };
    restartsWith("undo", false);
    restartsWith("new", false);
    restartsWith(std::string("setboard ") + WhiteMatesInOne, true);
    ASSERT_TRUE(engine.send("exit\nquit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(GameSession, ClockModeMovesWithinItsShare) {
    // A tenth of a second for 40 moves: every reply comes quickly.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("new\nlevel 40 0 1\ntime 10\notim 10\ngo\n"));
    ASSERT_TRUE(engine.waitForLine("move ", 10));
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(GameSession, SaveboardWritesTheGameFile) {
    char directory[] = "/tmp/morvane-save-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string file = std::string(directory) + "/game_001.pgn";

    // A save during an analysis writes nothing.
    EngineResult thinking = runEngine("new\nanalyze\nsaveboard\nexit\n", 20, directory);
    EXPECT_EQ(thinking.exitCode, 0);
    EXPECT_NE(access(file.c_str(), F_OK), 0);

    // The second save replaces the first game.
    EngineResult result =
        runEngine("new\nforce\ne2e4\ne7e5\ng1f3\nsaveboard\nnew\nforce\nd2d4\nsaveboard\n", 20, directory);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(readFile(file), "[Result \"*\"]\n1. d4 *\n");

    EngineResult mate =
        runEngine(std::string("setboard ") + WhiteMatesInOne + "\na1a8\nsaveboard\n", 20, directory);
    EXPECT_EQ(mate.output, "1-0 {White}\n");
    EXPECT_EQ(readFile(file), std::string("[SetUp \"1\"] \n[FEN \"") + WhiteMatesInOne +
                                  "\"]\n[Result \"1-0\"]\n1. Ra8# 1-0\n");
    // A Fischer random game names its variant and its start.
    EngineResult frc = runEngine(
        "new\nvariant fischerandom\nsetboard 1rk4r/pppppppp/8/8/8/8/PPPPPPPP/1RK4R w HBhb - 0 1\nforce\nO-O\n"
        "O-O-O\nsaveboard\n",
        20, directory);
    EXPECT_EQ(frc.output, "");
    EXPECT_EQ(
        readFile(file),
        "[Variant \"fischerandom\"]\n[SetUp \"1\"] \n"
        "[FEN \"1rk4r/pppppppp/8/8/8/8/PPPPPPPP/1RK4R w KQkq - 0 1\"]\n[Result \"*\"]\n1. O-O O-O-O\n*\n");
    // A check that repeats the position a third time keeps its mark.
    const char* repeats = "7k/8/8/8/8/8/R7/7K w - - 0 1";
    EngineResult repetition =
        runEngine(std::string("setboard ") + repeats +
                      "\nforce\na2a8\nh8h7\na8a1\nh7h8\na1a8\nh8h7\na8a1\nh7h8\na1a8\nsaveboard\n",
                  20, directory);
    EXPECT_EQ(repetition.output, "1/2-1/2 {Draw by repetition}\n");
    EXPECT_EQ(
        readFile(file),
        std::string("[SetUp \"1\"] \n[FEN \"") + repeats +
            "\"]\n[Result \"1/2-1/2\"]\n1. Ra8+ Kh7\n2. Ra1 Kh8\n3. Ra8+ Kh7\n4. Ra1 Kh8\n5. Ra8+ 1/2-1/2\n");
    unlink(file.c_str());
    rmdir(directory);
}

TEST(GameSession, FixedDepthSurvivesTheClock) {
    // xboard sends "sd" once and the clock before every move.
    EngineResult result = runEngine("new\nsd 3\nlevel 40 5 0\npost\ntime 30000\notim 30000\ngo\n");
    std::vector<ThinkingLine> thinking = thinkingLines(result.output);
    ASSERT_FALSE(thinking.empty()) << result.output;
    EXPECT_EQ(thinking.back().depth, 3) << result.output;
    EXPECT_TRUE(isMoveLine(linesOf(result.output).back())) << result.output;
}

TEST(GameSession, TimeControlCountsFromTheSetUpPosition) {
    // A position at move 40 starts a period of 40 moves: a 40 s clock gives
    // about 40000 / 43 ms, not the quarter of the last move of a period.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    // The two differ tenfold, so the bound leaves a busy machine seconds to
    // spare either way.
    ASSERT_TRUE(
        engine.send("setboard r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R w KQkq - 4 40\n"
                    "level 40 1 0\ntime 4000\notim 4000\nping 1\n"));
    ASSERT_TRUE(engine.waitForLine("pong 1"));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine.send("go\n"));
    ASSERT_TRUE(engine.waitForLine("move ", 60));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 6.0);
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

namespace {

// The legal move of the board that the SAN text names; empty when none.
std::string coordinatesOfSan(Board& board, const std::string& san) {
    MovesGenerator generator(board);
    for (Move* m = &generator.nextMove(); !m->isEmpty(); m = &generator.nextMove()) {
        Move candidate = *m;
        char text[SanBufferSize];
        const bool legal = board.makeMove(candidate);
        board.unmakeMove();
        if (legal && formatSan(board, candidate, text) && san == text) {
            char coordinates[CoordinateBufferSize];
            if (formatCoordinateMove(candidate, coordinates, false)) return coordinates;
        }
    }
    return "";
}

// The move in the last "move " line of the output, empty when none.
std::string lastMoveOf(const std::string& output) {
    std::string move;
    for (const std::string& line : linesOf(output))
        if (isMoveLine(line)) move = line.substr(5);
    return move;
}

bool isLegalIn(const char* fen, const std::string& text) {
    Board board;
    if (!board.setFromFen(fen)) return false;
    std::string copy = text;
    Move move;
    if (!parseCoordinateMove(copy.data(), board, move)) return false;
    const bool legal = board.makeMove(move);
    board.unmakeMove();
    return legal;
}

}  // namespace

TEST(GameSession, HintNamesTheReplyTheLastSearchExpects) {
    EngineResult result = runEngine("new\nforce\ne2e4\nsd 4\npost\ngo\nhint\n");
    std::vector<std::string> lines = linesOf(result.output);
    ASSERT_GE(lines.size(), 3u) << result.output;
    ASSERT_TRUE(isMoveLine(lines[lines.size() - 2])) << result.output;
    // depth score time nodes, then the line: its second move is the hint.
    std::istringstream fields(lines[lines.size() - 3]);
    std::string word, second;
    for (int i = 0; i < 5; ++i) fields >> word;
    ASSERT_TRUE(static_cast<bool>(fields >> second)) << result.output;
    Board board;
    ASSERT_TRUE(board.setFromFen(nullptr));
    for (std::string text : {std::string("e2e4"), lines[lines.size() - 2].substr(5)}) {
        Move move;
        ASSERT_TRUE(parseCoordinateMove(text.data(), board, move));
        ASSERT_TRUE(board.makeMove(move));
    }
    EXPECT_EQ(lines.back(), "Hint: " + coordinatesOfSan(board, second)) << result.output;
}

TEST(GameSession, HintWithoutAFinishedSearchSearchesBriefly) {
    struct Case {
        const char* name;
        std::string input;
        std::string answer;  // a regular expression
    };
    const Case cases[] = {
        {"the start", "new\nhint\n", "Hint: [a-h][12][a-h][34]\n"},
        {"after the opponent's move, the search's prediction is stale",
         "new\nsd 2\ne2e4\nforce\nd2d4\nhint\n", "move [a-h][78][a-h][56]\nHint: [a-h][5-8][a-h][1-8]\n"},
        {"no move to hint", std::string("setboard R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1\nhint\n"),
         "Error \\(no move to hint\\): hint\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineResult result = runEngine(c.input);
        EXPECT_TRUE(std::regex_match(result.output, std::regex(c.answer))) << result.output;
    }
}

// The clock's end over xboard: a position whose first root move alone takes
// minutes still answers within its second, a clock at 0 or below answers at
// once with a legal move, and so does a "level" without a base.
TEST(GameSession, EveryClockGetsALegalMoveInTime) {
    const char* crowded = "KQQQQQQQ/QQRRBBNN/qqrrbbnn/qqqqqqq1/8/8/8/7k w - - 0 1";
    const char* busy = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    struct Case {
        const char* name;
        const char* fen;
        const char* clock;
    };
    const Case cases[] = {
        {"the crowded position, st 1", crowded, "st 1\n"},
        {"the crowded position, 1 s on the clock", crowded, "level 0 1 0\ntime 100\n"},
        {"a clock at 0", busy, "level 0 1 0\ntime 0\n"},
        {"a clock below 0", busy, "level 0 1 0\ntime -50\n"},
        {"ten milliseconds", busy, "level 0 1 0\ntime 1\n"},
        // A "level" without a base and no "time" after it: a clock all the same.
        {"level 0 0 0", busy, "level 0 0 0\n"},
        {"level 1 0 0", busy, "level 1 0 0\n"},
        {"level 40 0 0", busy, "level 40 0 0\n"},
        {"level 0 0 0.5", busy, "level 0 0 0.5\n"},
        {"st, then level 0 0 0", busy, "st 1\nlevel 0 0 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send(std::string("new\nforce\nsetboard ") + c.fen + "\n" + c.clock + "go\n"));
        // Generous for a loaded machine: without the mend no move ever came.
        ASSERT_TRUE(engine.waitForLine("move ", 20)) << engine.outputSoFar();
        EXPECT_TRUE(isLegalIn(c.fen, lastMoveOf(engine.outputSoFar()))) << engine.outputSoFar();
        ASSERT_TRUE(engine.send("quit\n"));
        EXPECT_EQ(engine.finish().exitCode, 0);
    }
}

// The GUI's next "time" says what the last move cost; what the engine did
// not spend thinking is the lag, shown with thinking output on.
TEST(GameSession, TheLagOfAMoveIsMeasuredFromTheNextClock) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    // A machine too busy to pass the move on within 800 ms makes a sample
    // over a second, which is dropped: the move is then tried again.
    long long lag = -1;
    for (int attempt = 1; attempt <= 5 && lag < 0; ++attempt) {
        ASSERT_TRUE(
            engine.send("new\npost\nlevel 0 1 0\ntime 1000\nping " + std::to_string(-attempt) + "\n"));
        ASSERT_TRUE(engine.waitForLine("pong " + std::to_string(-attempt)));
        const std::size_t from = engine.outputSoFar().size();
        const std::size_t lines = linesOf(engine.outputSoFar()).size();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(engine.send("go\n"));
        ASSERT_TRUE(waitForLineAfter(engine, lines, [](const std::string& line) { return isMoveLine(line); }))
            << engine.outputSoFar();
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        // The GUI charges 200 ms more than the move took from here.
        const long long clock = (10000 - spent - 200) / 10;
        const std::string pong = "pong " + std::to_string(attempt);
        ASSERT_TRUE(
            engine.send("time " + std::to_string(clock) + "\nping " + std::to_string(attempt) + "\n"));
        ASSERT_TRUE(engine.waitForLine(pong)) << engine.outputSoFar();
        const std::string after = engine.outputSoFar().substr(from);
        const std::size_t at = after.find("\n# lag ");
        if (at != std::string::npos && at < after.find(pong)) lag = std::atoll(after.c_str() + at + 7);
    }
    ASSERT_GE(lag, 0) << engine.outputSoFar();
    EXPECT_GE(lag, 190);
    EXPECT_LE(lag, 1000);
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

// The UCI front-end against the real engine binary: the first command
// chooses it, and it shares the engine with the xboard driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "book/opening_book.h"
#include "driver/coordinate_move.h"
#include "driver/uci_output.h"
#include "search/player.h"
#include "support/engine_process.h"

using morvane::testing::EngineResult;
using morvane::testing::EngineSession;
using morvane::testing::runEngine;

namespace {

// The book file's default is the Debian book when this machine has it.
const std::string UciAnswer =
    "id name morvane " MORVANE_VERSION
    "\n"
    "id author the morvane developers\n"
    "option name Hash type spin default 64 min 1 max " +
    std::to_string(morvane::MaximumHashMegabytes) +
    "\n"
    "option name Threads type spin default 1 min 1 max 256\n"
    "option name Clear Hash type button\n"
    "option name Move Overhead type spin default 10 min 0 max 5000\n"
    "option name Ponder type check default false\n"
    "option name MultiPV type spin default 1 min 1 max 64\n"
    "option name Skill Level type spin default 20 min 0 max 20\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 2600 min 1370 max 2600\n"
    "option name Variety type check default false\n"
    "option name OwnBook type check default false\n"
    "option name Book File type string default " +
    (morvane::defaultBookFile().empty() ? std::string("<empty>") : morvane::defaultBookFile()) +
    "\n"
    "option name Book Variety type spin default 100 min 0 max 100\n"
    "option name UCI_Chess960 type check default false\n"
    "option name Debug Log File type string default <empty>\n"
    "option name SyzygyPath type string default <empty>\n"
    "option name SyzygyProbeDepth type spin default 1 min 1 max 100\n"
    "option name Syzygy50MoveRule type check default true\n"
    "option name SyzygyProbeLimit type spin default 7 min 0 max 7\n"
    "uciok\n";

// Ra1-a8 mates because Black's own pawns on f7, g7 and h7 shut the king in. Tests use this
// position where they need an answer known in advance, "bestmove a1a8".
constexpr const char* WhiteMatesInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
// The same position as "startpos", spelled out so that both forms of the "position" command can be
// tested with the same moves.
constexpr const char* InitialFenText = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// getline drops the newline, so a text that ends in one gives no empty last line, and a last line
// without one is still returned.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// Node counts, speeds and times vary with the search and the machine.
std::string withoutCounts(const std::string& text) {
    // Only the number is masked: " nodes 523 nps 52300" becomes " nodes * nps *". Depth, seldepth,
    // score and moves stay as they are, so the transcripts still pin them down.
    static const std::regex counts(" (nodes|nps|hashfull|time) [0-9]+");
    return std::regex_replace(text, counts, " $1 *");
}

int countLines(const std::string& text, const std::string& prefix) {
    int count = 0;
    // rfind with position 0 tries only the start of the line, so this is a starts-with test; its
    // result adds 0 or 1.
    for (const std::string& line : linesOf(text)) count += line.rfind(prefix, 0) == 0;
    return count;
}

// The number after `field` in the last line that has it; -1 when none has.
long long lastField(const std::string& text, const std::string& field) {
    // Later lines overwrite earlier ones, which is how the last one wins. Words are compared
    // whole: in "info depth 3 seldepth 5" the field "depth" gives 3 and is not confused with
    // "seldepth".
    long long value = -1;
    for (const std::string& line : linesOf(text)) {
        std::istringstream words(line);
        for (std::string word; words >> word;)
            if (word == field) words >> value;
    }
    return value;
}

// Without a match the result is empty, and substr(9) on an empty string throws, so callers that
// cut out the move need an answer to have come first.
std::string lastLineStartingWith(const std::string& text, const std::string& prefix) {
    std::string found;
    for (const std::string& line : linesOf(text))
        if (line.rfind(prefix, 0) == 0) found = line;
    return found;
}

// Waits until the engine has written `count` "bestmove" lines in all.
bool waitForAnswers(EngineSession& engine, int count, double seconds = 10) {
    // The count runs from the start of the session, not from the call, so a test with several
    // searches must pass a running total. The steady clock keeps the deadline right when the
    // system time is changed.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
         std::chrono::steady_clock::now() < deadline;) {
        // Looking before collecting lets an answer that has already arrived return at once.
        if (countLines(engine.outputSoFar(), "bestmove ") >= count) return true;
        engine.collect(0.02);
    }
    return false;
}

// For tests that must show an answer does not come: they let a fixed time pass and then count,
// which a wait for a line cannot do.
void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

// Each case gets an engine process of its own and all its input at once, and the whole output must
// match. A command that should be silent is therefore tested too: one extra line fails the case.
TEST(UciSession, TranscriptsMatch) {
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    };
    // No newline at the end, so a case can add either " moves ..." or a newline and the next
    // command.
    const std::string mates = std::string("position fen ") + WhiteMatesInOne;
    const std::string illegalPosition = "info string illegal position, no position until a good one\n";
    const Case cases[] = {
        {"handshake", "uci\nisready\nquit\n", std::string(UciAnswer) + "readyok\n"},
        {"blank lines before the first command", "\n  \r\nuci\nquit\n", UciAnswer},
        {"only the first command chooses", "ucinewgame\nuci\nping 3\n",
         "Error (unknown command): ucinewgame\nError (unknown command): uci\npong 3\n"},
        {"end of input ends the run", "uci\nisready", std::string(UciAnswer) + "readyok\n"},
        {"unknown commands are silent",
         "uci\nxboard\nprotover 2\nping 1\ndebug on\nregister later\nstop\nponderhit\nUCI\n"
         "setoption name Hash value 1\nsetoption name Clear Hash\nsetoption\nsetoption value 3\n"
         "setoption name move overhead value 0\nsetoption name Move Overhead value 5000\n"
         "setoption name Hash value 16\nisready\n",
         std::string(UciAnswer) + "readyok\n"},
        {"options refused, each with its reason",
         "uci\nsetoption name Foo value 1\nsetoption name hash value 99999999999999999999\n"
         "setoption name Hash value -5\nsetoption name Move Overhead value 5001\n"
         "setoption name Move Overhead value 10ms\nsetoption name Hash value 100\nisready\n",
         std::string(UciAnswer) +
             "info string option Foo is not an option, not set\n"
             "info string option hash takes a number from 1 to " +
             std::to_string(morvane::MaximumHashMegabytes) +
             ", not set\n"
             "info string option Hash takes a number from 1 to " +
             std::to_string(morvane::MaximumHashMegabytes) +
             ", not set\n"
             "info string option Move Overhead takes a number from 0 to 5000, not set\n"
             "info string option Move Overhead takes a number from 0 to 5000, not set\n"
             // The tables come in powers of two: a size between two is said.
             "info string hash size 100 MB rounds down to a power of two; the hash tables use 64 MB\n"
             "readyok\n"},
        // Each line ends in a move that is legal only if the ones before it
        // were played right: the rook moved with the castling king, the
        // en-passant victim left the board, the pawn became a queen.
        {"castling both ways",
         "uci\nposition fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8 f1f7 d8d1\nisready\n",
         std::string(UciAnswer) + "readyok\n"},
        {"castling through check is refused",
         "uci\nposition fen r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1 moves e1g1\nisready\n",
         std::string(UciAnswer) +
             "info string illegal move e1g1, the moves from there are not played\nreadyok\n"},
        {"en passant takes the pawn", "uci\nposition startpos moves e2e4 a7a6 e4e5 d7d5 e5d6 d5d4\nisready\n",
         std::string(UciAnswer) +
             "info string illegal move d5d4, the moves from there are not played\nreadyok\n"},
        {"promotions", "uci\nposition fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8q e8d7 b8b5\nisready\n",
         std::string(UciAnswer) + "readyok\n"},
        {"an under-promotion is kept",
         "uci\nposition fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8n e8e7 b8b5\nisready\n",
         std::string(UciAnswer) +
             "info string illegal move b8b5, the moves from there are not played\nreadyok\n"},
        {"a promotion needs its letter", "uci\nposition fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8\n",
         std::string(UciAnswer) + "info string illegal move b7b8, the moves from there are not played\n"},
        {"malformed moves",
         "uci\nposition startpos moves e2e4x\nposition startpos moves e2\nposition startpos moves e7e5\n",
         std::string(UciAnswer) + "info string illegal move e2e4x, the moves from there are not played\n"
                                  "info string illegal move e2, the moves from there are not played\n"
                                  "info string illegal move e7e5, the moves from there are not played\n"},
        // The game goes on from the last good move: Ra2-a8 mates there.
        {"a bad move keeps the moves before it", "uci\n" + mates + " moves a1a2 g8h8 a2a9 h8g8\ngo depth 2\n",
         std::string(UciAnswer) +
             "info string illegal move a2a9, the moves from there are not played\n"
             "info depth 1 seldepth 1 score mate 1 nodes * nps * hashfull * time * pv a2a8\n"
             "bestmove a2a8\n"},
        // A refused text leaves no position, not the one before it: "go"
        // answers at once with no move, until a good "position".
        {"a refused position leaves none",
         "uci\n" + mates +
             "\nposition fen 8/8/8/8/8/8/8/8 w - - 0 1\ngo depth 2\nposition fen\nposition\n"
             "position banana\nposition fen 4k3/8/8/8/8/8/8/4K3 x - - 0 1 moves e1e2\n"
             "position fen 4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1\nposition fen 4k4/8/8/8/8/8/8/4K3 w - - 0 1\n"
             "position fen 4k3/8/8/8/8/8/8/P3K3 w - - 0 1\nucinewgame\ngo depth 2\n" +
             mates + "\ngo depth 2\n",
         std::string(UciAnswer) + illegalPosition + "info string no position\nbestmove 0000\n" +
             illegalPosition + illegalPosition + illegalPosition + illegalPosition + illegalPosition +
             illegalPosition + illegalPosition + "info string no position\nbestmove 0000\n" +
             "info depth 1 seldepth 1 score mate 1 nodes * nps * hashfull * time * pv a1a8\nbestmove a1a8\n"},
        // Stale castling rights and en-passant squares are dropped: only the
        // king's side can castle, and the rook's move mates.
        {"stale rights are dropped",
         "uci\nposition fen 6k1/5ppp/8/8/8/8/8/4K2R w KQkq e3 0 1 moves e1g1 g8f8 f1a1\nisready\n",
         std::string(UciAnswer) + "readyok\n"},
        {"mate in one", "uci\n" + mates + "\ngo depth 3\n",
         std::string(UciAnswer) +
             "info depth 1 seldepth 1 score mate 1 nodes * nps * hashfull * time * pv a1a8\nbestmove a1a8\n"},
        // The only move, into a mate: mated in one is -1.
        {"mated in one", "uci\nposition fen 7k/8/5K2/8/8/8/8/6Q1 b - - 0 1\ngo depth 4\n",
         std::string(UciAnswer) + "info depth 1 seldepth 3 score mate -1 nodes * nps * hashfull * time * pv "
                                  "h8h7\nbestmove h8h7\n"},
        {"checkmated", "uci\nposition fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1\ngo depth 3\n",
         std::string(UciAnswer) + "info depth 0 score mate 0\nbestmove 0000\n"},
        {"stalemated", "uci\nposition fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo infinite\nstop\n",
         std::string(UciAnswer) + "info depth 0 score cp 0\nbestmove 0000\n"},
        // The GUI judges draws: a game the rules have drawn still gets moves.
        {"bare kings still move", "uci\nposition fen 8/8/8/4k3/8/8/8/K7 w - - 0 1\ngo depth 3\n",
         std::string(UciAnswer) + "bestmove a1b1\n"},
        {"play goes on after a repetition",
         "uci\nposition startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 b1c3 b8c6\n"
         "position fen 4k3/8/8/8/8/8/8/R3K3 w - - 100 80 moves a1a2 e8d8\nisready\n",
         std::string(UciAnswer) + "readyok\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineResult result = runEngine(c.input);
        // The expected texts are written with "*" already in place of the counts, so only the
        // engine's output is masked.
        EXPECT_EQ(withoutCounts(result.output), c.output);
        // Several inputs stop without "quit", so this also holds the engine to a normal exit when
        // its input merely ends.
        EXPECT_EQ(result.exitCode, 0);
    }
}

// Fischer random castling is the king taking its own rook. Each line ends in
// king and rook moves that are legal only where the castling put them.
TEST(UciSession, Chess960Transcripts) {
    // The option comes before the position because it decides how castling is read and written:
    // file letters such as "HAha" and the king taking its own rook are refused without it.
    const std::string on = "uci\nsetoption name UCI_Chess960 value true\n";
    // Kings on the b-file, rooks on a and g. After b1a1 the king stands on c1 and the rook on d1,
    // which is why c1b1 and d1e1 are legal afterwards; after b1g1 they stand on g1 and f1, as g1h1
    // and f1e1 need.
    const std::string besideKing = "position fen rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1 moves ";
    // Kings on g, rooks on c and h. The first g1h1 is castling: the king stays on g1 and the rook
    // goes from h1 to f1. That empties h1, so the second g1h1 is a plain king step, and f1e1
    // proves where the rook went.
    const std::string castledKing = "position fen 2r3kr/pppppppp/8/8/8/8/PPPPPPPP/2R3KR w HChc - 0 1 moves ";
    // Together with notPlayed this frames the refused move: "info string illegal move e1g1, the
    // moves from there are not played".
    const std::string illegal = "info string illegal move ";
    const std::string notPlayed = ", the moves from there are not played\n";
    // Only castling long mates: the rook on d1 checks along the first rank.
    const std::string mateByCastling = "position fen 8/8/8/8/8/4NN2/8/R3K2k w Q - 0 1\ngo depth 3\n";
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    } cases[] = {
        {"the rook beside the king, queen side", on + besideKing + "b1a1 b8a8 c1b1 c8b8 d1e1 d8e8\nisready\n",
         "readyok\n"},
        {"the rook on the king's destination", on + besideKing + "b1g1 b8g8 g1h1 g8h8 f1e1 f8e8\nisready\n",
         "readyok\n"},
        {"the king on its castled square: the rook moves alone",
         on + castledKing + "g1h1 g8h8 g1h1 g8h8 f1e1 f8e8\nisready\n", "readyok\n"},
        {"the long way from the castled square",
         on + castledKing + "g1c1 g8c8 c1b1 c8b8 d1e1 d8e8\nisready\n", "readyok\n"},
        {"X-FEN letters, a rook on the queen side's destination",
         on + "position fen 2r1k1r1/pppppppp/8/8/8/8/PPPPPPPP/2R1K1R1 w KQkq - 0 1 moves e1c1 e8g8 c1b1 g8h8 "
              "d1e1 "
              "f8e8\nisready\n",
         "readyok\n"},
        {"through an attacked square",
         on + "position fen 1rkr4/pppppppp/8/8/8/8/PPPPPPbP/1R2K1R1 w GBdb - 0 1 moves e1g1\n",
         illegal + "e1g1" + notPlayed},
        {"the king two files over is no castling here",
         on + "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1\n", illegal + "e1g1" + notPlayed},
        {"nor the king onto its rook in normal chess",
         "uci\nposition fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1\n", illegal + "e1h1" + notPlayed},
        {"file letters are Fischer random only", "uci\nposition fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1\n",
         "info string illegal position, no position until a good one\n"},
        {"a castling found by the search", on + mateByCastling,
         "info depth 1 seldepth 1 score mate 1 nodes * nps * hashfull * time * pv e1a1\nbestmove e1a1\n"},
        {"and in normal chess", "uci\n" + mateByCastling,
         "info depth 1 seldepth 1 score mate 1 nodes * nps * hashfull * time * pv e1c1\nbestmove e1c1\n"},
        {"the option takes true or false", "uci\nsetoption name UCI_Chess960 value maybe\n",
         "info string option UCI_Chess960 takes true or false, not set\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineResult result = runEngine(c.input);
        // The rows of this table hold only what follows the handshake, unlike those of
        // TranscriptsMatch, so the option list is put in front here.
        EXPECT_EQ(withoutCounts(result.output), UciAnswer + c.output);
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST(UciSession, InfoLinesCountTheirNodesAndSpeed) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("uci\nposition startpos moves e2e4 e7e5\ngo depth 6\n"));
    ASSERT_TRUE(engine.waitForLine("bestmove ")) << engine.outputSoFar();
    const std::string output = engine.outputSoFar();
    // regex_match needs the whole line to fit. The pattern asks for "score cp", so the position
    // and depth must be ones where the search reports no mate.
    static const std::regex info(
        "info depth ([0-9]+) seldepth ([0-9]+) score cp -?[0-9]+ nodes ([0-9]+) nps ([0-9]+) hashfull "
        "([0-9]+) "
        "time ([0-9]+)( pv( [a-h][1-8][a-h][1-8][nbrq]?)+)");
    // Counts the iterations seen so far. Each line must carry the next number, so a skipped,
    // repeated or disordered depth fails at its own line, and the check after the loop finds a
    // search that ended early.
    int depth = 0;
    int hashfull = 0;
    for (const std::string& line : linesOf(output)) {
        // A slow build may take over a second and name its root moves.
        if (line.rfind("info depth ", 0) != 0) continue;
        std::smatch fields;
        ASSERT_TRUE(std::regex_match(line, fields, info)) << line;
        EXPECT_EQ(std::stoi(fields[1]), ++depth) << line;
        // The selective depth can exceed the nominal one through extensions and captures but must
        // not fall below it.
        EXPECT_GE(std::stoi(fields[2]), depth) << line;
        const long long nodes = std::stoll(fields[3]), nps = std::stoll(fields[4]),
                        time = std::stoll(fields[6]);
        // The engine's integer arithmetic is repeated exactly: 12345 nodes in 7 ms give 12345000 /
        // 7 = 1763571. An iteration that took 0 ms is counted as 1 ms, which avoids a division by
        // zero.
        EXPECT_EQ(nps, nodes * 1000 / std::max(time, 1LL)) << line;
        // The items this search wrote only grow in number as it goes on.
        EXPECT_GE(std::stoi(fields[5]), hashfull) << line;
        hashfull = std::stoi(fields[5]);
        // UCI gives hashfull in thousandths of the table, so 1000 means full.
        EXPECT_LE(hashfull, 1000) << line;
    }
    EXPECT_EQ(depth, 6) << output;
    // The best move opens the line of the last iteration.
    const std::string best = lastLineStartingWith(output, "bestmove ").substr(9, 4);
    EXPECT_NE(lastLineStartingWith(output, "info ").find(" pv " + best), std::string::npos) << output;
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(UciSession, HashfullCountsTheItemsOfThisSearch) {
    // A small table that a deeper search fills well; the shallow search after
    // it writes far fewer items, and those left from before do not count.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    // One megabyte, the smallest size the option takes, lets a depth-8 search fill a large share
    // of the table in a short time.
    ASSERT_TRUE(engine.send("uci\nsetoption name Hash value 1\nposition startpos\ngo depth 8\n"));
    ASSERT_TRUE(engine.waitForLine("bestmove ", 60)) << engine.outputSoFar();
    // Read before the second search starts, since lastField looks at the latest line that has the
    // field.
    const long long deep = lastField(engine.outputSoFar(), "hashfull");
    ASSERT_TRUE(engine.send("position startpos moves e2e4\ngo depth 1\n"));
    // The first answer is still in the output, so the loop counts to two instead of waiting for a
    // "bestmove" line. 1200 turns of 0.05 s allow about a minute.
    for (int i = 0; i < 1200 && countLines(engine.outputSoFar(), "bestmove ") < 2; ++i) engine.collect(0.05);
    // The loop also ends when its turns run out, so the second answer has to be confirmed before
    // its figures are used.
    ASSERT_EQ(countLines(engine.outputSoFar(), "bestmove "), 2) << engine.outputSoFar();
    const long long shallow = lastField(engine.outputSoFar(), "hashfull");
    // In thousandths: the deep search must have filled more than 30 % of the table and the shallow
    // one less than 3 %. If old items counted, the second figure would stay near the first.
    EXPECT_GT(deep, 300) << engine.outputSoFar();
    EXPECT_LT(shallow, 30) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(UciSession, TheGamesMovesCountForRepetitions) {
    // A queen down, Black draws by going back to g8 a third time; from the
    // same position without the moves there is no draw to be had.
    const std::string start = "position fen 4k3/8/7n/8/8/8/8/1N1QK3 b - - 0 1";
    // The position with Black's knight on g8 and White's on b1 arises after h6g8 and again after
    // f6g8. The moves end with the knight on f6, so one more f6g8 makes the third time.
    const std::string moves = " moves h6g8 b1c3 g8f6 c3b1 f6g8 b1c3 g8f6 c3b1";
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("uci\n" + start + moves + "\ngo depth 5\n"));
    ASSERT_TRUE(engine.waitForLine("bestmove ", 20)) << engine.outputSoFar();
    // The whole line is compared, so no " ponder " move may follow: the game is drawn after f6g8
    // and there is no reply to expect.
    EXPECT_EQ(lastLineStartingWith(engine.outputSoFar(), "bestmove "), "bestmove f6g8")
        << engine.outputSoFar();
    EXPECT_NE(lastLineStartingWith(engine.outputSoFar(), "info ").find(" score cp 0 "), std::string::npos)
        << engine.outputSoFar();
    // The same pieces with Black's knight already on f6, but given as a bare FEN: the two earlier
    // visits to g8 are unknown, and the queen's loss must show in the score.
    ASSERT_TRUE(engine.send("ucinewgame\nposition fen 4k3/8/5n2/8/8/8/8/1N1QK3 b - - 0 1\ngo depth 5\n"));
    ASSERT_TRUE(waitForAnswers(engine, 2, 20)) << engine.outputSoFar();
    // Checked over the whole session, so it also shows that none of the eight moves was refused; a
    // refusal would have cut the history short.
    EXPECT_EQ(engine.outputSoFar().find("info string"), std::string::npos) << engine.outputSoFar();
    // The score is from the view of Black, who is to move, so being a queen down is negative.
    EXPECT_LT(lastField(engine.outputSoFar(), "cp"), -300) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

// A game's "position" line is read whole, however long: 821 half-moves of
// knight shuffles and 1. e4 leave Black to move. A line longer than any game
// is refused whole, and "go" then has no position to search.
TEST(UciSession, LongGamesAreReadWhole) {
    // 205 rounds of four half-moves are 820, and each round brings both knights home again, so the
    // board is the initial one when e2e4 is added.
    std::string moves;
    for (int i = 0; i < 205; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
    moves += " e2e4";
    // 821 moves of five characters each, counting the space, make 4105. The test is only worth
    // something while the line stays longer than 4096 characters, so fewer rounds would fail here.
    ASSERT_GT(moves.size(), 4096u);
    // Rounds of 20 characters up to 70000, past the 65535 that the engine's notice names as its
    // limit.
    std::string endless;
    while (endless.size() < 70000) endless += " g1f3 g8f6 f3g1 f6g8";
    for (const std::string& start : {std::string("startpos"), std::string("fen ") + InitialFenText}) {
        SCOPED_TRACE(start);
        const EngineResult result = runEngine("uci\nposition " + start + " moves" + moves +
                                              "\ngo depth 3\n"
                                              "position startpos moves" +
                                              endless + "\ngo depth 3\n");
        // Keeps the output up to the first answer: nine characters for "bestmove ", four for the
        // move and one more. The second "go" has notices of its own, which must not count against
        // the first.
        const std::string first = result.output.substr(0, result.output.find("bestmove ") + 14);
        EXPECT_EQ(first.find("info string"), std::string::npos) << result.output;
        // Black's first move starts from the seventh or eighth rank.
        const std::string best = lastLineStartingWith(first, "bestmove ");
        // Nine characters and a four-character move, so that best[10] below is known to exist.
        ASSERT_GE(best.size(), 13u) << result.output;
        // Index 9 is the file and index 10 the rank of the square the move leaves. Black has
        // pieces on ranks 7 and 8 only, so another rank would mean the engine had lost count of
        // whose move it is.
        EXPECT_TRUE(best[10] == '7' || best[10] == '8') << best;
        // The three notices must come in this order and directly after each other: the overlong
        // line is dropped, the position is given up, and "go" answers without a search. The
        // earlier good position must not be searched again.
        EXPECT_NE(result.output.find("info string line longer than 65535 characters ignored\n"
                                     "info string illegal position, no position until a good one\n"
                                     "info string no position\nbestmove 0000\n"),
                  std::string::npos)
            << result.output;
    }
}

// A parameter without its number is said and skipped: "depth" still limits
// the search, at the end of the line as in its middle.
TEST(UciSession, ParametersWithoutANumberAreSkipped) {
    // In the first "go" the word after movestogo is "depth", which must not be swallowed as its
    // value; in the second wtime stands at the very end of the line.
    const EngineResult result =
        runEngine("uci\nposition startpos\ngo movestogo depth 3\ngo depth 2 wtime\nisready\n", 30);
    EXPECT_NE(result.output.find("info string go: no value for movestogo, ignored\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("info string go: no value for wtime, ignored\n"), std::string::npos)
        << result.output;
    EXPECT_EQ(countLines(result.output, "bestmove "), 2) << result.output;
    // The first search reaches depth 3 and the second stops at 2, so the line appears once. Twice,
    // or a depth 4, would mean that a limit was lost together with the faulty parameter.
    EXPECT_EQ(countLines(result.output, "info depth 3 "), 1) << result.output;
    EXPECT_EQ(countLines(result.output, "info depth 4 "), 0) << result.output;
    EXPECT_EQ(result.exitCode, 0);
}

TEST(UciSession, AnswersWhileSearchingAndStopsOnRequest) {
    struct Case {
        const char* name;
        const char* go;
        const char* ignored;  // sent during the search, which goes on
        const char* stop;
    };
    const Case cases[] = {
        {"infinite, stop", "go infinite", "ucinewgame\n", "stop"},
        {"ponder, ponderhit", "go ponder wtime 1000 btime 1000", "", "ponderhit"},
        // "ponderhit" means nothing to a search that is not pondering.
        {"a long move time, stop", "go movetime 600000", "ponderhit\n", "stop"},
        {"a long clock, stop", "go wtime 100000000 btime 100000000 movestogo 1", "", "stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send(std::string("uci\nposition startpos\n") + c.go + "\n"));
        // A reported depth proves that the search is running, so the lines sent next really arrive
        // in the middle of it.
        ASSERT_TRUE(engine.waitForLine("info depth 5")) << engine.outputSoFar();
        // "isready" has to be answered at once, without waiting for the search to end and without
        // ending it.
        ASSERT_TRUE(engine.send("isready\n"));
        ASSERT_TRUE(engine.waitForLine("readyok", 5)) << engine.outputSoFar();
        ASSERT_TRUE(engine.send(c.ignored));
        // Gives the ignored line time to do harm; an answer within these 200 ms would mean that it
        // had stopped the search.
        pause(200);
        EXPECT_EQ(countLines(engine.outputSoFar(), "bestmove"), 0) << engine.outputSoFar();
        ASSERT_TRUE(engine.send(std::string(c.stop) + "\n"));
        ASSERT_TRUE(engine.waitForLine("bestmove ", 5)) << engine.outputSoFar();
        // Exactly one answer, and the engine goes on.
        ASSERT_TRUE(engine.send("isready\n"));
        ASSERT_TRUE(engine.waitForLine("readyok", 5));
        // A second answer would come late, so the engine gets a moment before "quit".
        pause(100);
        ASSERT_TRUE(engine.send("quit\n"));
        EngineResult result = engine.finish();
        // Counted over the complete output after the process has ended, so an answer written at
        // any time is included. The two "readyok" lines belong to the "isready" during the search
        // and the one after it.
        EXPECT_EQ(countLines(result.output, "bestmove"), 1) << result.output;
        EXPECT_EQ(countLines(result.output, "readyok"), 2) << result.output;
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST(UciSession, InfiniteSearchThatEndsWaitsForStop) {
    // A mate in one is found at once and the search soon runs out of depth.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    // UCI allows no "bestmove" for an infinite search before "stop", even when the search has
    // nothing left to do.
    ASSERT_TRUE(engine.send(std::string("uci\nposition fen ") + WhiteMatesInOne + "\ngo infinite\n"));
    ASSERT_TRUE(engine.waitForLine("info depth 1 ")) << engine.outputSoFar();
    // Half a second for the search to finish by itself; the count below then shows that the answer
    // is held back and not just slow.
    pause(500);
    // Shows that the engine still reads its input while it holds a finished answer.
    ASSERT_TRUE(engine.send("isready\n"));
    ASSERT_TRUE(engine.waitForLine("readyok", 5)) << engine.outputSoFar();
    EXPECT_EQ(countLines(engine.outputSoFar(), "bestmove"), 0) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("stop\n"));
    ASSERT_TRUE(engine.waitForLine("bestmove a1a8", 5)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(UciSession, LinesDuringASearchAreHandledAfterItInOrder) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("uci\nposition startpos\ngo infinite\n"));
    ASSERT_TRUE(engine.waitForLine("info depth 5")) << engine.outputSoFar();
    // The three lines arrive together, and "stop", though sent last, acts first: it ends the
    // infinite search. The new position and "go depth 2" are kept until then and carried out in
    // the order they were sent.
    ASSERT_TRUE(engine.send(std::string("position fen ") + WhiteMatesInOne + "\ngo depth 2\nstop\n"));
    ASSERT_TRUE(engine.waitForLine("bestmove a1a8", 10)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EngineResult result = engine.finish();
    const std::vector<std::string> lines = linesOf(result.output);
    std::vector<std::string> answers;
    for (const std::string& line : lines)
        if (line.rfind("bestmove ", 0) == 0) answers.push_back(line);
    ASSERT_EQ(answers.size(), 2u) << result.output;
    // a1a8 is not legal in the start position, where the pawn on a2 blocks the rook. Finding it
    // here would mean that the new position had reached the search already running.
    EXPECT_NE(answers[0], "bestmove a1a8");  // of the start position
    EXPECT_EQ(answers[1], "bestmove a1a8");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(UciSession, QuitAndEndOfInputDuringASearchEndTheRun) {
    for (const char* ending : {"quit\n", ""}) {
        SCOPED_TRACE(ending);
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(engine.send("uci\nposition startpos\ngo infinite\n"));
        ASSERT_TRUE(engine.waitForLine("info depth 4")) << engine.outputSoFar();
        // The second round sends nothing more, so that run has to end without any "quit".
        ASSERT_TRUE(engine.send(ending));
        EngineResult result = engine.finish(10);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // Both no answer and one answer are accepted from a search cut short by the end of the
        // run; only more than one is wrong.
        EXPECT_LE(countLines(result.output, "bestmove"), 1) << result.output;
    }
}

TEST(UciSession, NodeLimitStopsAtTheFirstPollAtOrPastIt) {
    // Polls come every 8192 nodes. The last line counts the nodes of the
    // last iteration reported, at most those at the stop: the first multiple
    // of the interval at or past the limit, plus the few nodes a search can
    // count between two polling points, however the evaluation shapes the tree.
    constexpr long long Interval = 8192;
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("uci\n"));
    int answers = 0;
    // The limits round up to 8192, 32768, 40960, 49152 and 106496. The pair 40960 and 40961 tests
    // the edge: the first is itself a multiple of the interval, the second has to wait for the
    // next one.
    for (long long limit : {1LL, 30000LL, 40960LL, 40961LL, 100000LL}) {
        SCOPED_TRACE(limit);
        // The answer is cut out from here on, so that lastField cannot read a figure of an earlier
        // search.
        const std::size_t before = engine.outputSoFar().size();
        ASSERT_TRUE(engine.send("position startpos\ngo nodes " + std::to_string(limit) + "\n"));
        ASSERT_TRUE(waitForAnswers(engine, ++answers)) << engine.outputSoFar();
        const std::string answer = engine.outputSoFar().substr(before);
        const long long nodes = lastField(answer, "nodes");
        // Integer division rounds the limit up to a multiple: (30000 + 8191) / 8192 is 4, times
        // 8192 is 32768.
        const long long firstPoll = (limit + Interval - 1) / Interval * Interval;
        EXPECT_GT(nodes, 0) << answer;
        // 64 is the allowance for nodes counted between two polling points; a limit noticed one
        // whole poll late would overshoot by thousands and fail.
        EXPECT_LT(nodes, firstPoll + 64) << answer;
    }
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

// A limit of 0 or less is the smallest, as xboard's "st 0" and "sd 0": the
// engine says so and moves without waiting for "stop".
TEST(UciSession, ZeroAndNegativeLimitsAreTheSmallest) {
    struct Case {
        const char* go;
        const char* notice;
        long long deepest;  // the last line's depth at most; -1: any
    };
    const Case cases[] = {
        {"go movetime 0", "info string go: movetime 0, 1 used", -1},
        {"go movetime -50", "info string go: movetime -50, 1 used", -1},
        {"go depth 0", "info string go: depth 0, 1 used", 1},
        {"go depth -3 wtime 100000 btime 100000", "info string go: depth -3, 1 used", 1},
        {"go nodes 0", "info string go: nodes 0, 1 used", -1},
        {"go nodes -1000", "info string go: nodes -1000, 1 used", -1},
    };
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("uci\n"));
    int answers = 0;
    // One engine runs all the rows, so each also shows that the limit of the row before it is not
    // carried over into the next "go".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        const std::size_t before = engine.outputSoFar().size();
        ASSERT_TRUE(engine.send(std::string("position startpos\n") + c.go + "\n"));
        // Generous for a loaded machine: without the mend no answer ever came.
        ASSERT_TRUE(waitForAnswers(engine, ++answers, 20)) << engine.outputSoFar();
        const std::string answer = engine.outputSoFar().substr(before);
        // The newline is part of the search text, so the notice must end there: "1 used" cannot
        // pass as the start of a longer number.
        EXPECT_NE(answer.find(std::string(c.notice) + "\n"), std::string::npos) << answer;
        // Only the depth rows bound the depth. With movetime or nodes the machine's speed and the
        // tree decide how deep the search gets.
        if (c.deepest > 0) {
            EXPECT_LE(lastField(answer, "depth"), c.deepest) << answer;
        }
    }
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(UciSession, DepthAndMoveTimeLimitTheSearch) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    // Depth 1 searches one ply, as a GUI's easiest level asks.
    ASSERT_TRUE(engine.send("uci\nposition startpos\ngo depth 1\n"));
    ASSERT_TRUE(engine.waitForLine("bestmove ", 10)) << engine.outputSoFar();
    // The last line shown is looked at, so a second iteration would be seen here as depth 2.
    EXPECT_EQ(lastField(engine.outputSoFar(), "depth"), 1) << engine.outputSoFar();
    // A move time in milliseconds, well below a second; a depth limit set
    // by the last "go" no longer holds.
    ASSERT_TRUE(engine.send("go movetime 300\n"));
    ASSERT_TRUE(waitForAnswers(engine, 2, 30)) << engine.outputSoFar();
    // This is the time on the last line shown, not that of the whole move. The bound of one second
    // leaves room above the 300 ms for a slow machine, yet would catch milliseconds taken for
    // seconds.
    const long long time = lastField(engine.outputSoFar(), "time");
    // A depth above 1 is possible only if the earlier "go depth 1" no longer limits the search.
    EXPECT_GT(lastField(engine.outputSoFar(), "depth"), 1) << engine.outputSoFar();
    EXPECT_LT(time, 1000) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

// The side to move's increment counts: with a minute on the clock and a
// minute a move, the move gets far more than the 2 s the clock alone gives.
TEST(UciSession, TheIncrementOfTheSideToMoveCounts) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    // Black is to move, and White's figures are far smaller: one second and no increment. An
    // engine that read the wrong side's clock would answer early and fail below.
    ASSERT_TRUE(
        engine.send("uci\nposition startpos moves e2e4\n"
                    "go wtime 1000 btime 60000 winc 0 binc 60000\n"));
    // Without it: 2 s, and at most as much again when the score drops.
    engine.collect(6.0);
    // Six seconds outlast the four that the clock alone could give at most, so silence until now
    // can only come from the increment.
    EXPECT_EQ(countLines(engine.outputSoFar(), "bestmove "), 0) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("stop\n"));
    ASSERT_TRUE(waitForAnswers(engine, 1)) << engine.outputSoFar();
    // White's clock alone: a short move, whatever Black's increment.
    ASSERT_TRUE(engine.send("position startpos\ngo wtime 60000 btime 60000 winc 0 binc 60000\n"));
    ASSERT_TRUE(waitForAnswers(engine, 2, 30)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

namespace {

// The figures that both protocols print for a finished iteration. The time is left out because it
// differs from run to run.
struct Iteration {
    int depth = 0;
    long long score = 0;
    long long nodes = 0;
    // Comparing two vectors of iterations needs this operator; the default compares depth, score
    // and nodes.
    bool operator==(const Iteration&) const = default;
};

// Starts empty and stays so when the engine does not start or answer. The helpers below return a
// value and so cannot use ASSERT macros; the calling test finds the failure by the number of
// iterations.
struct SearchRecord {
    std::vector<Iteration> iterations;
    std::string move;
};

// xboard: "new", the position and its moves in force mode, "sd", "post", "go".
SearchRecord searchThroughXboard(const std::string& fen, const std::string& moves, int depth) {
    SearchRecord record;
    EngineSession engine;
    if (!engine.started()) return record;
    std::string input = "xboard\nprotover 2\nnew\nforce\n";
    // An empty FEN means the initial position, which "new" has already set up.
    if (!fen.empty()) input += "setboard " + fen + "\n";
    std::istringstream words(moves);
    // xboard takes one move per line. Force mode keeps the engine from answering them, so the
    // game's history is exactly the one given.
    for (std::string move; words >> move;) input += move + "\n";
    input += "sd " + std::to_string(depth) + "\npost\ngo\n";
    if (!engine.send(input) || !engine.waitForLine("move ", 60)) return record;
    for (const std::string& line : linesOf(engine.outputSoFar())) {
        std::istringstream fields(line);
        Iteration iteration;
        long long elapsed = 0;
        // A thinking line opens with four numbers: depth, score, time and nodes. The line counts
        // only if all four can be read, which leaves out lines that start with a word, such as
        // "move".
        if (fields >> iteration.depth >> iteration.score >> elapsed >> iteration.nodes)
            record.iterations.push_back(iteration);
        if (line.rfind("move ", 0) == 0) record.move = line.substr(5);
    }
    engine.send("quit\n");
    engine.finish();
    return record;
}

// Builds the same game as searchThroughXboard and fills the same record, but in UCI's words. The
// engine is a new process, so no hash table of the other search can help it.
SearchRecord searchThroughUci(const std::string& fen, const std::string& moves, int depth) {
    SearchRecord record;
    EngineSession engine;
    if (!engine.started()) return record;
    std::string input = "uci\nucinewgame\nposition " + (fen.empty() ? std::string("startpos") : "fen " + fen);
    if (!moves.empty()) input += " moves " + moves;
    input += "\ngo depth " + std::to_string(depth) + "\n";
    if (!engine.send(input) || !engine.waitForLine("bestmove ", 60)) return record;
    for (const std::string& line : linesOf(engine.outputSoFar())) {
        std::istringstream fields(line);
        std::string word;
        Iteration iteration;
        bool isInfo = false;
        bool hasDepth = false;
        // Fields are found by their names, wherever they stand in the line. "depth" is compared as
        // a whole word, so "seldepth" does not overwrite it.
        while (fields >> word) {
            if (word == "info") isInfo = true;
            if (word == "depth") hasDepth = bool(fields >> iteration.depth);
            // A score given as "mate" is not read and stays 0, so a case belongs in the test only
            // when its scores stay in "cp".
            if (word == "cp") fields >> iteration.score;
            if (word == "nodes") fields >> iteration.nodes;
        }
        // The iterations' lines: a search past a second also names its current move.
        if (isInfo && hasDepth) record.iterations.push_back(iteration);
        // The move, without the reply it expects.
        if (line.rfind("bestmove ", 0) == 0) record.move = line.substr(9, line.find(' ', 9) - 9);
    }
    engine.send("quit\n");
    engine.finish();
    return record;
}

}  // namespace

TEST(UciSession, SameSearchThroughBothFrontEnds) {
    struct Case {
        const char* fen;  // empty: the initial position
        const char* moves;
        int depth;
    };
    const Case cases[] = {
        {"", "", 7},
        // Castling, en passant and a repetition in the game's history.
        {"", "e2e4 g8f6 e4e5 d7d5 e5d6 e7d6 g1f3 f8e7 f1d3 e8g8 e1g1 b8c6 b1c3 c6b8 c3b1", 6},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e1c1 b4c3", 6},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " moves " + c.moves);
        const SearchRecord xboard = searchThroughXboard(c.fen, c.moves, c.depth);
        const SearchRecord uci = searchThroughUci(c.fen, c.moves, c.depth);
        // One line is expected for every iteration up to the limit. This also keeps two failed
        // sessions from passing, since two empty records would be equal.
        ASSERT_EQ(int(xboard.iterations.size()), c.depth);
        // Equal node counts at every depth mean that both front ends handed the engine the same
        // position, history and settings; a difference in any of them would tend to change the
        // tree. Threads stays at its default of 1, so no helper disturbs the counts.
        EXPECT_EQ(xboard.iterations, uci.iterations);
        // Without this two missing moves would count as the same move.
        EXPECT_FALSE(xboard.move.empty());
        EXPECT_EQ(xboard.move, uci.move);
    }
}

namespace {

// A session of random UCI lines, bad ones among them, sometimes without
// "quit" or the last newline.
std::string hostileUciSession(uint32_t seed) {
    // The standard fixes the numbers mt19937 gives for a seed, so a failing session can be made
    // again from its seed. Adding a list item or another call to random() changes what the
    // existing seeds produce.
    std::mt19937 random(seed);
    // The remainder picks an index, so a list must have at least one item. The slight bias of the
    // remainder does not matter here.
    auto pick = [&](const std::vector<std::string>& items) { return items[random() % items.size()]; };
    // Good positions stand beside a stalemate, bare kings, an empty board and cut or meaningless
    // texts, so that "go" is tried both with a position and without one.
    static const std::vector<std::string> positions = {
        "startpos",
        "fen " + std::string(WhiteMatesInOne),
        "fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
        "fen 8/8/8/4k3/8/8/8/K7 w - - 0 1",
        "fen 4k3/1P6/8/8/8/8/8/4K3 w - - 99 1",
        "fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "fen",
        "",
        "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0",
        "fen x y z",
        "moves e2e4"};
    // Each move is legal in some of the positions at most, and the others are malformed: squares
    // off the board, capitals, a promotion to king, extra letters and a word of 300 characters.
    static const std::vector<std::string> moves = {"e2e4",
                                                   "e7e5",
                                                   "g1f3",
                                                   "b8c6",
                                                   "f3g1",
                                                   "c6b8",
                                                   "e1g1",
                                                   "b7b8q",
                                                   "e8d7",
                                                   "a1a8",
                                                   "e2e5",
                                                   "e9e4",
                                                   "E2E4",
                                                   "e7e8Q",
                                                   "b7b8k",
                                                   "e2e4e5",
                                                   "0000",
                                                   "a7a8qq",
                                                   std::string(300, 'e')};
    // The long depth does not fit in 64 bits. Some of these searches would run on for very long,
    // so they rely on a later "stop" or "quit" or on the end of the input to finish.
    static const std::vector<std::string> limits = {"depth 2",
                                                    "depth 0",
                                                    "depth -3",
                                                    "depth 99999999999999999999",
                                                    "nodes 1",
                                                    "nodes -5",
                                                    "movetime 1",
                                                    "movetime 0",
                                                    "movetime -100",
                                                    "wtime 10 btime 10",
                                                    "wtime -50 btime -50 movestogo 0",
                                                    "wtime 99999999999999 btime 5 movestogo 1",
                                                    "winc 100 binc 100 depth 2",
                                                    "movestogo -1 depth 2",
                                                    "infinite",
                                                    "ponder depth 2",
                                                    "searchmoves e2e4 depth 2",
                                                    "mate 2 depth 2",
                                                    "depth"};
    // Known commands, options out of range or without a value, xboard's words and blank lines. The
    // word of 5000 characters stays below the limit at which a line is ignored for its length.
    static const std::vector<std::string> others = {"isready",
                                                    "ucinewgame",
                                                    "stop",
                                                    "ponderhit",
                                                    "uci",
                                                    "debug on",
                                                    "setoption name Hash value 1",
                                                    "setoption name Hash value 0",
                                                    "setoption name Hash value -7",
                                                    "setoption name Hash",
                                                    "setoption name Clear Hash",
                                                    "setoption name",
                                                    "xboard",
                                                    "new",
                                                    "\t",
                                                    "   ",
                                                    std::string(5000, 'p')};
    // The first command chooses the protocol, so every session has to start with this one.
    std::string session = "uci\n";
    // Between 4 and 15 lines.
    const int lines = 4 + int(random() % 12);
    for (int i = 0; i < lines; ++i) {
        // One turn in four sets a position and one searches; 2 and 3 both fall to the default, so
        // half of the lines are other commands.
        switch (random() % 4) {
            case 0: {
                std::string line = "position " + pick(positions);
                if (random() % 2) {
                    line += " moves";
                    // None to five moves: " moves" with nothing after it is among the inputs on
                    // purpose.
                    for (int n = int(random() % 6); n > 0; --n) line += " " + pick(moves);
                }
                session += line + "\n";
                break;
            }
            case 1:
                // About one "go" in three gets its "stop" directly after it, often before the
                // search has properly begun.
                session += "go " + pick(limits) + (random() % 3 == 0 ? "\nstop\n" : "\n");
                break;
            default:
                session += pick(others) + "\n";
        }
    }
    if (random() % 2) session += "quit\n";
    // Takes the newline off the last line, so that a command, sometimes "quit" itself, ends with
    // the input.
    if (random() % 4 == 0 && !session.empty()) session.pop_back();
    return session;
}

}  // namespace

TEST(UciSession, HostileSessionsEndCleanly) {
    // Each line has to match as a whole. An xboard line such as "Error (unknown command)" fits
    // none of the forms, so a reply in the wrong protocol fails as well as garbage does.
    static const std::regex allowed(
        "id name morvane .*|id author .*|option name .*|uciok|readyok|info .*|"
        "bestmove ([a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?|0000)");
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        const std::string session = hostileUciSession(seed);
        // The session is shown with a failure, but cut at 2000 characters, since one of its words
        // alone can have 5000.
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + session.substr(0, 2000));
        EngineResult result = runEngine(session, 60);
        EXPECT_EQ(result.exitCode, 0);
        for (const std::string& line : linesOf(result.output))
            EXPECT_TRUE(std::regex_match(line, allowed)) << line;
        // At most one answer for each "go". Fewer are accepted, because a session may end while a
        // search is still running or waiting.
        EXPECT_LE(countLines(result.output, "bestmove "), countLines(session, "go "));
    }
}

TEST(UciOutput, ScoresWriteMatesInMoves) {
    struct Case {
        int score;
        const char* text;
    };
    // The distance to MateScore is in half-moves and is written in moves, rounded up: 3 half-moves
    // are the winner's two moves with one reply between, so "mate 2", and 4 also give 2. For the
    // losing side 2 half-moves give -1. MateThreshold is the first score written as a mate; one
    // less is still "cp 31949".
    const Case cases[] = {
        {morvane::MateScore - 1, "mate 1"},
        {morvane::MateScore - 3, "mate 2"},
        {morvane::MateScore - 4, "mate 2"},
        {-morvane::MateScore + 2, "mate -1"},
        {-morvane::MateScore + 4, "mate -2"},
        {morvane::MateThreshold, "mate 25"},
        {morvane::MateThreshold - 1, "cp 31949"},
        {-morvane::MateThreshold + 1, "cp -31949"},
        {0, "cp 0"},
    };
    for (const Case& c : cases) {
        char text[morvane::UciScoreBufferSize];
        morvane::formatUciScore(c.score, text);
        EXPECT_STREQ(text, c.text) << c.score;
    }
}

// The next "go" says what the last move cost; what the engine did not spend
// thinking is the lag. Knight g8-h6 is legal after any first move.
TEST(UciSession, TheLagOfAMoveIsMeasuredFromTheNextGo) {
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    ASSERT_TRUE(engine.send("uci\n"));
    // A machine too busy to pass the move on within 800 ms makes a sample
    // over a second, which is dropped: the move is then tried again.
    long long lag = -1;
    // Each attempt brings two answers, so attempt 2 waits for the third and then the fourth. A lag
    // of -1 means that no sample has been reported yet.
    for (int attempt = 1; attempt <= 5 && lag < 0; ++attempt) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(engine.send("position startpos\ngo wtime 10000 btime 10000\n"));
        ASSERT_TRUE(waitForAnswers(engine, 2 * attempt - 1, 20)) << engine.outputSoFar();
        // Measured from outside, this holds the engine's thinking and also the time its answer
        // took to get here.
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        const std::string& output = engine.outputSoFar();
        const std::size_t from = output.rfind("bestmove ");
        const std::string move = output.substr(from + 9, 4);
        // Reports 200 ms more than really passed. If 350 ms were spent, of which the engine counts
        // 340 as thinking, the clock says 9450, so 550 are gone and the lag comes to 210.
        const long long clock = 10000 - spent - 200;
        ASSERT_TRUE(engine.send("position startpos moves " + move + " g8h6\ngo wtime " +
                                std::to_string(clock) + " btime 10000\n"));
        ASSERT_TRUE(waitForAnswers(engine, 2 * attempt, 20)) << engine.outputSoFar();
        // Starts at the first search's answer, so a lag line of an earlier attempt is not read
        // again.
        const std::string after = engine.outputSoFar().substr(from);
        const std::size_t at = after.find("\ninfo string lag ");
        // The text searched for is 17 characters long with its newline, so the number begins right
        // after it; atoll stops at the first character that is not a digit.
        if (at != std::string::npos) lag = std::atoll(after.c_str() + at + 17);
    }
    ASSERT_GE(lag, 0) << engine.outputSoFar();
    // The 200 ms taken off the clock are the least the engine can find. More than a second cannot
    // appear, because such a sample is dropped.
    EXPECT_GE(lag, 200);
    EXPECT_LE(lag, 1000);
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

// "go ponder" searches with its clock held back: nothing answers it but
// "ponderhit" (the clock then runs from there) or "stop".
TEST(UciSession, PonderSearchesWaitForPonderhitOrStop) {
    struct Case {
        const char* name;
        const char* go;
        const char* end;
    };
    const Case cases[] = {
        // Long past its share of this clock: the hit answers at once.
        {"a spent share, then the hit", "go ponder wtime 300 btime 300", "ponderhit"},
        // The search has ended by itself and waits.
        {"a finished search, then the hit", "go ponder depth 3 wtime 60000 btime 60000", "ponderhit"},
        {"stop", "go ponder wtime 60000 btime 60000", "stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSession engine;
        ASSERT_TRUE(engine.started());
        ASSERT_TRUE(
            engine.send(std::string("uci\nsetoption name Ponder value true\nposition startpos moves e2e4\n") +
                        c.go + "\n"));
        // One second is more than three times the whole 300 ms clock of the first case and ample
        // for depth 3 in the second, so silence shows that neither the clock nor the finished
        // search lets the answer out.
        pause(1000);
        EXPECT_EQ(countLines(engine.outputSoFar(), "bestmove"), 0) << engine.outputSoFar();
        ASSERT_TRUE(engine.send(std::string(c.end) + "\n"));
        ASSERT_TRUE(engine.waitForLine("bestmove ", 5)) << engine.outputSoFar();
        ASSERT_TRUE(engine.send("quit\n"));
        // Counted after the process has ended: neither the spent clock nor the search that
        // finished early may have added a second answer.
        EXPECT_EQ(countLines(engine.finish().output, "bestmove"), 1);
    }
    // A hit with most of the share left: the search goes on, then answers
    // within its clock.
    EngineSession engine;
    ASSERT_TRUE(engine.started());
    // The hit arrives right behind the "go", so almost none of the share is used up. The clock
    // must start to run then; if it stayed held back, the wait below would fail.
    ASSERT_TRUE(
        engine.send("uci\nposition startpos moves e2e4\ngo ponder wtime 3000 btime 3000\nponderhit\n"));
    ASSERT_TRUE(engine.waitForLine("bestmove ", 10)) << engine.outputSoFar();
    ASSERT_TRUE(engine.send("quit\n"));
    EXPECT_EQ(engine.finish().exitCode, 0);
}

TEST(UciSession, BestmoveNamesTheExpectedReply) {
    EngineResult result = runEngine("uci\nposition startpos\ngo depth 5\n");
    const std::string line = lastLineStartingWith(result.output, "bestmove ");
    // The line reads like "bestmove e2e4 ponder e7e5": the move takes characters 9 to 12, " ponder
    // " the eight from 13, and the reply starts at 21. The cuts below rest on this check.
    ASSERT_EQ(line.substr(13, 8), " ponder ") << result.output;
    morvane::Board board;
    // The null text stands for the initial position, the one the engine has just searched.
    ASSERT_TRUE(board.setFromFen(nullptr));
    // Both moves are played on the same board in this order, since the reply is Black's and can be
    // legal only after White's move has been made.
    for (std::string text : {line.substr(9, 4), line.substr(21)}) {
        morvane::Move move;
        ASSERT_TRUE(morvane::parseCoordinateMove(text.data(), board, move)) << line;
        ASSERT_TRUE(board.makeMove(move)) << line;
    }
    // The reply is the second move of the last line shown.
    EXPECT_NE(
        lastLineStartingWith(result.output, "info ").find(" pv " + line.substr(9, 4) + " " + line.substr(21)),
        std::string::npos)
        << result.output;
}

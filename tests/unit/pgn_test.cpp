/*
 * Checks the PGN text that writePgn produces, against exact expected strings and by having
 * pgn-extract read it where that program is installed. Games are built by loading a position into
 * a Board and playing moves on it; pgnOf then writes them to a string. The outside check compares
 * SAN words only, so the line layout is pinned by the literal strings. Without the tool that check
 * returns quietly and the random-game test skips itself.
 */
#include "record/pgn.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "record/san.h"
#include "unit/record_fixture.h"

using namespace morvane;
using morvane::testing::listedMove;
using morvane::testing::load;
using morvane::testing::playGame;

namespace {

namespace fs = std::filesystem;

// The return value is checked along with the text: false means that the replay stopped early, and
// what was written up to there is still returned.
std::string pgnOf(const Board& board, bool expectReplayed = true) {
    std::ostringstream out;
    EXPECT_EQ(writePgn(board, out), expectReplayed);
    return out.str();
}

// Passes the position through load and toFen, so the expected FEN tag follows the board's own
// spelling and not that of the literal.
std::string fenOf(const char* fen) {
    Board game;
    load(game, fen);
    char text[128];
    EXPECT_TRUE(game.toFen(text));
    return text;
}

#ifndef _WIN32
std::string pgnExtract() {
    // The first executable found wins and PATH is not consulted. An empty result means not
    // installed, which both callers test for.
    for (const char* path : {"/usr/bin/pgn-extract", "/usr/games/pgn-extract", "/usr/local/bin/pgn-extract"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The SAN words of our move text: no tags, numbers, dots or result.
std::vector<std::string> sanWords(const std::string& pgn) {
    std::vector<std::string> words;
    std::istringstream lines(pgn);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[", 0) == 0) continue;
        std::istringstream in(line);
        for (std::string word; in >> word;) {
            // Extraction never yields an empty word, so back() is valid. From "12.  ... Nf6" the
            // number and the dots go and Nf6 stays.
            if (word == "..." || word.back() == '.' || word == "*" || word == "1-0" || word == "0-1" ||
                word == "1/2-1/2")
                continue;
            words.push_back(word);
        }
    }
    return words;
}

// Reads the text with pgn-extract: it must report nothing, and the moves it
// replays and writes back in its own SAN must be ours word for word.
void expectAcceptedByPgnExtract(const std::string& pgn) {
    const std::string tool = pgnExtract();
    if (tool.empty()) return;
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char dirTemplate[] = "/tmp/morvane-pgn-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const fs::path dir = dirTemplate;
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the tool starts.
    std::ofstream(dir / "game.pgn") << pgn;
    const std::string command = tool + " -s -l" + (dir / "log").string() +
                                " --notags --nomovenumbers --noresults -w100000 --output " +
                                (dir / "moves").string() + " " + (dir / "game.pgn").string() +
                                " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // EXPECT rather than ASSERT, so that a mismatch still reaches the removal of the directory.
    EXPECT_EQ(readFile(dir / "log"), "") << pgn;
    EXPECT_EQ(sanWords(readFile(dir / "moves")), sanWords(pgn)) << pgn;
    fs::remove_all(dir);
}
#else
// The checker is a Linux program.
std::string pgnExtract() { return ""; }
void expectAcceptedByPgnExtract(const std::string&) {}
#endif

TEST(WritePgn, LaysOutTagsMovesAndResult) {
    struct Case {
        const char* fen;  // nullptr: the initial position
        std::initializer_list<const char*> moves;
        std::string expected;
    };
    const std::string blackToMove = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 12";
    const std::string stalemate = "7k/8/8/6Q1/8/8/8/K7 w - - 0 1";
    // The result follows White's last move on the same line, but stands on its own line after
    // Black's. In the knight game the initial position stands after 0, 4 and 8 half-moves, which
    // makes the draw; Qg6 stalemates the king on h8. With Black to move at move 12 the text opens
    // with dots and goes on at 13.
    const Case cases[] = {
        {nullptr, {}, "[Result \"*\"]\n*\n"},
        {nullptr, {"e2e4", "e7e5", "g1f3"}, "[Result \"*\"]\n1. e4 e5\n2. Nf3 *\n"},
        {nullptr,
         {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"},
         "[Result \"1-0\"]\n1. e4 e5\n2. Bc4 Nc6\n3. Qh5 Nf6\n4. Qxf7# 1-0\n"},
        {nullptr, {"f2f3", "e7e5", "g2g4", "d8h4"}, "[Result \"0-1\"]\n1. f3 e5\n2. g4 Qh4#\n0-1\n"},
        {nullptr,
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
         "[Result \"1/2-1/2\"]\n1. Nf3 Nf6\n2. Ng1 Ng8\n3. Nf3 Nf6\n4. Ng1 Ng8\n1/2-1/2\n"},
        {stalemate.c_str(),
         {"g5g6"},
         "[SetUp \"1\"] \n[FEN \"" + fenOf(stalemate.c_str()) +
             "\"]\n[Result \"1/2-1/2\"]\n1. Qg6 1/2-1/2\n"},
        {blackToMove.c_str(),
         {"g8f6", "e4e5", "f6d5"},
         "[SetUp \"1\"] \n[FEN \"" + fenOf(blackToMove.c_str()) +
             "\"]\n[Result \"*\"]\n12.  ... Nf6\n13. e5 Nd5\n*\n"},
    };
    for (const Case& c : cases) {
        Board game;
        load(game, c.fen);
        playGame(game, c.moves);
        const std::string pgn = pgnOf(game);
        EXPECT_EQ(pgn, c.expected);
        expectAcceptedByPgnExtract(pgn);
    }
}

TEST(WritePgn, StartsFromTheSetUpPositionAndLeavesTheGameAlone) {
    // Played from a set-up position: the tags hold where it began, not where it is.
    const char* start = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 40";
    Board game;
    load(game, start);
    playGame(game, {"e2e4", "e8d7", "e4e5"});
    char before[128], after[128];
    ASSERT_TRUE(game.toFen(before));
    const std::string pgn = pgnOf(game);
    EXPECT_EQ(pgn, "[SetUp \"1\"] \n[FEN \"" + fenOf(start) + "\"]\n[Result \"*\"]\n40. e4 Kd7\n41. e5 *\n");
    ASSERT_TRUE(game.toFen(after));
    EXPECT_STREQ(after, before);
    // A FEN carries no move list, so the three half-moves are checked separately.
    EXPECT_EQ(game.historyCount, 3);
}

TEST(WritePgn, StopsBeforeAMoveThatDoesNotReplay) {
    // Played on past a threefold repetition with the draw rules off, the game
    // no longer replays once they are on again: the ninth move is refused.
    Board game;
    load(game, nullptr);
    game.ruleDrawsDisabled = true;
    playGame(game, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "e2e4"});
    game.ruleDrawsDisabled = false;
    // Eight half-moves are written; e2e4 and the closing result word are not.
    EXPECT_EQ(pgnOf(game, false), "[Result \"*\"]\n1. Nf3 Nf6\n2. Ng1 Ng8\n3. Nf3 Nf6\n4. Ng1 Ng8\n");
    EXPECT_EQ(game.historyCount, 9);
}

// Random legal games, from the initial position and from busier ones: every
// file is read by pgn-extract, whose own SAN of the replayed moves must match
// ours (checks, mates, promotions and disambiguation included).
TEST(WritePgn, RandomGamesReadBackByPgnExtract) {
    if (pgnExtract().empty()) GTEST_SKIP() << "pgn-extract is not installed";
    // Chosen for castling on both sides, pawns one step from promotion, and rooks and knights that
    // can share a target square.
    const char* starts[] = {
        nullptr,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2P1P3/1k6/8/8/6K1/3p1p2/8 b - - 0 30",
        "1n2k1n1/8/8/2R3R1/8/2R3R1/8/1N2K1N1 w - - 0 1",
    };
    // A fixed seed repeats the same games on each run. It carries on across rounds, so games from
    // one start differ.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (const char* start : starts) {
        for (int round = 0; round < 4; ++round) {
            Board game;
            load(game, start);
            for (int ply = 0; ply < 160 && !isGameOver(game.state); ++ply) {
                Move legal[256];
                int count = 0;
                {
                    // The inner block ends the generator's life before the chosen move changes its
                    // board.
                    MovesGenerator generator(game);
                    for (;;) {
                        const Move move = generator.nextMove();
                        if (move.to < 0) break;
                        // Listed moves may still be refused by makeMove. Unmake follows in both
                        // cases, as a refused move has to be taken back too.
                        if (game.makeMove(move)) legal[count++] = move;
                        game.unmakeMove();
                    }
                }
                // A game that is not over must have a legal move; zero would also break the modulo
                // below.
                ASSERT_GT(count, 0);
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                // The low bits of such a generator repeat after short periods, so the upper 31 are
                // used.
                ASSERT_TRUE(game.makeMove(legal[(seed >> 33) % uint64_t(count)]));
                // The loop condition reads game.state, so the end-of-game test must follow each
                // move.
                game.updateGameEnd();
            }
            expectAcceptedByPgnExtract(pgnOf(game));
        }
    }
}

}  // namespace

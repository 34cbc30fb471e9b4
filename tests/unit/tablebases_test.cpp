// Endgame tables: what loading a path reports, the root moves that keep the
// tables' result (the expected sets are the Debian fathom tool's answers),
// and the search's probe, which scores table wins below every real mate.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "search_fixture.h"
#include "tablebase_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

const char* const RookTakesBishop = "1b6/8/8/4k3/8/8/1R6/2K5 w - - 0 1";

std::set<std::string> textOf(const RootMoveSet& moves) {
    std::set<std::string> text;
    for (int i = 0; i < moves.count; ++i) text.insert(coordinates(moves.moves[i]));
    return text;
}

// A folder of its own under the system's temporary one, removed afterwards.
struct ScratchFolder {
    std::filesystem::path path;
    explicit ScratchFolder(const char* name) : path(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    void write(const char* name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
};

TEST(Tablebases, LoadingSaysWhatItFound) {
    if (!tablebasesBuilt()) GTEST_SKIP() << "built without tablebases";
    Tablebases tables;
    TablebaseReport report = tables.load(testTables());
    EXPECT_EQ(report.wdlTables, 6);
    EXPECT_EQ(report.dtzTables, 6);
    EXPECT_EQ(report.largest, 4);
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_EQ(report.summary(), "Syzygy tablebases: 12 tables (6 WDL, 6 DTZ), up to 4 pieces");
    EXPECT_EQ(tables.probe().pieces, 4);

    // A folder missing beside one that holds tables: said, and the others load.
    report = tables.load("/no/such/folder:" + testTables());
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0], "no folder /no/such/folder");
    EXPECT_EQ(tables.largest(), 4);

    // Files with table names that are no tables: each said, none counted.
    ScratchFolder broken("morvane-broken-tables");
    broken.write("KQvK.rtbw", std::string(80, 'x'));
    broken.write("KRvK.rtbz", "short");
    broken.write("notes.txt", "not a table name: ignored");
    report = tables.load(broken.path.string());
    EXPECT_EQ(report.wdlTables + report.dtzTables, 0);
    EXPECT_EQ(report.problems.size(), 2u);
    EXPECT_EQ(report.summary(), "Syzygy tablebases: none found");

    ScratchFolder empty("morvane-no-tables");
    report = tables.load(empty.path.string());
    EXPECT_TRUE(report.problems.empty());
    EXPECT_EQ(tables.largest(), 0);
    EXPECT_EQ(tables.probe().pieces, 0);

    // An empty path unloads: nothing is probed any more.
    tables.load(testTables());
    tables.load("");
    EXPECT_EQ(tables.largest(), 0);
    EXPECT_EQ(tables.probe().pieces, 0);

    // Empty folders in the list, at either end or doubled, are skipped; a
    // list of nothing else loads nothing.
    for (const std::string& path : {testTables() + ":", ":" + testTables(), "::" + testTables() + "::"}) {
        report = tables.load(path);
        EXPECT_TRUE(report.problems.empty()) << path;
        EXPECT_EQ(tables.largest(), 4) << path;
    }
    report = tables.load(":");
    EXPECT_EQ(report.summary(), "Syzygy tablebases: none found");
    EXPECT_EQ(tables.largest(), 0);
}

TEST(Tablebases, ProbeLimitBoundsThePiecesProbed) {
    Tablebases tables;
    LOAD_TABLES_OR_SKIP(tables, testTables());
    tables.settings.probeLimit = 3;
    EXPECT_EQ(tables.probe().pieces, 3);
    tables.settings.probeLimit = 2;  // two kings: nothing to probe
    EXPECT_EQ(tables.probe().pieces, 0);
    tables.settings.probeLimit = 7;
    EXPECT_EQ(tables.probe().pieces, 4);
}

struct RankCase {
    const char* fen;
    bool rule50;
    TableResult best;
    std::set<std::string> leftOut;
};

TEST(Tablebases, RootKeepsTheMovesOfTheBestResult) {
    Tablebases tables;
    LOAD_TABLES_OR_SKIP(tables, testTables());
    const RankCase cases[] = {
        // Won: the queen moves that give the king a stalemate or the queen away go.
        {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", true, TableResult::Win, {"b1c2", "b1b3", "b1d3", "b1b4"}},
        // Ten moves from the fifty-move limit every win is cursed: a draw like the draws.
        {"8/8/8/8/8/2k5/8/KQ6 w - - 90 1", true, TableResult::CursedWin, {}},
        // ...unless the rule does not count.
        {"8/8/8/8/8/2k5/8/KQ6 w - - 90 1", false, TableResult::CursedWin, {"b1c2", "b1b3", "b1d3", "b1b4"}},
        // Lost whatever is played: every move stays.
        {"8/8/8/8/8/2k5/8/KQ6 b - - 0 1", true, TableResult::Loss, {}},
        // The under-promotions that draw go.
        {"8/P7/8/8/8/8/6k1/4K3 w - - 0 1", true, TableResult::Win, {"a7a8n", "a7a8b"}},
        // Drawn: the bishop moves that lose it go.
        {"8/8/8/4k3/8/8/2b5/4K2R b - - 0 1", true, TableResult::Draw, {"c2d1", "c2h7"}},
        {"8/8/8/4k3/8/8/2b5/4K2R w - - 0 1", true, TableResult::Draw, {}},
    };
    for (const RankCase& c : cases) {
        Board board;
        load(board, c.fen);
        RootMoveSet excluded, leftOut;
        EXPECT_EQ(rankRootMoves(board, c.rule50, excluded, leftOut), c.best) << c.fen;
        EXPECT_EQ(textOf(leftOut), c.leftOut) << c.fen << (c.rule50 ? "" : " without the fifty-move rule");
    }
}

TEST(Tablebases, RootRankingLeavesWhatItCannotJudge) {
    Tablebases tables;
    LOAD_TABLES_OR_SKIP(tables, testTables());
    for (const char* fen : {"4k3/8/8/8/8/8/8/4K2R w K - 0 1",   // castling rights
                            "4k3/8/8/8/8/8/P7/R3K3 w - - 0 1",  // a table not loaded
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}) {
        Board board;
        load(board, fen);
        RootMoveSet excluded, leftOut;
        EXPECT_EQ(rankRootMoves(board, true, excluded, leftOut), TableResult::Failed) << fen;
        EXPECT_EQ(leftOut.count, 0) << fen;
    }
}

TEST(Tablebases, RootRanksOnlyTheMovesTheGuiLeft) {
    Tablebases tables;
    LOAD_TABLES_OR_SKIP(tables, testTables());
    Board board;
    load(board, "8/P7/8/8/8/8/6k1/4K3 w - - 0 1");
    RootMoveSet excluded, leftOut;
    for (const char* move : {"a7a8q", "a7a8r", "e1d1", "e1d2", "e1e2"}) excluded.add(findMove(board, move));
    // Of the under-promotions the GUI left, both draw: both stay.
    EXPECT_EQ(rankRootMoves(board, true, excluded, leftOut), TableResult::Draw);
    EXPECT_EQ(leftOut.count, 0);
}

// The root's moves that stay, in coordinates.
std::set<std::string> keptMoves(Board& board, const RootMoveSet& leftOut) {
    std::set<std::string> kept;
    MovesGenerator generator(board);
    for (;;) {
        Move& move = generator.nextMove();
        if (move.to < 0) break;
        const bool legal = board.makeMove(move);
        board.unmakeMove();
        if (legal && !leftOut.holds(move)) kept.insert(coordinates(move));
    }
    return kept;
}

TEST(Tablebases, AWinOnTheFiftyMoveEdgeGivesWayToCertainOnes) {
    Tablebases tables;
    LOAD_TABLES_OR_SKIP(tables, testTables());
    // 85 half-moves gone: the queen moves 15 plies from mate would mate on
    // the hundredth (fathom lists them as wins), those 11 and 13 away before.
    Board board;
    load(board, "8/8/8/8/8/2k5/8/KQ6 w - - 85 1");
    RootMoveSet excluded, leftOut;
    EXPECT_EQ(rankRootMoves(board, true, excluded, leftOut), TableResult::Win);
    EXPECT_EQ(keptMoves(board, leftOut), (std::set<std::string>{"b1d1", "b1b2", "b1e4", "b1f5"}));
}

TEST(Tablebases, AfterARepetitionOnlyTheQuickestWinsStay) {
    Tablebases tables;
    LOAD_TABLES_OR_SKIP(tables, testTables());
    Board board;
    load(board, "8/8/8/8/8/2k5/8/KQ6 w - - 0 1");
    for (const char* text : {"b1b8", "c3d3", "b8b1", "d3c3"}) {
        ASSERT_TRUE(board.makeMove(findMove(board, text))) << text;
    }
    ASSERT_GE(board.repetitionPeak, 2);
    RootMoveSet excluded, leftOut;
    EXPECT_EQ(rankRootMoves(board, true, excluded, leftOut), TableResult::Win);
    // Qe4 is the one move that zeroes soonest (fathom: DTZ 11).
    MovesGenerator generator(board);
    int kept = 0;
    for (;;) {
        Move& move = generator.nextMove();
        if (move.to < 0) break;
        const bool legal = board.makeMove(move);
        board.unmakeMove();
        if (legal && !leftOut.holds(move)) {
            EXPECT_EQ(coordinates(move), "b1e4");
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1);
}

TEST(Tablebases, SearchScoresTableWinsBelowRealMates) {
    auto player = playerAt("7k/5K2/8/8/8/8/1b6/Q7 w - - 0 1");
    LOAD_TABLES_OR_SKIP(player->endgameTables(), testTables());
    // Three pieces only: the root of four is searched, its captures probed.
    player->endgameTables().settings.probeLimit = 3;
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, toDepth(3)));
    EXPECT_EQ(coordinates(result.bestMove), "a1h1");
    EXPECT_EQ(result.score, MateScore - 1);

    // Without a mate in sight, taking the bishop is a table win one ply away.
    ASSERT_TRUE(player->setPosition(RookTakesBishop));
    ASSERT_TRUE(player->think(result, nullptr, toDepth(3)));
    EXPECT_EQ(coordinates(result.bestMove), "b2b8");
    EXPECT_EQ(result.score, TableWinScore - 1);
    EXPECT_GT(player->tableHits.load(), 0);
}

TEST(Tablebases, WithoutTablesNothingIsProbed) {
    auto player = playerAt(RookTakesBishop);
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, toDepth(3)));
    EXPECT_LT(result.score, TableWinScore - MaxPly);
    EXPECT_EQ(player->tableHits.load(), 0);
}

}  // namespace

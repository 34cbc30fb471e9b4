// The line shown for an iteration, completed from the main table.
#include "search/line_completion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "search_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// Every byte of the table, to show a walk wrote nothing.
std::vector<char> tableBytes(const MainHash& table) {
    std::vector<char> bytes;
    bytes.reserve(size_t(table.size()) * sizeof(HashItem));
    for (int64_t i = 0; i < table.size(); ++i) {
        const HashItem item = table.load(uint64_t(i));
        const char* start = reinterpret_cast<const char*>(&item);
        bytes.insert(bytes.end(), start, start + sizeof item);
    }
    return bytes;
}

void storeBest(MainHash& table, Board& board, const char* text) {
    const Move move = findMove(board, text);
    storeMain(table, board.hashKey, 0, 4, 0, Exact, packMove(move));
}

}  // namespace

TEST(LineCompletion, ACutLineGrowsWithLegalTableMovesAndTheTableIsOnlyRead) {
    auto player = playerAt("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    SearchResult result;
    ASSERT_TRUE(player->think(result, nullptr, toDepth(7)));
    Board board = player->board;
    const uint64_t key = board.hashKey;
    const std::vector<char> before = tableBytes(player->mainHash);

    Move line[MaxPly];
    line[0] = result.pv[0];
    const int length = completeLine(board, player->mainHash, line, 1, 7);
    EXPECT_GT(length, 1);
    EXPECT_LE(length, 7);
    EXPECT_TRUE(line[0].sameAs(result.pv[0]));
    EXPECT_EQ(board.hashKey, key);
    EXPECT_EQ(board.historyCount, player->board.historyCount);
    EXPECT_TRUE(tableBytes(player->mainHash) == before);
    // Each move is legal where it stands.
    for (int i = 0; i < length; ++i) {
        Move move = line[i];
        move.flags &= uint16_t(~MoveFlagLegal);
        ASSERT_TRUE(board.isPseudoLegal(move)) << i;
        ASSERT_TRUE(board.makeMove(move)) << i;
    }
}

TEST(LineCompletion, StopsAtARepetitionAnIllegalMoveOrTheLimit) {
    Player player;
    ASSERT_TRUE(player.setPosition(nullptr));
    MainHash& table = player.mainHash;
    // Knights out and back: the fourth move would bring the start again.
    Board board = player.board;
    for (const char* text : {"g1f3", "g8f6", "f3g1", "f6g8"}) {
        storeBest(table, board, text);
        play(board, text);
    }
    Board root = player.board;
    Move line[MaxPly];
    EXPECT_EQ(completeLine(root, table, line, 0, 10), 3);
    EXPECT_EQ(coordinates(line[2]), "f3g1");
    EXPECT_EQ(completeLine(root, table, line, 0, 2), 2);

    // A stored move that is not legal where it stands ends the line.
    Board afterOne = player.board;
    play(afterOne, "g1f3");
    storeMain(table, afterOne.hashKey, 0, 4, 0, Exact, PackedMove(squareOf("e7") | (squareOf("e4") << 6)));
    EXPECT_EQ(completeLine(root, table, line, 0, 10), 1);
    EXPECT_EQ(root.historyCount, 0);

    // So does a move of the line given: the knight is on g1 again when the
    // line plays f3g1 a second time.
    Board start = player.board;
    const char* const given[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 4; ++i) {
        line[i] = findMove(start, given[i]);
        play(start, given[i]);
    }
    line[4] = line[2];
    EXPECT_EQ(completeLine(root, table, line, 5, 10), 4);
    EXPECT_EQ(root.historyCount, 0);
}

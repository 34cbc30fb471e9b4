// The move tests the node search consults: extensions, reducibility, threat
// links, the quiescence victim bound and the check filter.
#include "movegen/escape_generator.h"
#include "search/search_rules.h"
#include "search_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// A Player at fen after the given moves, with the root balance the search
// would have taken there.
std::unique_ptr<Player> after(const char* fen, std::initializer_list<const char*> moves) {
    auto player = playerAt(fen, 4);
    const Board& board = player->board;
    player->rootMaterialBalance = int16_t(board.sides[White].material - board.sides[Black].material);
    for (const char* move : moves) play(player->board, move);
    return player;
}

}  // namespace

TEST(Extensions, ChecksExtendEverywherePawnPushesOnlyInWideWindows) {
    auto check = after("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"a1a8"});
    EXPECT_EQ(check->extensionFor(3, 1, 0, 1), 1);
    EXPECT_EQ(check->extensionFor(0, 1, 0, 1), 0);
    EXPECT_EQ(check->extensionFor(3, 1, MateThreshold, MateThreshold + 1), 0);

    auto push = after("4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", {"b6b7"});
    EXPECT_EQ(push->extensionFor(3, 1, 0, 1), 0);
    EXPECT_EQ(push->extensionFor(3, 1, -100, 100), 1);

    // The pawn is lost on its square: no extension.
    auto lost = after("1r2k3/8/1P6/8/8/8/8/4K3 w - - 0 1", {"b6b7"});
    EXPECT_EQ(lost->extensionFor(3, 1, -100, 100), 0);
}

TEST(Extensions, RecaptureSequenceRunningPastTheHorizon) {
    // Black waits, then White takes the knight that a pawn defends; the
    // rook behind joins: two captures expected.
    const char* fen = "6k1/7p/3p4/4n3/8/2B5/8/4R1K1 b - - 0 1";
    auto bishop = after(fen, {"h7h6", "c3e5"});
    const int base = bishop->rootMaterialBalance;
    EXPECT_TRUE(bishop->recaptureExtends(1, 3, base));
    EXPECT_EQ(coordinates(bishop->plies[1].exchangeMove), "c3e5");
    EXPECT_EQ(coordinates(bishop->plies[1].expectedRecapture), "d6e5");
    EXPECT_FALSE(bishop->recaptureExtends(1, 4, base));
    EXPECT_EQ(bishop->extensionFor(3, 1, 0, 100), 1);
    EXPECT_EQ(bishop->extensionFor(3, 1, PieceValue[Knight], 400), 0);

    // The pawn retakes, losing against the root balance: it still extends as
    // the recapture foreseen one ply up, and only as that.
    play(bishop->board, "d6e5");
    EXPECT_TRUE(bishop->recaptureExtends(2, 2, -base));
    EXPECT_FALSE(bishop->recaptureExtends(2, 3, -base));
    const PlyContext foreseen = bishop->plies[1];
    bishop->plies[1].exchangeMove = NullMove;
    EXPECT_FALSE(bishop->recaptureExtends(2, 2, -base));
    bishop->plies[1] = foreseen;
    bishop->plies[1].expectedRecapture = NullMove;
    EXPECT_FALSE(bishop->recaptureExtends(2, 2, -base));

    // Rook takes knight opening an exchange fails the type test.
    auto rook = after(fen, {"h7h6", "e1e5"});
    EXPECT_FALSE(rook->recaptureExtends(1, 3, rook->rootMaterialBalance));
}

TEST(Extensions, QuietReducible) {
    struct Case {
        const char* fen;
        const char* move;
        bool reducible;
    } cases[] = {
        {"4k3/8/8/8/8/P7/8/4K3 w - - 0 1", "a3a4", false},    // passed
        {"4k3/p7/8/8/8/P7/8/4K3 w - - 0 1", "a3a4", true},    // blocked file
        {"4k3/8/8/1n6/8/P7/8/4K3 w - - 0 1", "a3a4", false},  // attacks a knight
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2", true},
        {"r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", false},  // capture
    };
    for (const Case& c : cases) {
        auto player = playerAt(c.fen, 2);
        const Move move = findMove(player->board, c.move);
        ASSERT_TRUE(player->board.makeMove(move));
        EXPECT_EQ(player->quietReducible(move), c.reducible) << c.fen << " " << c.move;
    }
}

TEST(Extensions, ThreatLinkedToTheKnightThatJustMoved) {
    auto quiet = after("4k3/8/2n5/8/8/3B4/8/6K1 b - - 0 1", {"c6e5"});
    EXPECT_TRUE(quiet->threatLinked(findMove(quiet->board, "d3e2")));
    EXPECT_FALSE(quiet->threatLinked(findMove(quiet->board, "g1h1")));

    auto capture = after("4k3/8/2n5/4P3/8/3B4/8/6K1 b - - 0 1", {"c6e5"});
    EXPECT_FALSE(capture->threatLinked(findMove(capture->board, "d3e2")));
}

TEST(Quiescence, VictimThresholdByMargin) {
    struct Case {
        int margin, type;
    } cases[] = {{976, King},   {975, Queen},  {506, Queen},  {505, Rook}, {336, Rook}, {335, Bishop},
                 {326, Bishop}, {325, Knight}, {101, Knight}, {100, Pawn}, {-50, Pawn}};
    for (const Case& c : cases) EXPECT_EQ(Player::victimThreshold(c.margin), c.type) << c.margin;
}

TEST(Quiescence, ChecksWorthSearching) {
    auto player = playerAt("4k3/8/5n2/8/8/8/8/3QK3 w - - 0 1", 2);
    EXPECT_TRUE(player->checkWorthSearching(findMove(player->board, "d1a4")));
    Move lost = findMove(player->board, "d1h5");
    EXPECT_FALSE(player->checkWorthSearching(lost));
    lost.flags |= MoveFlagDiscovered;
    EXPECT_TRUE(player->checkWorthSearching(lost));
}

TEST(Extensions, EscapesExtendASingleReplyOrADoubleCheckNotAnsweredByACapture) {
    struct Case {
        const char* what;
        const char* fen;
        const char* checkingMove;  // none: the position is set up in check
        const char* firstReply;    // none: the generator's own order
        int extension;
    } cases[] = {
        {"single reply", "k7/8/8/8/8/8/2q5/K7 b - - 0 1", "c2b2", nullptr, 1},
        {"single reply without history", "k7/8/8/8/8/8/1q6/K7 w - - 0 1", nullptr, nullptr, 0},
        {"single check, several replies", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", nullptr, 0},
        {"double check, king steps aside", "4k3/8/4B3/8/8/8/8/4R1K1 w - - 0 1", "e6f7", "e8d7", 1},
        {"double check, king takes a checker", "4k3/8/4B3/8/8/8/8/4R1K1 w - - 0 1", "e6f7", "e8f7", 0},
    };
    for (const Case& c : cases) {
        Board board;
        load(board, c.fen);
        if (c.checkingMove) play(board, c.checkingMove);
        ASSERT_EQ(board.state, Check) << c.what;
        const Move first = c.firstReply ? findMove(board, c.firstReply) : NullMove;
        EscapeGenerator generator(first, board, 1, 1);
        EXPECT_EQ(escapeExtension(board, generator), c.extension) << c.what;
    }
}

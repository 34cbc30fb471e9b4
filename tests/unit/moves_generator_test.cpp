#include <algorithm>
#include <memory>

#include "board_fixture.h"
#include "movegen/move_history.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// The counts these listings are ordered by, as a search thread's would be.
MoveHistory& testHistory() {
    static auto history = std::make_unique<MoveHistory>();
    return *history;
}

std::string text(const Move& m) {
    std::string s = {char('a' + fileOf(m.from)), char('1' + rankOf(m.from)), char('a' + fileOf(m.to)),
                     char('1' + rankOf(m.to))};
    if (m.promotion) s += char(pieceLetter(m.promotion) - 'A' + 'a');
    return s;
}

std::vector<std::string> listed(const MovesGenerator& g) {
    std::vector<std::string> moves;
    for (int i = 0; i < g.count; ++i) moves.push_back(text(g.moves[i]));
    return moves;
}

std::vector<std::string> handedOut(MovesGenerator& g, int n) {
    std::vector<std::string> moves;
    for (int i = 0; i < n; ++i) moves.push_back(text(g.nextMove()));
    return moves;
}

struct MoveHistoryCleared : ::testing::Test {
    void SetUp() override { testHistory().clear(); }
    void TearDown() override { testHistory().clear(); }
};

using Generator = MoveHistoryCleared;

}  // namespace

TEST_F(Generator, InitialPositionListAndOrder) {
    Board board;
    load(board, InitialFen);
    MovesGenerator g(board, testHistory());
    EXPECT_EQ(listed(g),
              (std::vector<std::string>{"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4",
                                        "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4",
                                        "b1a3", "b1c3", "g1f3", "g1h3", "e1g1", "e1c1"}));
    for (int i = 0; i < g.count; ++i) EXPECT_EQ(g.moves[i].score, 100000);
    EXPECT_LT(g.moves[g.count].to, 0);
    // Equal scores: the later move first.
    EXPECT_EQ(handedOut(g, 3), (std::vector<std::string>{"e1c1", "e1g1", "g1h3"}));
    EXPECT_NE(g.moves[g.count - 1].flags & MoveFlagPicked, 0);
    handedOut(g, 19);
    EXPECT_LT(g.nextMove().to, 0);  // the terminator, again and again
    EXPECT_LT(g.nextMove().to, 0);
}

TEST_F(Generator, ChecksLimitTheList) {
    // Double check: king moves only, captures included, no castling.
    Board twice;
    load(twice, "4k3/8/8/8/1b6/8/5q2/R3K2R w KQ - 0 1");
    ASSERT_EQ(twice.checkCount, 2);
    MovesGenerator g(twice, testHistory());
    for (int i = 0; i < g.count; ++i) EXPECT_EQ(g.moves[i].from, squareOf("e1")) << text(g.moves[i]);
    const auto moves = listed(g);
    EXPECT_NE(std::find(moves.begin(), moves.end(), "e1f2"), moves.end());
    EXPECT_EQ(std::find(moves.begin(), moves.end(), "e1g1"), moves.end());

    // Single check: the whole list without castling candidates.
    Board once;
    load(once, "4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1");
    MovesGenerator h(once, testHistory());
    const auto all = listed(h);
    EXPECT_NE(std::find(all.begin(), all.end(), "a1a8"), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), "e1g1"), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), "e1c1"), all.end());

    // An unmoved king lists both candidates even without its rooks.
    Board bare;
    load(bare, "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    bare.pieces[White][codeIndex(bare.squares[squareOf("a1")])].flags &= uint8_t(~UnmovedFlag);
    MovesGenerator c(bare, testHistory());
    const auto castling = listed(c);
    EXPECT_NE(std::find(castling.begin(), castling.end(), "e1c1"), castling.end());
    EXPECT_NE(std::find(castling.begin(), castling.end(), "e1g1"), castling.end());
}

TEST_F(Generator, PawnMoves) {
    // Capture-promotions first, then push-promotions queen first.
    Board promote;
    load(promote, "3n3k/4P3/8/8/8/8/8/K7 w - - 0 1");
    MovesGenerator g(promote, testHistory());
    std::vector<std::string> pawn;
    for (int i = 0; i < 8; ++i) pawn.push_back(text(g.nextMove()));
    std::sort(pawn.begin(), pawn.begin() + 4);
    EXPECT_EQ(pawn, (std::vector<std::string>{"e7d8b", "e7d8n", "e7d8q", "e7d8r", "e7e8q", "e7e8r", "e7e8b",
                                              "e7e8n"}));

    // A blocked pawn on its initial rank has no push at all.
    Board blocked;
    load(blocked, "4k3/8/8/8/8/4n3/4P3/K7 w - - 0 1");
    MovesGenerator b(blocked, testHistory());
    for (int i = 0; i < b.count; ++i) EXPECT_NE(b.moves[i].from, squareOf("e2")) << text(b.moves[i]);

    // En passant to the passed-over square, taking the pawn beside.
    Board ep;
    load(ep, "4k3/8/8/3pP3/8/8/8/K7 w - d6 0 1");
    MovesGenerator e(ep, testHistory());
    const Move& capture = e.nextMove();
    EXPECT_EQ(text(capture), "e5d6");
    EXPECT_EQ(capture.captured, ep.enPassantIndex);
    EXPECT_EQ(capture.score, 10000000);
}

TEST_F(Generator, Scores) {
    // A quiet hash move comes after captures and promotions, before other quiet moves.
    Board board;
    load(board, "4k3/1P6/8/3p4/4P3/8/8/K7 w - - 0 1");
    Move hash = findMove(board, "a1a2");
    MovesGenerator g(board, testHistory(), 3, 2, hash);
    const auto order = handedOut(g, 6);
    EXPECT_EQ(order[0], "e4d5");
    EXPECT_EQ(order[1], "b7b8q");
    EXPECT_EQ(order[5], "a1a2");
    EXPECT_EQ(g.moves[g.count].score, 0);
    EXPECT_EQ(findMove(board, "a1a2").score, 100000);
    // A null candidate leaves the hash move empty.
    MovesGenerator none(board, testHistory(), 3, 2, Move{});
    EXPECT_LT(none.hashMove.to, 0);

    // Capture scores: victim minus mover, and half the victim when it takes back.
    Board rec;
    load(rec, "4k3/8/8/3p4/2N1P3/8/8/K7 w - - 0 1");
    EXPECT_EQ(findMove(rec, "e4d5").score, 10000000);
    EXPECT_EQ(findMove(rec, "c4d6").score, 100000);
    // the rook takes back on e5, where White's last move landed
    Board retake;
    load(retake, "4k3/8/2n5/8/4P3/8/8/K3R3 w - - 0 1");
    play(retake, "e4e5");
    play(retake, "c6e5");
    EXPECT_EQ(findMove(retake, "e1e5").score, 10000000 + 325 - 505 + 325 / 2);

    // Quiet moves ordered by the history counters.
    testHistory().at(squareOf("a1"), squareOf("b1")).alphaRaises = 7;
    Board quiet;
    load(quiet, "4k3/8/8/8/8/8/8/K7 w - - 0 1");
    MovesGenerator q(quiet, testHistory());
    const Move& first = q.nextMove();
    EXPECT_EQ(text(first), "a1b1");
    EXPECT_EQ(first.score, 100007);
}

// Hand-out order of the full generator: the selection rule with its exchange
// test.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

#include "movegen/caps_generator.h"
#include "movegen/checks_generator.h"
#include "movegen/exchange.h"
#include "movegen/move_history.h"
#include "unit/movegen_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// The counts these listings are ordered by, as a search thread's would be.
MoveHistory& testHistory() {
    // One table lives until the program ends and the generators here read it, so counts raised in
    // one test reach the next unless they are cleared.
    static auto history = std::make_unique<MoveHistory>();
    return *history;
}

// Drains the generator. Each move is copied with the score and flags it has when handed out; the
// loop ends at the terminator, whose to is negative.
std::vector<Move> handOut(MovesGenerator& generator) {
    std::vector<Move> handed;
    for (Move* move = &generator.nextMove(); move->to >= 0; move = &generator.nextMove())
        handed.push_back(*move);
    return handed;
}

}  // namespace

// With the counts cleared the 22 moves all score the same, so the hand-out order is the list read
// backwards: handed[0] is listed[21], handed[1] is listed[20].
TEST(MoveSelection, EqualScoresGoToTheLaterMove) {
    testHistory().clear();
    Board position;
    loadForPerft(position, InitialFen);
    MovesGenerator generator(position, testHistory());
    // Copied before the first pick, because picking marks moves in the generator's own array and
    // may reorder them.
    std::vector<Move> listed(generator.moves, generator.moves + generator.count);
    std::vector<Move> handed = handOut(generator);
    ASSERT_EQ(handed.size(), listed.size());
    for (size_t i = 0; i < handed.size(); ++i)
        EXPECT_TRUE(handed[i].sameAs(listed[listed.size() - 1 - i])) << i;
    // Castling is listed as a mere candidate, even with pieces between king and rook, and stands
    // last in the list, so it comes out first here.
    EXPECT_EQ(moveText(handed[0]), "e1c1");
    EXPECT_EQ(moveText(handed[1]), "e1g1");
    EXPECT_EQ(moveText(handed[2]), "g1h3");
    EXPECT_EQ(generator.nextMove().to, -1);
}

TEST(MoveSelection, DemotesLosingExchangesBelowQuietMoves) {
    testHistory().clear();
    struct Case {
        const char* fen;
        const char* move;
        // The score after demotion: the exchange value plus 3000 for a capture or 2000 for a
        // promotion. The queen's capture ends at 2125 and both promotions at 1900, below the
        // 100000 a quiet move has without counts.
        int score;
    } cases[] = {
        {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", 3000 - 875},
        {"7r/P7/8/4k3/8/8/8/4K3 w - - 0 1", "a7a8q", 2000 - 100},
        {"7r/P7/8/4k3/8/8/8/4K3 w - - 0 1", "a7a8n", 2000 - 100},
    };
    for (const Case& test : cases) {
        Board position;
        loadForPerft(position, test.fen);
        MovesGenerator generator(position, testHistory());
        std::vector<Move> handed = handOut(generator);
        Move target = moveFromText(position, test.move);
        bool quietAfter = false;
        bool found = false;
        for (const Move& move : handed) {
            if (move.sameAs(target)) {
                found = true;
                EXPECT_EQ(move.score, test.score) << test.fen << " " << test.move;
                EXPECT_TRUE(move.flags & MoveFlagExchangeTested);
            } else if (found && move.captured < 0 && move.promotion == 0) {
                // Only plain quiet moves matter here. Another demoted move may still follow the
                // target, as one a8 promotion follows the other.
                quietAfter = true;
            }
        }
        EXPECT_TRUE(found) << test.move;
        EXPECT_FALSE(quietAfter) << test.fen << " " << test.move;
    }
}

TEST(MoveSelection, HandsOutAnIllegalExchangeAtOnce) {
    // The pinned bishop's capture wraps to the top of the unsigned order.
    Board position;
    loadForPerft(position, "4r1k1/8/8/8/8/3p4/4B3/4K3 w - - 0 1");
    MovesGenerator generator(position, testHistory());
    Move& first = generator.nextMove();
    EXPECT_EQ(moveText(first), "e2d3");
    EXPECT_EQ(first.score, IllegalExchange + 3000);
    // A refused move has still been played on the board, so unmakeMove must follow whatever
    // makeMove returned.
    EXPECT_FALSE(position.makeMove(first));
    position.unmakeMove();
}

// At each node the whole hand-out is checked against a fresh exchange test: no move lost or
// repeated, the flag set on exactly the unsafe moves, and scores that never rise.
TEST(MoveSelection, DemotesExactlyTheUnsafeMovesOverThePerftTrees) {
    walkPerftSuite(LightWalk, [&](Board& board, const std::string& root) {
        // An ASSERT leaves only this lambda, not the walk, so after the first failure the
        // remaining positions are skipped here.
        if (HasFailure()) return;
        MovesGenerator generator(board, testHistory());
        const int count = generator.count;
        std::vector<Move> handed = handOut(generator);
        ASSERT_EQ(int(handed.size()), count) << root;
        std::set<uint32_t> seen;
        // The largest unsigned value, so the first move passes the order check whatever its score.
        uint32_t previous = ~0u;
        for (const Move& move : handed) {
            EXPECT_TRUE(seen.insert(move.identity()).second) << root;
            int value = 0;
            bool tested = move.captured >= 0 || move.promotion > 0;
            // Quiet moves skip the exchange test, which leaves value at 0 and expects no flag on
            // them.
            bool unsafe = tested && !isSafeExchange(board, move, value);
            EXPECT_EQ(bool(move.flags & MoveFlagExchangeTested), unsafe) << root << " " << moveText(move);
            if (unsafe) {
                EXPECT_EQ(move.score, value + (move.captured >= 0 ? 3000 : 2000)) << root;
            }
            // best first, except an illegal exchange, which jumps the queue
            if (unsafe && value == IllegalExchange) continue;
            EXPECT_LE(uint32_t(move.score), previous) << root;
            // An illegal exchange does not get this far, so the move after it is compared with the
            // last ordinary score and not with the wrapped one.
            previous = uint32_t(move.score);
        }
    });
}

TEST(MoveSelection, StagedGeneratorsScoreByTheirOwnBands) {
    testHistory().clear();
    // The knight on h1 reaches f2 and g3, both checking the king on e4.
    Board position;
    loadForPerft(position, "8/1P6/8/8/4k3/8/8/K6N w - - 0 1");
    Board& board = position;
    CapsGenerator caps(board, 1, 0);
    // Just the queen promotion is listed; the full generator would list the other three pieces
    // too.
    ASSERT_EQ(caps.count, 1);
    EXPECT_EQ(moveText(caps.moves[0]), "b7b8q");
    EXPECT_EQ(caps.moves[0].score, PromotionBand);

    // Squares count from a1 = 0 along the ranks: h1 is 7, and g3 is 6 + 8 * 2 = 22.
    testHistory().at(7, 22).alphaRaises = 7;  // h1g3
    ChecksGenerator checks(&caps, board, 0, testHistory(), 1);
    ASSERT_EQ(checks.count, 2);
    EXPECT_EQ(moveText(checks.moves[0]), "h1f2");
    // A quiet check is scored by its bare alpha-raise count, without the 100000 the full generator
    // adds, hence 0 and 7.
    EXPECT_EQ(checks.moves[0].score, 0);
    EXPECT_EQ(moveText(checks.moves[1]), "h1g3");
    EXPECT_EQ(checks.moves[1].score, 7);
    EXPECT_EQ(moveText(checks.nextMove()), "h1g3");
    EXPECT_EQ(moveText(checks.nextMove()), "h1f2");
    EXPECT_EQ(checks.nextMove().to, -1);
    EXPECT_EQ(checks.nextMove().to, -1);
    testHistory().clear();
}

namespace {

// One full scan per pick: the selection rule as written, with the same
// exchange demotion. The generator sorts instead once a node goes on.
std::vector<uint32_t> scannedOrder(const Board& board, const MovesGenerator& generator) {
    Move list[MoveListSize];
    // The extra entry is the terminator, which the loop below needs to see once no move is left.
    // Working on a copy leaves the generator's list untouched.
    std::copy(generator.moves, generator.moves + generator.count + 1, list);
    std::vector<uint32_t> order;
    for (;;) {
        Move& candidate = selectBestMove(list, generator.count);
        if (candidate.to < 0) break;
        int value = 0;
        // A move is tested only when it reaches the front. An unsafe one is rescored and competes
        // again; the flag lets it through the second time, and without it the loop would test the
        // same move forever.
        if ((candidate.captured >= 0 || candidate.promotion > 0) &&
            !(candidate.flags & MoveFlagExchangeTested) && !isSafeExchange(board, candidate, value)) {
            candidate.flags |= MoveFlagExchangeTested;
            // Added as unsigned, so a negative value wraps round to the right sum: -875 and 3000
            // give 2125.
            candidate.score = int32_t(uint32_t(value) + (candidate.captured >= 0 ? 3000u : 2000u));
            continue;
        }
        // Takes the move out of the following scans.
        candidate.flags |= MoveFlagPicked;
        order.push_back(candidate.identity());
    }
    return order;
}

}  // namespace

TEST(MoveSelection, SortedPicksFollowTheScanningRule) {
    testHistory().clear();
    int compared = 0;
    walkPerftSuite(LightWalk, [&](Board& board, const std::string& fen) {
        // Every fourth node with a hash move: the last quiet move listed.
        Move candidate = NullMove;
        if (compared % 4 == 0) {
            MovesGenerator plain(board, testHistory());
            for (int j = 0; j < plain.count; ++j)
                if (plain.moves[j].captured < 0 && plain.moves[j].promotion == 0) candidate = plain.moves[j];
        }
        MovesGenerator listed(board, testHistory(), 1, 1, candidate);
        // Lists the quiet moves at once, so the scan sees the full list, while the second
        // generator below is left to list them in its own time.
        listed.generate();
        const std::vector<uint32_t> expected = scannedOrder(board, listed);
        MovesGenerator generator(board, testHistory(), 1, 1, candidate);
        std::vector<uint32_t> handed;
        for (Move* move = &generator.nextMove(); move->to >= 0; move = &generator.nextMove())
            handed.push_back(move->identity());
        ASSERT_EQ(handed, expected) << fen;
        ++compared;
    });
    // perftLines returns nothing when its file cannot be opened, and the walk would then pass
    // without comparing anything.
    EXPECT_GT(compared, 10000);
}

// A search node lists its quiet moves only once its captures are spent, after
// their subtrees counted alpha raises; the quiet moves must still come out as
// scored when the node began. In between: no raise, a few, more than the
// journal holds, a nested node that lists late too, a clear of the counts.
TEST(MoveSelection, QuietMovesListedLateKeepTheScoresTheyHadWhenTheNodeBegan) {
    struct Case {
        const char* name;
        // Alpha raises counted between the node's first pick and the rest of its moves.
        int raises;
        bool nested;
        bool cleared;
    };
    const Case cases[] = {
        {"no raise", 0, false, false},
        {"a few raises", 40, false, false},
        {"more raises than the journal holds", RaiseJournal::Capacity + 500, false, false},
        {"a nested node with more raises than the journal holds", RaiseJournal::Capacity + 500, true, false},
        {"the counts cleared", 40, false, true},
    };
    for (const Case& c : cases) {
        // A fixed seed, restarted for each case, makes every run choose the same moves.
        std::mt19937 random(11);
        int compared = 0, visited = 0;
        walkPerftSuite(LightWalk, [&](Board& board, const std::string& fen) {
            // The journal-filling cases on fewer nodes: they raise 66,000 times each.
            if (visited++ % (c.raises > 1000 ? 400 : 40) != 0) return;
            testHistory().clear();
            std::vector<Move> quiets;
            for (const Move& move : pseudoLegalMoves(board))
                if (move.captured < 0 && move.promotion == 0) quiets.push_back(move);
            // Raises only quiet moves of this node, the very ones whose scores a late listing
            // could get wrong. It does nothing when there are none.
            auto raiseSome = [&](int n) {
                for (int i = 0; i < n && !quiets.empty(); ++i) {
                    const Move& move = quiets[random() % quiets.size()];
                    testHistory().countAlphaRaise(move.from, move.to);
                }
            };
            // Gives the quiet moves differing scores before the node begins, so that their order
            // depends on the counts.
            raiseSome(60);
            const Move candidate = quiets.empty() ? NullMove : quiets[random() % quiets.size()];
            // Listed and drained before the later raises, so this order holds the scores of the
            // node's beginning.
            MovesGenerator reference(board, testHistory(), 1, 1, candidate);
            reference.generate();
            std::vector<uint32_t> expected;
            for (const Move& move : handOut(reference)) expected.push_back(move.identity());

            // Starts from the same counts as the reference. The first pick comes before the
            // raises, the others after them.
            MovesGenerator generator(board, testHistory(), 1, 1, candidate);
            std::vector<uint32_t> handed;
            const Move& first = generator.nextMove();
            if (first.to >= 0) handed.push_back(first.identity());
            if (c.nested) {
                // The inner generator starts after the outer one and is drained after the raises,
                // so both must look back past the same raises in one shared table.
                Board other = board;
                MovesGenerator inner(other, testHistory(), 1, 2, NullMove);
                inner.nextMove();
                raiseSome(c.raises);
                handOut(inner);
            } else {
                raiseSome(c.raises);
            }
            // This wipes the first 60 raises as well, yet the expected order stays the one they
            // gave.
            if (c.cleared) testHistory().clear();
            if (first.to >= 0)
                for (const Move& move : handOut(generator)) handed.push_back(move.identity());
            ASSERT_EQ(handed, expected) << c.name << ": " << fen;
            ++compared;
        });
        EXPECT_GT(compared, 10) << c.name;
    }
    testHistory().clear();
}

// Alpha-raise counts large enough to bring a quiet move level with a
// promotion or a capture, or above it: the late listing must then hand the
// quiet move out where the full listing does (ties go to the later move).
TEST(MoveSelection, QuietMovesRaisedIntoTheCaptureBandsKeepTheirPlace) {
    struct Case {
        const char* fen;
        const char* quiet;
        uint32_t raises;
    };
    // A quiet move scores 100000 plus its count. 4900975 raises make 5000975, level with the queen
    // promotion, and 9900000 make 10000000, the score of a pawn taking a pawn. The other two cases
    // lie above those marks.
    const Case cases[] = {
        {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", "a2a3", 4900975},  // level with b7b8q
        {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", "a2a3", 5000000},  // above it
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "a2a3", 9900000},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "a2a3", 10100000},
    };
    for (const Case& c : cases) {
        testHistory().clear();
        Board board;
        loadForPerft(board, c.fen);
        const Move quiet = moveFromText(board, c.quiet);
        // The raises come before both generators here, so only the place of the quiet move is at
        // stake, not a change of counts during the node.
        for (uint32_t i = 0; i < c.raises; ++i) testHistory().countAlphaRaise(quiet.from, quiet.to);
        MovesGenerator reference(board, testHistory(), 1, 1, NullMove);
        reference.generate();
        std::vector<uint32_t> expected, handed;
        for (const Move& move : handOut(reference)) expected.push_back(move.identity());
        MovesGenerator generator(board, testHistory(), 1, 1, NullMove);
        for (const Move& move : handOut(generator)) handed.push_back(move.identity());
        EXPECT_EQ(handed, expected) << c.fen << " with " << c.quiet << " raised " << c.raises << " times";
    }
    testHistory().clear();
}

// The staged generators checked against the full generator and makeMove over
// every position of the perft suite's trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "movegen/caps_generator.h"
#include "movegen/checks_generator.h"
#include "movegen/escape_generator.h"
#include "movegen/exchange.h"
#include "unit/movegen_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

// Sorting makes two lists comparable whatever order they were generated in. Duplicates stay, so a
// move listed twice still makes the comparison with a clean list fail.
std::vector<uint32_t> identities(const Move* moves, int count) {
    std::vector<uint32_t> result;
    for (int i = 0; i < count; ++i) result.push_back(moves[i].identity());
    std::sort(result.begin(), result.end());
    return result;
}

// Same sorted form for the full generator's entries, so its result can be compared directly with a
// staged generator's array.
std::vector<uint32_t> identities(const std::vector<LegalMove>& legal) {
    std::vector<uint32_t> result;
    for (const LegalMove& entry : legal) result.push_back(entry.move.identity());
    std::sort(result.begin(), result.end());
    return result;
}

// Where a listed escape belongs in the hand-out order.
int escapeGroup(const Board& board, const Move& move) {
    // Needs a side to move that is in check, since only then does the first checker slot mean
    // anything. The value is an index into the opponent's piece list, the same kind of number as
    // move.captured.
    const int checker = board.checkers[0];
    const int checkerSquare = board.pieces[opposite(board.sideToMove)][checker].square;
    const int type = codeType(board.squares[move.from]);
    // Tested first, so a king that takes the checker counts as a king move, not as a capture of
    // the checker.
    if (type == King) return 5;
    // Reached by moves that leave the checker on the board, such as a block, where captured is -1.
    if (move.captured != checker) return 4;
    // The checker is taken but the move ends on another square, which happens only en passant:
    // e5d6 takes a checking pawn on d5 and lands on d6, giving group 0.
    if (move.to != checkerSquare) return 0;
    if (type == Pawn) return 1;
    if (type == Knight) return 2;
    return 3;
}

// The captures list as its rules define it, taken from the full list.
std::vector<uint32_t> expectedCaptures(const Board& board, const std::vector<Move>& all, int minVictim) {
    std::vector<uint32_t> result;
    // No piece type exceeds 5, so a limit of 6 means no list at all, not even queen promotions.
    if (minVictim > 5) return result;
    for (const Move& move : all) {
        bool promotes = move.promotion > 0;
        if (move.captured >= 0) {
            int victim = board.pieces[opposite(board.sideToMove)][move.captured].type;
            // A promoting capture is judged by its promotion alone: to a queen it counts however
            // small the victim, to any other piece it never counts. The victim limit applies only
            // to captures that don't promote.
            if (promotes ? move.promotion == Queen : victim >= minVictim) result.push_back(move.identity());
        } else if (move.promotion == Queen) {
            result.push_back(move.identity());
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace

TEST(EscapeGenerator, ListsExactlyTheLegalRepliesInOrder) {
    int positionsInCheck = 0;
    walkPerftSuite(FullWalk, [&](Board& board, const std::string&) {
        // A failed ASSERT inside the lambda leaves only this call, not the walk. Testing
        // HasFailure makes the remaining positions return at once, so the first failure isn't
        // buried under thousands of others.
        if (board.checkCount == 0 || HasFailure()) return;
        ++positionsInCheck;
        const std::string fen = fenOf(board);
        std::vector<LegalMove> legal = legalMoves(board);
        EscapeGenerator escapes(NullMove, board, 1, 0);
        // Built, it holds two moves or all there are, the first ones handed out.
        const int built = escapes.count;
        ASSERT_GE(built, std::min<int>(2, int(legal.size()))) << fen;
        std::vector<uint32_t> builtOrder, handedOut;
        // The order is copied before nextMove runs, because handing out moves also extends the
        // list. The comparison below then shows that later stages don't reorder the moves already
        // there.
        for (int i = 0; i < built; ++i) builtOrder.push_back(escapes.moves[i].identity());
        // A move with a negative target square marks the end. Running up to it also completes the
        // list, so the checks below see every escape.
        for (const Move* move = &escapes.nextMove(); move->to >= 0; move = &escapes.nextMove())
            handedOut.push_back(move->identity());
        ASSERT_EQ(int(handedOut.size()), escapes.count) << fen;
        ASSERT_TRUE(std::equal(builtOrder.begin(), builtOrder.end(), handedOut.begin())) << fen;
        ASSERT_EQ(identities(escapes.moves, escapes.count), identities(legal)) << fen;
        int group = 0;
        int lastFrom = -1;
        for (int i = 0; i < escapes.count; ++i) {
            const Move& move = escapes.moves[i];
            EXPECT_TRUE(move.flags & MoveFlagLegal) << fen << " " << moveText(move);
            int next = escapeGroup(board, move);
            EXPECT_GE(next, group) << fen << " " << moveText(move);
            // Origins start over with each group: pawn captures from 12 and 30 may be followed by
            // a knight capture from 5.
            if (next != group) lastFrom = -1;
            // captures of the checker come lowest origin first within a group
            if (next < 4) {
                // Equal origins are allowed, because one pawn that takes the checker while
                // promoting gives several moves from the same square.
                EXPECT_GE(move.from, lastFrom) << fen << " " << moveText(move);
            }
            group = next;
            lastFrom = move.from;
            // The full make step confirms the legality that the flag claims. The move is taken
            // back at once, since escapeGroup reads the checkers and squares of the unchanged
            // position on the next pass.
            EXPECT_TRUE(board.makeMove(move)) << fen << " " << moveText(move);
            board.unmakeMove();
        }

        // A legal hash move comes first, keeps its score and is not repeated.
        if (!legal.empty()) {
            Move hash = legal.back().move;
            hash.score = 4242;
            // The hash move goes in without the legal flag and with the picked flag set. The
            // masked comparison below passes only if the generator has turned both around.
            hash.flags = MoveFlagPicked;
            EscapeGenerator withHash(hash, board, 1, 0);
            withHash.listAll();
            // A hash move listed a second time by its own stage would make this count one too
            // high.
            ASSERT_EQ(withHash.count, escapes.count) << fen;
            EXPECT_TRUE(withHash.moves[0].sameAs(hash)) << fen;
            EXPECT_EQ(withHash.moves[0].score, 4242);
            EXPECT_EQ(withHash.moves[0].flags & (MoveFlagLegal | MoveFlagPicked), MoveFlagLegal);
            EXPECT_EQ(identities(withHash.moves, withHash.count), identities(legal)) << fen;
        }
    });
    // Guards against an empty pass: if the walk reached no checks, every expectation above would
    // be skipped and the test would still succeed.
    EXPECT_GT(positionsInCheck, 1000);
}

TEST(EscapeGenerator, IgnoresAHashMoveThatDoesNotEscape) {
    // White is in check from the rook on e8; a2a3 is playable but no escape.
    Board position;
    loadForPerft(position, "4r1k1/8/8/8/8/8/P7/4K3 w - - 0 1");
    Board& board = position;
    ASSERT_EQ(board.checkCount, 1);
    EscapeGenerator plain(NullMove, board, 1, 0);
    EscapeGenerator withHash(moveFromText(board, "a2a3"), board, 1, 0);
    plain.listAll();
    withHash.listAll();
    // Both lists hold the four king moves to d1, d2, f1 and f2; e2 stays on the rook's file.
    EXPECT_EQ(identities(withHash.moves, withHash.count), identities(plain.moves, plain.count));
    // The rejected hash move is blanked with a target of -1, so it can't be mistaken for a real
    // one.
    EXPECT_EQ(withHash.hashMove.to, -1);
}

TEST(EscapeGenerator, TakesACheckingPawnEnPassantOnlyWhenNoLineOpens) {
    struct Case {
        const char* fen;
        bool listed;
    } cases[] = {
        {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", true},
        // the bishop behind the taken pawn would see the king
        {"4k3/1b6/8/3pP3/4K3/8/8/8 w - d6 0 1", false},
        // the capturing pawn is pinned on the e-file
        {"4r1k1/8/8/3pP3/4K3/8/8/8 w - d6 0 1", false},
    };
    for (const Case& test : cases) {
        Board position;
        loadForPerft(position, test.fen);
        Board& board = position;
        ASSERT_EQ(board.checkCount, 1) << test.fen;
        Move capture = moveFromText(board, "e5d6");
        EscapeGenerator escapes(NullMove, board, 1, 0);
        escapes.listAll();
        int seen = 0;
        // Adds one per match, so a capture listed twice gives 2 and fails just as a missing one
        // does.
        for (int i = 0; i < escapes.count; ++i) seen += escapes.moves[i].sameAs(capture);
        EXPECT_EQ(seen, test.listed ? 1 : 0) << test.fen;
        // The legality test used on its own must agree with the listing.
        EXPECT_EQ(escapes.isLegalEscape(capture), test.listed) << test.fen;
        EXPECT_EQ(identities(escapes.moves, escapes.count), identities(legalMoves(board))) << test.fen;
    }
}

TEST(EscapeGenerator, ListsAnUnderPromotionHashMoveOnce) {
    // The rook on d8 checks the king on d1; c7xd8 promotes in four ways.
    Board position;
    loadForPerft(position, "3r3k/2P5/8/8/8/8/8/3K4 w - - 0 1");
    Board& board = position;
    // Whichever version is the hash move takes the first slot, and the other three must still
    // follow. With c7d8n as hash, the knight version must not come again with the rest, nor may
    // its presence suppress the queen, rook or bishop.
    for (const char* text : {"c7d8q", "c7d8n", "c7d8r"}) {
        Move hash = moveFromText(board, text);
        EscapeGenerator escapes(hash, board, 1, 0);
        escapes.listAll();
        EXPECT_TRUE(escapes.moves[0].sameAs(hash)) << text;
        for (const char* version : {"c7d8q", "c7d8r", "c7d8b", "c7d8n"}) {
            Move move = moveFromText(board, version);
            int seen = 0;
            for (int i = 0; i < escapes.count; ++i) seen += escapes.moves[i].sameAs(move);
            EXPECT_EQ(seen, 1) << "hash " << text << ", " << version;
        }
    }
    // Without a hash move the four versions follow each other, queen first.
    EscapeGenerator escapes(NullMove, board, 1, 0);
    // listAll isn't called here, so the four slots are read as the constructor left them.
    const char* order[] = {"c7d8q", "c7d8r", "c7d8b", "c7d8n"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(moveText(escapes.moves[i]), order[i]);
}

TEST(CapsGenerator, ListsTheCapturesWorthTakingAndHandsOutTheSafeOnes) {
    walkPerftSuite(LightWalk, [&](Board& board, const std::string&) {
        if (board.checkCount > 0 || HasFailure()) return;
        const std::string fen = fenOf(board);
        // The captures list isn't filtered for legality, so it is compared with pseudo-legal moves
        // rather than legal ones.
        std::vector<Move> all = pseudoLegalMoves(board);
        for (int minVictim = 1; minVictim <= 6; ++minVictim) {
            CapsGenerator caps(board, minVictim, 0);
            ASSERT_EQ(identities(caps.moves, caps.count), expectedCaptures(board, all, minVictim))
                << fen << " minVictimType " << minVictim;
            std::multiset<uint32_t> safe;
            for (int i = 0; i < caps.count; ++i) {
                int value = 0;
                // The expected set is gathered before the first nextMove call, from the list as it
                // was built. The value written by the exchange test isn't used.
                if (isSafeExchange(board, caps.moves[i], value)) safe.insert(caps.moves[i].identity());
            }
            std::multiset<uint32_t> handed;
            // The largest unsigned value, so the first score always passes. Scores are compared as
            // unsigned: a score of -1 would count as 4294967295 and have to come before 50.
            uint32_t previous = ~0u;
            for (Move* move = &caps.nextMove(); move->to >= 0; move = &caps.nextMove()) {
                EXPECT_LE(uint32_t(move->score), previous) << fen;
                previous = uint32_t(move->score);
                handed.insert(move->identity());
            }
            // Unsafe captures stay in the list but are never handed out, and each safe one comes
            // out exactly once.
            EXPECT_EQ(handed, safe) << fen << " minVictimType " << minVictim;
        }
    });
}

TEST(ChecksGenerator, ListsEveryQuietCheckAndOnlyChecks) {
    walkPerftSuite(LightWalk, [&](Board& board, const std::string&) {
        if (board.checkCount > 0 || HasFailure()) return;
        const std::string fen = fenOf(board);
        std::vector<LegalMove> legal = legalMoves(board);
        std::set<uint32_t> accepted;
        std::set<uint32_t> checking;
        for (const LegalMove& entry : legal) {
            accepted.insert(entry.move.identity());
            if (entry.stateAfter == Check) checking.insert(entry.move.identity());
        }
        for (int minVictim = 1; minVictim <= 6; ++minVictim) {
            CapsGenerator caps(board, minVictim, 0);
            // Gets the captures generator built with the same limit, so that the two lists can
            // divide the moves between them without overlap.
            ChecksGenerator checks(&caps, board, 0, MoveHistory::none(), minVictim);
            const std::string where = fen + " minVictimType " + std::to_string(minVictim);
            std::set<uint32_t> listed;
            std::set<uint32_t> capsListed;
            for (int i = 0; i < caps.count; ++i) capsListed.insert(caps.moves[i].identity());
            for (int i = 0; i < checks.count; ++i) {
                const Move& move = checks.moves[i];
                EXPECT_TRUE(listed.insert(move.identity()).second) << where << " twice " << moveText(move);
                if (move.captured >= 0) {
                    // A capture belongs to one list only; otherwise a search using both would try
                    // it twice.
                    EXPECT_FALSE(capsListed.count(move.identity())) << where << " " << moveText(move);
                }
                // every listed move is one of the full generator's
                bool isLegal = accepted.count(move.identity()) > 0;
                bool givesCheck = checking.count(move.identity()) > 0;
                // queen promotions are tried on a clear line when no captures list exists
                bool tryout = minVictim > 5 && move.promotion == Queen && (move.to < 8 || move.to > 55) &&
                              !(move.flags & MoveFlagDiscovered);
                // Moves outside the legal set are passed over, because the checking set is drawn
                // from legal moves and couldn't vouch for them. Moves flagged as discovered are
                // exempt as well.
                if (isLegal && !(move.flags & MoveFlagDiscovered) && !tryout) {
                    EXPECT_TRUE(givesCheck) << where << " " << moveText(move);
                }
            }
            for (const LegalMove& entry : legal) {
                if (entry.stateAfter != Check) continue;
                const Move& move = entry.move;
                // For a promotion this is the same move with a queen instead; for other moves it
                // is an identical copy.
                Move queen = move;
                if (move.promotion) queen.promotion = Queen;
                // Zero stands for no victim and lies below every limit tried, so a quiet knight
                // promotion meets the victim condition below.
                int victim =
                    move.captured < 0 ? 0 : board.pieces[opposite(board.sideToMove)][move.captured].type;
                // quiet checks, and knight checks that no queen gives, belong here
                bool ownCheck =
                    (move.captured < 0 && move.promotion == 0) ||
                    (move.promotion == Knight && victim < minVictim && !checking.count(queen.identity()));
                if (ownCheck) {
                    EXPECT_TRUE(listed.count(move.identity())) << where << " misses " << moveText(move);
                    continue;
                }
                // The remaining checks may sit in either list, or be represented by their queen
                // version. A rook promotion that checks is covered when the queen promotion on the
                // same square is listed.
                bool covered = listed.count(move.identity()) || capsListed.count(move.identity()) ||
                               listed.count(queen.identity()) || capsListed.count(queen.identity());
                EXPECT_TRUE(covered) << where << " misses " << moveText(move);
            }
        }
    });
}

TEST(ChecksGenerator, TriesQueenPromotionsOnlyWhenNoCapturesListExists) {
    struct Case {
        const char* fen;
        int minVictimType;
        std::vector<std::string> listed;
    } cases[] = {
        // a8 shares no line with h5: no check, listed all the same
        {"8/P7/8/7k/8/8/8/4K3 w - - 0 1", 6, {"a7a8q"}},
        {"8/P7/8/7k/8/8/8/4K3 w - - 0 1", 5, {}},
        // the knight checks b6 from a8, where a queen would not
        {"8/P7/1k6/8/8/8/8/4K3 w - - 0 1", 5, {"a7a8n"}},
        // a push that neither checks nor promotes is never listed
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", 6, {}},
    };
    for (const Case& test : cases) {
        Board position;
        loadForPerft(position, test.fen);
        CapsGenerator caps(position, test.minVictimType, 0);
        ChecksGenerator checks(&caps, position, 0, MoveHistory::none(), test.minVictimType);
        std::vector<std::string> listed;
        for (int i = 0; i < checks.count; ++i) listed.push_back(moveText(checks.moves[i]));
        // Compares the whole list, so an extra move fails as surely as a missing one. At limit 5
        // the first position gives nothing, because a7a8q is then in the captures list.
        EXPECT_EQ(listed, test.listed) << test.fen << " minVictimType " << test.minVictimType;
    }
}

TEST(StagedGenerators, AppendNothingPastTheLastSlot) {
    Board position;
    loadForPerft(position, "4k3/8/8/8/8/8/8/QQQQK3 w - - 0 1");
    CapsGenerator caps(position, 1, 0);
    // Calls the append step directly, on top of the moves already listed. The count must stop
    // exactly at the limit, neither running over nor giving up early.
    for (int i = 0; i < 300; ++i) caps.addCapture(0, 8, -1, Queen);
    EXPECT_EQ(caps.count, MaxListedMoves);
    // Built without a captures generator, which the constructor accepts as a null pointer.
    ChecksGenerator checks(nullptr, position, 0, MoveHistory::none(), 1);
    for (int i = 0; i < 300; ++i) checks.addCheck(0, 8, -1, 0, false);
    EXPECT_EQ(checks.count, MaxListedMoves);
}

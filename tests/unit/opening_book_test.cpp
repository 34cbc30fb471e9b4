/*
 * Checks the opening book from the position key up to the move played. A position gives a key, the
 * key finds a run of entries in a sorted file, the entries become legal moves with summed weights,
 * and a random number picks one of them. The early tests take these steps one at a time on
 * hand-made entries, and the last ones drive OpeningBook, which joins them. The book must be
 * configured before it gives moves, and a failure is fetched separately through takeProblem. Book
 * files are written to temporary paths by the fixtures.
 */
#include "book/opening_book.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "book/book_choice.h"
#include "book/book_moves.h"
#include "book/polyglot_file.h"
#include "book/polyglot_key.h"
#include "unit/book_fixture.h"
#include "unit/record_fixture.h"

using namespace morvane;
using morvane::testing::keyOfFen;
using morvane::testing::listedMove;
using morvane::testing::load;
using morvane::testing::packBookMove;
using morvane::testing::tempPath;
using morvane::testing::writeBook;
using morvane::testing::writeBytes;

namespace {

std::string coordinate(const Move& move) {
    std::string text{char('a' + fileOf(move.from)), char('1' + rankOf(move.from)),
                     char('a' + fileOf(move.to)), char('1' + rankOf(move.to))};
    // The promotion letter is shifted from upper to lower case, so a queen's Q becomes q and the
    // text reads a7a8q. Castling appears as the king's two-step, such as e1g1.
    if (move.promotion > 0) text += char(pieceLetter(move.promotion) - 'A' + 'a');
    return text;
}

// The keys the format's documentation lists, each for its FEN and for the
// moves that reach it from the start.
struct KeyCase {
    const char* fen;
    std::vector<const char*> moves;
    uint64_t key;
};

// The later rows also cover lost castling rights: a king move drops both of its side's rights, and
// the rook move a1a3 drops only White's queen side.
const KeyCase DocumentedKeys[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}, 0x463b96181691fc9cULL},
    // a double step with no pawn beside it: no en-passant term, whatever the FEN says
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", {"e2e4"}, 0x823c9b50fd114196ULL},
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
     {"e2e4", "d7d5"},
     0x0756b94461c50fb0ULL},
    {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2",
     {"e2e4", "d7d5", "e4e5"},
     0x662fafb965db29d4ULL},
    // a pawn beside the one that double-stepped: the file counts
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
     {"e2e4", "d7d5", "e4e5", "f7f5"},
     0x22a48b5a8e47ff78ULL},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3",
     {"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"},
     0x652a607ca3f242c1ULL},
    {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4",
     {"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"},
     0x00fdd303c946bdd9ULL},
    {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3",
     {"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"},
     0x3c8123ea7b067637ULL},
    {"rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4",
     {"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"},
     0x5c3f9b829b279560ULL},
};

// The FEN sets the castling rights and the en-passant square directly, while the moves let the
// board work them out. Both roads must end in the same key, or a position met in a game would miss
// its book entries.
TEST(PolyglotKey, MatchesTheDocumentedKeysFromFenAndFromMoves) {
    for (const KeyCase& c : DocumentedKeys) {
        EXPECT_EQ(keyOfFen(c.fen), c.key) << c.fen;
        Board game;
        // Loading nullptr sets up the initial position, from which the moves are played.
        load(game, nullptr);
        for (const char* move : c.moves) morvane::testing::play(game, move);
        EXPECT_EQ(polyglotKey(game), c.key) << c.fen << " by moves";
    }
}

TEST(PolyglotKey, CountsAPinnedNeighbourAsTheFormatSays) {
    // The d4 pawn cannot take e3 (the bishop pins it to its king), and the
    // key still has the e-file term: the format asks only for a pawn beside.
    const uint64_t withFile = keyOfFen("8/6B1/8/8/3pP3/8/8/k3K3 b - e3 0 1");
    const uint64_t withoutFile = keyOfFen("8/6B1/8/8/3pP3/8/8/k3K3 b - - 0 1");
    // The two FENs differ only in the en-passant field, so unequal keys can come from nothing but
    // the e-file term.
    EXPECT_NE(withFile, withoutFile);
}

TEST(PolyglotFile, FindsEveryRunOfAKeyByBinarySearch) {
    std::vector<BookEntry> entries;
    // The keys hold single entries and runs, with the smallest and the largest possible key at the
    // two ends, where a binary search most easily goes one place wrong.
    const uint64_t keys[] = {0, 5, 5, 5, 9, 12, 12, ~uint64_t(0)};
    // Move, weight and learn all derive from the index, so each can be recomputed from the move
    // alone. Index 5 gives move 105, weight 6 and learn 5, which is what the subtractions of 99
    // and 100 below expect.
    for (int i = 0; i < 8; ++i) entries.push_back({keys[i], uint16_t(100 + i), uint16_t(i + 1), uint32_t(i)});
    PolyglotFile file;
    std::string problem;
    ASSERT_TRUE(file.open(writeBook("runs.bin", entries), problem)) << problem;
    EXPECT_EQ(file.entryCount(), 8);

    BookEntry found[8];
    // The keys 1, 11 and 13 are absent but fall between stored ones, so the search must end there
    // with a count of 0 and not return a neighbour.
    const std::map<uint64_t, std::vector<uint16_t>> expected = {{0, {100}},
                                                                {5, {101, 102, 103}},
                                                                {9, {104}},
                                                                {12, {105, 106}},
                                                                {~uint64_t(0), {107}},
                                                                {1, {}},
                                                                {11, {}},
                                                                {13, {}}};
    for (const auto& [key, moves] : expected) {
        const int count = file.find(key, found, 8);
        // The count is asserted before the loop, because the loop uses it to index the expected
        // moves.
        ASSERT_EQ(count, int(moves.size())) << key;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(found[i].key, key);
            EXPECT_EQ(found[i].move, moves[i]);
            EXPECT_EQ(found[i].weight, moves[i] - 99);
            EXPECT_EQ(found[i].learn, uint32_t(moves[i] - 100));
        }
    }
    // The limit holds.
    EXPECT_EQ(file.find(5, found, 2), 2);
}

TEST(PolyglotFile, StoresEveryFieldHighByteFirst) {
    // The fields spell the bytes 1 to 16 in file order: eight for the key, two each for move and
    // weight, four for learn. Each byte must equal its offset plus one, so a swapped byte or field
    // shows up at once.
    const BookEntry entry{0x0102030405060708ULL, 0x090a, 0x0b0c, 0x0d0e0f10};
    unsigned char bytes[BookEntrySize];
    encodeBookEntry(entry, bytes);
    for (int i = 0; i < BookEntrySize; ++i) EXPECT_EQ(bytes[i], i + 1);
    const BookEntry back = decodeBookEntry(bytes);
    EXPECT_EQ(back.key, entry.key);
    EXPECT_EQ(back.move, entry.move);
    EXPECT_EQ(back.weight, entry.weight);
    EXPECT_EQ(back.learn, entry.learn);
}

// A book move in a position and the engine move it becomes; "" when the
// entry must be dropped.
struct DecodeCase {
    const char* fen;
    const char* bookMove;
    const char* engineMove;
};

// In the position with a rook on f8 the square f1 is attacked, so castling with the h1 rook is
// dropped. The squares on the other side are not attacked, and castling with the a1 rook stays
// legal.
const DecodeCase DecodeCases[] = {
    // castling is written king takes own rook
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8g8"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8"},
    // the king's two-step is read as it stands
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1"},
    // castling the rules forbid: through an attacked square, without the right
    {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1h1", ""},
    {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1a1", "e1c1"},
    {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1h1", ""},
    // a rook beside a king that is not on its home square is no castling
    {"4k3/8/8/8/8/8/8/3K3R w - - 0 1", "d1h1", ""},
    // promotions, quiet and capturing, to each piece
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a7a8q"},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", "a7a8n"},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8r", "a7b8r"},
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8b", "a7b8b"},
    {"4k3/8/8/8/8/8/p7/1R2K3 b - - 0 1", "a2b1q", "a2b1q"},
    // a pawn on the last rank but one needs its promotion piece
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", ""},
    // en passant, both ways
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "e5d6"},
    {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3", "d4e3"},
    // broken entries: no piece there, a pinned piece, the empty move
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e3e4", ""},
    {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3", ""},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a1a1", ""},
};

TEST(BookMoves, DecodeCastlingPromotionsAndEnPassantToLegalMovesOnly) {
    for (const DecodeCase& c : DecodeCases) {
        Board board;
        load(board, c.fen);
        const std::string before = morvane::testing::fenOf(board);
        // The entry carries the position's own key and is handed over directly, so this test needs
        // no file and no lookup.
        const BookEntry entry{polyglotKey(board), packBookMove(c.bookMove), 1, 0};
        BookMove moves[BookMoveLimit];
        const int count = legalBookMoves(board, &entry, 1, moves);
        EXPECT_EQ(morvane::testing::fenOf(board), before) << "the board is restored";
        if (c.engineMove[0] == '\0') {
            EXPECT_EQ(count, 0) << c.fen << " " << c.bookMove;
            continue;
        }
        // The count is asserted first, since moves[0] holds a result only when one move was
        // returned.
        ASSERT_EQ(count, 1) << c.fen << " " << c.bookMove;
        EXPECT_EQ(coordinate(moves[0].move), c.engineMove) << c.fen << " " << c.bookMove;
        // The move is the generator's own, en-passant victim included.
        EXPECT_TRUE(moves[0].move.sameAs(listedMove(board, c.engineMove))) << c.fen << " " << c.bookMove;
        // makeMove must accept the decoded move as it stands, and unmakeMove then takes it back.
        EXPECT_TRUE(board.makeMove(moves[0].move));
        board.unmakeMove();
    }
}

TEST(BookMoves, PromotionCodesBeyondQueenAreDropped) {
    Board board;
    load(board, "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    for (int code = 5; code < 8; ++code) {
        // The move without a promotion letter leaves the promotion bits at zero, so the code can
        // be put in from bit 12 upwards. The codes 5 to 7 are what three bits can still hold above
        // the queen's 4.
        const BookEntry entry{polyglotKey(board), uint16_t(packBookMove("a7a8") | (code << 12)), 1, 0};
        BookMove moves[BookMoveLimit];
        EXPECT_EQ(legalBookMoves(board, &entry, 1, moves), 0) << code;
    }
}

TEST(BookMoves, ASecondEntryOfAMoveAddsItsWeight) {
    Board board;
    load(board, nullptr);
    const uint64_t key = polyglotKey(board);
    const BookEntry entries[] = {{key, packBookMove("e2e4"), 7, 0},
                                 {key, packBookMove("d2d4"), 2, 0},
                                 {key, packBookMove("e2e4"), 5, 0}};
    BookMove moves[BookMoveLimit];
    // Three entries become two moves. The weights 7 and 5 of e2e4 add up to 12, and the move keeps
    // the place of its first entry, ahead of d2d4.
    ASSERT_EQ(legalBookMoves(board, entries, 3, moves), 2);
    EXPECT_EQ(coordinate(moves[0].move), "e2e4");
    EXPECT_EQ(moves[0].weight, 12u);
    EXPECT_EQ(coordinate(moves[1].move), "d2d4");
    EXPECT_EQ(moves[1].weight, 2u);
}

TEST(BookMoves, AMoveThatRepeatsAPositionOfTheGameIsMarked) {
    Board game;
    load(game, nullptr);
    // Both knights go out and come back, so the board shows the initial position again, now with a
    // history. Playing g1f3 once more would repeat the position after the first move.
    morvane::testing::playGame(game, {"g1f3", "g8f6", "f3g1", "f6g8"});
    const uint64_t key = polyglotKey(game);
    const BookEntry entries[] = {{key, packBookMove("g1f3"), 10, 0}, {key, packBookMove("e2e4"), 1, 0}};
    BookMove moves[BookMoveLimit];
    ASSERT_EQ(legalBookMoves(game, entries, 2, moves), 2);
    EXPECT_TRUE(moves[0].repeats) << "Nf3 again reaches the position after 1. Nf3";
    EXPECT_FALSE(moves[1].repeats);

    // The book plays the other move every time.
    const std::string path = writeBook("repeat.bin", {entries[0], entries[1]});
    OpeningBook book(1);
    book.configure(true, path, MaxBookVariety);
    // By weight alone g1f3 would be drawn about ten times in eleven, so fifty picks of e2e4 in a
    // row show that the repeating move is left out and not merely made less likely.
    for (int i = 0; i < 50; ++i) {
        BookMoves list;
        int chosen = -1;
        ASSERT_TRUE(book.chooseMove(game, list, chosen));
        EXPECT_EQ(coordinate(list.moves[chosen].move), "e2e4");
        // The playable weight counts only e2e4's 1. The 10 of the repeating move is not part of
        // it.
        EXPECT_EQ(list.playableWeight, 1u);
    }

    // A position the game has not had does not count, and a capture or pawn
    // move starts the count again.
    Board fresh;
    load(fresh, nullptr);
    // The same entries are used on a board without a game behind it, so only the missing history
    // can change the mark.
    ASSERT_EQ(legalBookMoves(fresh, entries, 2, moves), 2);
    EXPECT_FALSE(moves[0].repeats);
}

TEST(BookChoice, FollowsTheWeightsAndTheVariety) {
    const uint32_t weights[] = {1, 0, 2, 3, 4};
    struct Case {
        int variety;
        std::vector<double> shares;
    };
    // 100: as the weights; 50: as their squares; 0: the heaviest only.
    const Case cases[] = {{100, {0.1, 0, 0.2, 0.3, 0.4}},
                          {50, {1.0 / 30, 0, 4.0 / 30, 9.0 / 30, 16.0 / 30}},
                          {0, {0, 0, 0, 0, 1}}};
    constexpr int Draws = 200000;
    for (const Case& c : cases) {
        // The fixed seed makes the counts the same on each run, so the tolerance below cannot fail
        // now and then by chance.
        BookRandom random(12345);
        int counts[5] = {};
        for (int i = 0; i < Draws; ++i) {
            const int index = chooseByWeight(weights, 5, c.variety, random.next());
            // This must stop the test before the index is used, because chooseByWeight can return
            // -1 and that would write in front of the counts.
            ASSERT_GE(index, 0);
            ++counts[index];
        }
        // The spread of a share over this many draws is about 0.001.
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(double(counts[i]) / Draws, c.shares[i], 0.01)
                << "variety " << c.variety << " move " << i;
        EXPECT_EQ(counts[1], 0) << "a weight of 0 is never chosen";
    }
}

TEST(BookChoice, EdgeCasesOfTheChoice) {
    const uint32_t zeros[] = {0, 0};
    // With no weight to share out there is nothing to choose, and the answer is -1. The same holds
    // for an empty list, whose count of 0 is passed next.
    EXPECT_EQ(chooseByWeight(zeros, 2, 100, 7), -1);
    EXPECT_EQ(chooseByWeight(zeros, 0, 100, 7), -1);
    const uint32_t ties[] = {3, 5, 5};
    EXPECT_EQ(chooseByWeight(ties, 3, 0, 99), 1) << "the first of the heaviest";
    const uint32_t single[] = {65535};
    // The smallest and the largest random number must both land on the only move, here with the
    // largest weight 16 bits can hold.
    for (uint64_t r : {uint64_t(0), ~uint64_t(0)}) EXPECT_EQ(chooseByWeight(single, 1, 37, r), 0);
    // Full-range numbers do not fall off the end.
    const uint32_t two[] = {1, 1};
    EXPECT_EQ(chooseByWeight(two, 2, 100, ~uint64_t(0)), 1);
    // Two equal weights split the range in halves at either variety, so the highest random number
    // belongs to the last move and must not give an index past it.
    EXPECT_EQ(chooseByWeight(two, 2, 1, ~uint64_t(0)), 1);

    // Two generators with the same seed give the same first number, which is what makes seeded
    // tests repeatable. Another seed gives a different one.
    BookRandom a(42), b(42), c(43);
    const uint64_t first = a.next();
    EXPECT_EQ(first, b.next());
    EXPECT_NE(first, c.next());
}

TEST(OpeningBook, PlaysTheWrittenMovesInProportionToTheirWeights) {
    Board board;
    load(board, nullptr);
    const uint64_t key = polyglotKey(board);
    const std::string path =
        writeBook("start.bin", {{key, packBookMove("e2e4"), 3, 0}, {key, packBookMove("d2d4"), 1, 0}});
    OpeningBook book(2024);
    BookMoves list;
    int chosen = -1;
    // Before configure the book returns false for each request, whatever files exist.
    EXPECT_FALSE(book.chooseMove(board, list, chosen)) << "off until switched on";
    book.configure(true, path, MaxBookVariety);
    int kingPawn = 0;
    constexpr int Picks = 4000;
    for (int i = 0; i < Picks; ++i) {
        ASSERT_TRUE(book.chooseMove(board, list, chosen));
        ASSERT_EQ(list.count, 2);
        EXPECT_EQ(list.playableWeight, 4u);
        // The comparison adds 1 or 0, so the sum counts how often e2e4 was picked.
        kingPawn += coordinate(list.moves[chosen].move) == "e2e4";
    }
    // The weights 3 and 1 give e2e4 a share of 0.75. Over 4000 picks the spread of that share is
    // about 0.007, so the tolerance of 0.03 is more than four times as wide.
    EXPECT_NEAR(double(kingPawn) / Picks, 0.75, 0.03);
    // A position the book does not hold.
    morvane::testing::play(board, "g1f3");
    EXPECT_FALSE(book.chooseMove(board, list, chosen));
    // chooseMove fails here because there is no move to give, but listMoves still succeeds with an
    // empty list. A position outside the book is thus told apart from a book that cannot be used,
    // and no problem is recorded.
    EXPECT_TRUE(book.listMoves(board, list));
    EXPECT_EQ(list.count, 0);
    std::string problem;
    EXPECT_FALSE(book.takeProblem(problem));
}

TEST(OpeningBook, ABadBookIsReportedOnceAndPlaysNothing) {
    const std::string directory = tempPath("book_folder");
    std::filesystem::create_directories(directory);
    Board board;
    load(board, nullptr);
    const uint64_t key = polyglotKey(board);
    // The entry with the higher key comes first, which breaks the ascending order that the binary
    // search depends on.
    std::string unsorted = morvane::testing::bookBytes(
        {{key, packBookMove("e2e4"), 1, 0}, {key - 1, packBookMove("d2d4"), 1, 0}}, false);
    // One whole entry takes 16 bytes, so the extra character makes 17, the number the expected
    // message names.
    std::string ragged = morvane::testing::bookBytes({{key, packBookMove("e2e4"), 1, 0}}) + "x";
    writeBytes(tempPath("unsorted.bin"), unsorted);
    writeBytes(tempPath("ragged.bin"), ragged);
    writeBytes(tempPath("empty.bin"), "");
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"", "no book file is set"},          {tempPath("no_such_book.bin"), "cannot be opened"},
        {directory, "is not a file"},         {tempPath("empty.bin"), "not a whole number"},
        {tempPath("ragged.bin"), "17 bytes"}, {tempPath("unsorted.bin"), "key order"},
    };
    for (const Case& c : cases) {
        // Each case gets a new book, so that a problem already reported for one path cannot
        // silence the next.
        OpeningBook book(1);
        book.configure(true, c.path, MaxBookVariety);
        BookMoves list;
        int chosen = -1;
        EXPECT_FALSE(book.chooseMove(board, list, chosen)) << c.path;
        std::string problem;
        // Taking the problem also clears it, which is why the later calls in this case expect none
        // until the book has been switched off and on.
        ASSERT_TRUE(book.takeProblem(problem)) << c.path;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        // Once: the next uses are silent, and so is the same setting again.
        EXPECT_FALSE(book.chooseMove(board, list, chosen));
        EXPECT_FALSE(book.listMoves(board, list));
        // Only the variety differs from the first call. That does not count as a new setting of
        // the file, so the failure is not reported a second time.
        book.configure(true, c.path, 50);
        EXPECT_FALSE(book.takeProblem(problem)) << c.path;
        // Switched off and on, the file is tried and reported again.
        book.configure(false, c.path, MaxBookVariety);
        // While switched off, the book gives no move and records no problem, although the path is
        // still a bad one.
        EXPECT_FALSE(book.chooseMove(board, list, chosen));
        EXPECT_FALSE(book.takeProblem(problem));
        book.configure(true, c.path, MaxBookVariety);
        EXPECT_FALSE(book.chooseMove(board, list, chosen));
        EXPECT_TRUE(book.takeProblem(problem)) << c.path;
    }
    std::filesystem::remove_all(directory);
}

}  // namespace

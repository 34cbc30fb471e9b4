// The book reader against books it did not write: one that polyglot's
// make-book builds from a few games, and Debian's book against polyglot's
// own listing of its lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "book/opening_book.h"
#include "movegen/moves_generator.h"
#include "record/san.h"
#include "unit/book_fixture.h"

using namespace morvane;

namespace {

#ifndef _WIN32

// The first of the two paths that exists wins; an empty result makes the test skip instead of
// fail.
std::string polyglotProgram() {
    for (const char* path : {"/usr/games/polyglot", "/usr/bin/polyglot"})
        if (std::filesystem::exists(path)) return path;
    return "";
}

// Check and mate marks are cut from both sides of a comparison, so "Qh5+" and "Qh5" name the same
// move.
std::string withoutMarks(std::string san) {
    while (!san.empty() && (san.back() == '+' || san.back() == '#')) san.pop_back();
    return san;
}

// The legal move written so in SAN; empty when there is none.
Move moveOfSan(Board& board, const std::string& san) {
    MovesGenerator generator(board);
    // A generated move may still be illegal, so each is made and taken back at once, also when
    // makeMove refuses it. The text is formatted only after that, on the position the move is
    // played from. A negative destination ends the list.
    for (;;) {
        const Move move = generator.nextMove();
        if (move.to < 0) return Move{};
        const bool legal = board.makeMove(move);
        board.unmakeMove();
        char text[SanBufferSize];
        if (legal && formatSan(board, move, text) && withoutMarks(text) == withoutMarks(san)) return move;
    }
}

// The pointer leads into the caller's list, so it holds only while that list lives unchanged.
const BookMove* findListed(const BookMoves& list, const Move& move) {
    for (int i = 0; i < list.count; ++i)
        if (list.moves[i].move.sameAs(move)) return &list.moves[i];
    return nullptr;
}

// The SAN moves of each game of a PGN text, in order.
std::vector<std::vector<std::string>> gamesOf(const std::string& path) {
    std::vector<std::vector<std::string>> games;
    std::ifstream in(path);
    std::string line;
    // A blank or tag line only closes the current game; the next line of moves opens a new one.
    // Moves spread over several lines thus stay together, and several blank lines in a row add no
    // empty game.
    bool inGame = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '[') {
            inGame = false;
            continue;
        }
        if (!inGame) games.emplace_back();
        inGame = true;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            // Move numbers are dropped only when they stand alone, as in "1. e4"; "1.e4" would be
            // kept whole as a move.
            if (word.back() == '.' || word == "1/2-1/2" || word == "1-0" || word == "0-1" || word == "*")
                continue;
            games.back().push_back(word);
        }
    }
    return games;
}

TEST(BookOracle, EveryMoveOfTheGamesIsInTheBookThatPolyglotMakesOfThem) {
    const std::string polyglot = polyglotProgram();
    if (polyglot.empty()) GTEST_SKIP() << "polyglot is not installed";
    const std::string pgn = std::string(MORVANE_TEST_DATA) + "/book_games.pgn";
    const std::string bin = morvane::testing::tempPath("made.bin");
    // With a minimum of one game, moves played only once, such as 1. e4 here, stay in the book.
    const std::string command = polyglot + " make-book -pgn " + pgn + " -bin " + bin + " -min-game 1 > " +
                                morvane::testing::tempPath("make-book.log") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    OpeningBook book(7);
    book.configure(true, bin, MaxBookVariety);
    const auto games = gamesOf(pgn);
    ASSERT_EQ(games.size(), 7u);
    int checked = 0;
    for (const auto& game : games) {
        Board board;
        ASSERT_TRUE(board.setFromFen(nullptr));
        for (const std::string& san : game) {
            BookMoves list;
            // The book is asked before the move is made, since it lists moves for the position on
            // the board.
            ASSERT_TRUE(book.listMoves(board, list));
            const Move move = moveOfSan(board, san);
            ASSERT_GE(move.to, 0) << san;
            EXPECT_NE(findListed(list, move), nullptr) << san << " is not in the book";
            ASSERT_TRUE(board.makeMove(move)) << san;
            ++checked;
        }
    }
    // The fixed total of half-moves catches a reader that drops moves unnoticed, which the loop
    // alone would pass.
    EXPECT_EQ(checked, 78);
    std::string problem;
    EXPECT_FALSE(book.takeProblem(problem)) << problem;

    // Drawn games weigh one for each game a move was played in: at the start
    // 1. a4 four times, 1. Nf3 twice, 1. e4 once.
    Board start;
    ASSERT_TRUE(start.setFromFen(nullptr));
    BookMoves list;
    ASSERT_TRUE(book.listMoves(start, list));
    ASSERT_EQ(list.count, 3);
    const BookMove* e4 = findListed(list, moveOfSan(start, "e4"));
    const BookMove* nf3 = findListed(list, moveOfSan(start, "Nf3"));
    const BookMove* a4 = findListed(list, moveOfSan(start, "a4"));
    ASSERT_TRUE(e4 && nf3 && a4);
    // Only ratios are compared, so the scale of the stored weights does not matter; 4 + 2 + 1
    // accounts for all seven games.
    EXPECT_EQ(nf3->weight, 2 * e4->weight);
    EXPECT_EQ(a4->weight, 4 * e4->weight);
}

#endif

}  // namespace

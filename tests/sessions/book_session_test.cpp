// The opening book through both protocols, against the real engine binary
// and a small book written here: the book's moves played at once and said
// so, "bk", analysis without the book, and a book that cannot be used.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "book/polyglot_key.h"
#include "support/engine_process.h"
#include "unit/book_fixture.h"

using morvane::testing::packBookMove;
using morvane::testing::runEngine;

namespace {

constexpr const char* AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
constexpr const char* AfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
// 1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5: White may castle short.
constexpr const char* ItalianGame = "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

// Written once, in a folder whose name has a blank, as users' folders do.
const std::string& smallBook() {
    static const std::string path = [] {
        using morvane::BookEntry;
        using morvane::testing::keyOfFen;
        return morvane::testing::writeBook("small book.bin",
                                           {{keyOfFen(nullptr), packBookMove("e2e4"), 1, 0},
                                            {keyOfFen(AfterE4), packBookMove("e7e5"), 3, 0},
                                            {keyOfFen(AfterE4), packBookMove("c7c5"), 1, 0},
                                            {keyOfFen(AfterE4E5), packBookMove("g1f3"), 5, 0},
                                            // castling as the format writes it: king takes rook
                                            {keyOfFen(ItalianGame), packBookMove("e1h1"), 2, 0}});
    }();
    return path;
}

std::string xboardBookOptions(const std::string& path) {
    return "option Use Book=1\noption Book File=" + path + "\n";
}

std::string uciBookOptions(const std::string& path) {
    return "setoption name OwnBook value true\nsetoption name Book File value " + path + "\n";
}

// Node counts, speeds and times vary with the machine.
std::string withoutCounts(const std::string& text) {
    static const std::regex counts(" (nodes|nps|hashfull|time) [0-9]+");
    return std::regex_replace(text, counts, " $1 *");
}

// The output from the first line that starts with `prefix`.
std::string fromLine(const std::string& output, const std::string& prefix) {
    const std::size_t at = output.find("\n" + prefix);
    return at == std::string::npos ? "" : output.substr(at + 1);
}

TEST(BookSession, XboardPlaysAndListsTheBooksMoves) {
    const std::string input = xboardBookOptions(smallBook()) +
                              "new\npost\nbk\ngo\nbk\nforce\ne7e5\nbk\ngo\nforce\nsetboard " + ItalianGame +
                              "\nbk\ngo\nforce\nsetboard 8/8/8/8/8/8/k7/7K w - - 0 1\nbk\nping 1\n";
    const auto result = runEngine(input);
    EXPECT_EQ(result.output,
              " e4 100% (weight 1)\n\n"
              "0 0 0 0 e4 (book move, weight 100%)\nmove e2e4\n"
              " e5 75% (weight 3)\n c5 25% (weight 1)\n\n"
              " Nf3 100% (weight 5)\n\n"
              "0 0 0 0 Nf3 (book move, weight 100%)\nmove g1f3\n"
              " O-O 100% (weight 2)\n\n"
              "0 0 0 0 O-O (book move, weight 100%)\nmove e1g1\n"
              " no book move in this position\n\n"
              "pong 1\n");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(BookSession, XboardWithoutThinkingOutputPlaysTheMoveAlone) {
    const auto result = runEngine(xboardBookOptions(smallBook()) + "new\ngo\nping 1\n");
    EXPECT_EQ(result.output, "move e2e4\npong 1\n");
}

TEST(BookSession, XboardWithTheBookOffPlaysAsWithout) {
    const std::string game = "new\nsd 3\ngo\nb8c6\nbk\nping 1\n";
    const auto without = runEngine(game);
    const auto off = runEngine("option Use Book=0\noption Book File=" + smallBook() + "\n" + game);
    EXPECT_EQ(off.output, without.output);
    EXPECT_EQ(off.output.find("book move"), std::string::npos);
    EXPECT_NE(off.output.find(" no book\n\n"), std::string::npos) << off.output;
}

TEST(BookSession, XboardToldOnceOfABookItCannotUse) {
    // The engine searches instead (sd 1 plays Nf3), every game.
    const std::string missing = morvane::testing::tempPath("missing book.bin");
    const auto result = runEngine(xboardBookOptions(missing) + "new\nsd 1\ngo\nnew\nsd 1\ngo\nbk\nping 1\n");
    EXPECT_EQ(result.output, "telluser Book not used: " + missing +
                                 " cannot be opened\nmove g1f3\nmove g1f3\n no book\n\npong 1\n");
}

TEST(BookSession, XboardAnalysisIgnoresTheBook) {
    const auto result =
        runEngine(xboardBookOptions(smallBook()) + "new\npost\nsd 3\nanalyze\nexit\nping 1\n");
    EXPECT_EQ(result.output.find("book"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("pong 1"), std::string::npos);
}

TEST(BookSession, XboardPondersNotOnAReplyTheBookAnswers) {
    // Re8+ leaves Black one reply, Rxe8, and the book answers that at once:
    // no ponder search (its "Hint:") may take the book's place.
    const std::string check = "r6k/6pp/8/8/8/8/8/4R1K1 w - - 0 1";
    const std::string afterReply = "4r2k/6pp/8/8/8/8/8/6K1 w - - 0 2";
    const std::string path = morvane::testing::writeBook(
        "check book.bin", {{morvane::testing::keyOfFen(check.c_str()), packBookMove("e1e8"), 1, 0},
                           {morvane::testing::keyOfFen(afterReply.c_str()), packBookMove("g1f2"), 1, 0}});
    const auto result =
        runEngine(xboardBookOptions(path) + "new\nforce\nsetboard " + check + "\nhard\ngo\na8e8\nping 1\n");
    // Past the book the engine ponders as usual.
    EXPECT_EQ(result.output.substr(0, 20), "move e1e8\nmove g1f2\n") << result.output;
}

TEST(BookSession, UciAnswersFromTheBookButNotInAnalysis) {
    const std::string input = "uci\n" + uciBookOptions(smallBook()) +
                              "isready\nposition startpos\ngo wtime 1000 btime 1000\n"
                              "position startpos moves e2e4 e7e5\ngo depth 1\n"
                              "position fen " +
                              ItalianGame +
                              "\ngo movetime 50\n"
                              "position startpos moves e2e4 e7e5\ngo infinite\nstop\nquit\n";
    const auto result = runEngine(input);
    const std::string answers = fromLine(result.output, "readyok");
    const std::string books =
        "readyok\n"
        "info string book move e2e4, weight 100%\nbestmove e2e4\n"
        "info string book move g1f3, weight 100%\nbestmove g1f3\n"
        "info string book move e1g1, weight 100%\nbestmove e1g1\n";
    ASSERT_EQ(answers.substr(0, books.size()), books) << result.output;
    // "go infinite" is an analysis: it searches.
    const std::string analysis = answers.substr(books.size());
    EXPECT_NE(analysis.find("info depth 1 "), std::string::npos) << analysis;
    EXPECT_EQ(analysis.find("book"), std::string::npos) << analysis;
    EXPECT_NE(analysis.find("bestmove "), std::string::npos) << analysis;
}

TEST(BookSession, UciSearchMovesAreSearchedNotTakenFromTheBook) {
    // The book's e2e4 is not among the moves the GUI asked for.
    const auto result = runEngine("uci\n" + uciBookOptions(smallBook()) +
                                  "position startpos\ngo depth 2 searchmoves d2d4 g1f3\n");
    EXPECT_EQ(result.output.find("book move"), std::string::npos) << result.output;
    EXPECT_TRUE(result.output.find("bestmove d2d4") != std::string::npos ||
                result.output.find("bestmove g1f3") != std::string::npos)
        << result.output;
}

TEST(BookSession, UciToldOnceOfABookItCannotUse) {
    const std::string ragged = morvane::testing::tempPath("ragged book.bin");
    morvane::testing::writeBytes(ragged, "not a book");
    const auto result = runEngine("uci\n" + uciBookOptions(ragged) +
                                  "isready\nposition startpos\ngo depth 1\nisready\ngo depth 1\nquit\n");
    EXPECT_EQ(
        withoutCounts(fromLine(result.output, "info string Book")),
        "info string Book not used: " + ragged +
            " is not a book: 10 bytes, not a whole number of 16-byte entries\nreadyok\n"
            "info depth 1 seldepth 1 score cp 18 nodes * nps * hashfull * time * pv g1f3\nbestmove "
            "g1f3\nreadyok\n"
            "info depth 1 seldepth 1 score cp 18 nodes * nps * hashfull * time * pv g1f3\nbestmove g1f3\n")
        << result.output;
}

}  // namespace

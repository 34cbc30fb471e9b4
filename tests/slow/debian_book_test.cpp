// Debian's book read by the engine against polyglot's own listing of it:
// every line of polyglot's dump-book, for both colours, replayed move by
// move; at each book move of the dumped colour the engine lists that move
// with the share of the weights that polyglot prints.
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

std::string withoutMarks(std::string san) {
    while (!san.empty() && (san.back() == '+' || san.back() == '#')) san.pop_back();
    return san;
}

// The square a SAN move goes to, -1 for castling.
int destinationOf(std::string san) {
    san = withoutMarks(san);
    const std::size_t promotion = san.find('=');
    if (promotion != std::string::npos) san.resize(promotion);
    if (san.size() < 2 || san[0] == 'O') return -1;
    return makeSquare(san[san.size() - 2] - 'a', san[san.size() - 1] - '1');
}

Move moveOfSan(Board& board, const std::string& san) {
    const int to = destinationOf(san);
    MovesGenerator generator(board);
    for (;;) {
        const Move move = generator.nextMove();
        if (move.to < 0) return Move{};
        // Writing SAN is the dear part: only for the moves that can match.
        if (to >= 0 && move.to != to) continue;
        const bool legal = board.makeMove(move);
        board.unmakeMove();
        char text[SanBufferSize];
        if (legal && formatSan(board, move, text) && withoutMarks(text) == withoutMarks(san)) return move;
    }
}

struct DumpMove {
    std::string san;
    int percent = -1;  // -1: a move of the other colour
};

// "12: 1. e4{39%} a6 2. d4{100%} ... {trans: line=3, ply=7}"; a line may end
// with such a note in braces instead.
std::vector<DumpMove> parseLine(const std::string& line) {
    std::vector<DumpMove> moves;
    std::istringstream words(line);
    std::string word;
    words >> word;  // the line number
    while (words >> word) {
        if (word[0] == '{') break;  // {trans: ...}, {cycle: ...}
        if (word.back() == '.') continue;
        DumpMove move;
        const std::size_t brace = word.find('{');
        move.san = word.substr(0, brace);
        if (brace != std::string::npos) move.percent = std::atoi(word.c_str() + brace + 1);
        moves.push_back(move);
    }
    return moves;
}

TEST(DebianBook, EveryLineOfPolyglotsDumpGivesTheBooksMovesAndShares) {
    const std::string polyglot = "/usr/games/polyglot";
    if (!std::filesystem::exists(DebianBookPath) || !std::filesystem::exists(polyglot))
        GTEST_SKIP() << "needs gnuchess-book and polyglot";
    // Some 16 s: the 64-bit build runs it, the 32-bit one has the quick tests.
    if (sizeof(void*) != 8) GTEST_SKIP() << "run by the 64-bit build";
    OpeningBook book(1);
    book.configure(true, DebianBookPath, MaxBookVariety);
    long positions = 0, bookMoves = 0;
    for (const char* colour : {"white", "black"}) {
        const std::string dump = morvane::testing::tempPath(std::string("dump_") + colour + ".txt");
        const std::string command = polyglot + " dump-book -bin " + DebianBookPath + " -color " + colour +
                                    " -out " + dump + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(dump);
        std::string line;
        std::getline(in, line);  // the title
        Board board;
        ASSERT_TRUE(board.setFromFen(nullptr));
        std::vector<std::string> played;
        while (std::getline(in, line)) {
            const std::vector<DumpMove> moves = parseLine(line);
            // The lines come in tree order: replay only past the shared start.
            std::size_t shared = 0;
            while (shared < played.size() && shared < moves.size() && played[shared] == moves[shared].san)
                ++shared;
            while (played.size() > shared) {
                board.unmakeMove();
                played.pop_back();
            }
            for (std::size_t i = shared; i < moves.size(); ++i) {
                const DumpMove& dumped = moves[i];
                const Move move = moveOfSan(board, dumped.san);
                ASSERT_GE(move.to, 0) << line << ": " << dumped.san;
                if (dumped.percent >= 0) {
                    BookMoves list;
                    ASSERT_TRUE(book.listMoves(board, list));
                    const BookMove* found = nullptr;
                    uint32_t total = 0;
                    for (int k = 0; k < list.count; ++k) {
                        total += list.moves[k].weight;
                        if (list.moves[k].move.sameAs(move)) found = &list.moves[k];
                    }
                    ASSERT_NE(found, nullptr) << line << ": " << dumped.san;
                    const double percent = 100.0 * found->weight / total;
                    EXPECT_NEAR(percent, dumped.percent, 1.0) << line << ": " << dumped.san;
                    ++bookMoves;
                }
                ASSERT_TRUE(board.makeMove(move)) << line << ": " << dumped.san;
                played.push_back(dumped.san);
                ++positions;
            }
        }
    }
    std::string problem;
    EXPECT_FALSE(book.takeProblem(problem)) << problem;
    std::cout << positions << " positions replayed, " << bookMoves << " book moves compared\n";
    EXPECT_GT(bookMoves, 100000);
}

#endif

}  // namespace

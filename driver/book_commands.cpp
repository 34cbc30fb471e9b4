// The opening book in the xboard front-end: a book move played at once,
// the "bk" listing of the position's book moves, and the one report of a
// book that cannot be used.
#include <algorithm>
#include <cstdio>
#include <string>

#include "driver/coordinate_move.h"
#include "driver/xboard_driver.h"
#include "record/san.h"

namespace morvane {

namespace {

// A weight as a whole percentage of the weights the book may play.
int percentOf(uint32_t weight, uint32_t total) {
    return total == 0 ? 0 : int((uint64_t(weight) * 100 + total / 2) / total);
}

}  // namespace

void XboardDriver::configureBook() {
    book.configure(options.number(OptionId::UseBook) != 0, options.text(OptionId::BookFile),
                   int(options.number(OptionId::BookVariety)));
}

void XboardDriver::reportBookProblem() {
    std::string problem;
    if (book.takeProblem(problem)) writeLine(("telluser Book not used: " + problem).c_str());
}

bool XboardDriver::playBookMove(char* moveLine, int& state, bool& whiteMoved) {
    configureBook();
    if (!book.isEnabled()) return false;
    Board& board = player.board;
    BookMoves list;
    int chosen = -1;
    const bool found = book.chooseMove(board, list, chosen);
    reportBookProblem();
    if (!found) return false;
    const BookMove& pick = list.moves[chosen];
    char san[SanBufferSize];
    if (post && formatSan(board, pick.move, san)) {
        char line[96];
        std::snprintf(line, sizeof line, "0 0 0 0 %s (book move, weight %d%%)", san,
                      percentOf(pick.weight, list.playableWeight));
        writeLine(line);
    }
    whiteMoved = board.sideToMove == White;
    if (!board.makeMove(pick.move)) {
        // The book's moves were tried on this board: this does not happen.
        board.unmakeMove();
        return false;
    }
    board.updateGameEnd();
    prediction = Prediction{};
    state = board.state;
    return formatCoordinateMove(pick.move, moveLine, true);
}

bool XboardDriver::bookAnswers() {
    configureBook();
    if (!book.isEnabled()) return false;
    BookMoves list;
    const bool usable = book.listMoves(player.board, list);
    reportBookProblem();
    return usable && list.playableWeight > 0;
}

void XboardDriver::handleBook(const Command&) {
    // The protocol's form: lines that start with a blank, then an empty one.
    // During a search the board is the search's, not the game's.
    if (thinking) {
        writeLine(" the book is shown when the engine is not thinking");
        writeLine("");
        return;
    }
    configureBook();
    BookMoves list;
    const bool usable = book.isEnabled() && positionValid && book.listMoves(player.board, list);
    reportBookProblem();
    if (!usable) {
        writeLine(" no book");
    } else if (list.count == 0) {
        writeLine(" no book move in this position");
    } else {
        // Heaviest first; the book's order among equals.
        BookMove* moves = list.moves;
        std::stable_sort(moves, moves + list.count,
                         [](const BookMove& a, const BookMove& b) { return a.weight > b.weight; });
        for (int i = 0; i < list.count; ++i) {
            char san[SanBufferSize];
            if (!formatSan(player.board, moves[i].move, san)) continue;
            char line[96];
            if (moves[i].repeats)
                std::snprintf(line, sizeof line, " %s (weight %u, repeats a position: not played)", san,
                              unsigned(moves[i].weight));
            else
                std::snprintf(line, sizeof line, " %s %d%% (weight %u)", san,
                              percentOf(moves[i].weight, list.playableWeight), unsigned(moves[i].weight));
            writeLine(line);
        }
    }
    writeLine("");
}

}  // namespace morvane

// The opening book in the xboard front-end: the line of a book move played
// and the "bk" listing of the position's book moves.
#include <algorithm>
#include <cstdio>
#include <string>

#include "driver/coordinate_move.h"
#include "driver/xboard_driver.h"
#include "record/san.h"

namespace morvane {

void XboardDriver::showBookMove(const BookPick& pick) {
    char san[SanBufferSize];
    if (!post || !formatSan(player.board, pick.move, san)) return;
    char line[96];
    std::snprintf(line, sizeof line, "0 0 0 0 %s (book move, weight %d%%)", san, pick.percent);
    writeLine(line);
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
                              bookWeightPercent(moves[i].weight, list.playableWeight),
                              unsigned(moves[i].weight));
            writeLine(line);
        }
    }
    writeLine("");
}

}  // namespace morvane

// The engine's opening book: the settings the front-ends give it (on or
// off, the file, the variety), the open book file, the random choice of a
// move, and the one report of a book that cannot be used. Each front-end
// owns one; the search never sees it.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "book/book_choice.h"
#include "book/book_moves.h"
#include "book/polyglot_file.h"

namespace morvane {

// The book Debian's gnuchess-book package installs.
inline constexpr const char* DebianBookPath = "/usr/share/games/gnuchess/book.bin";

// The Debian book's path when it is there, else empty: the file option's default.
std::string defaultBookFile();

// What a book offers in one position: the moves and the sum of the weights
// of those it may play.
struct BookMoves {
    BookMove moves[BookMoveLimit];
    int count = 0;
    uint32_t playableWeight = 0;
};

class OpeningBook {
  public:
    explicit OpeningBook(uint64_t seed);
    OpeningBook(const OpeningBook&) = delete;
    OpeningBook& operator=(const OpeningBook&) = delete;

    // Takes the front-end's settings. A file that changed, or a book
    // switched on again, is opened at its next use.
    void configure(bool enabled, const std::string& path, int variety);
    bool isEnabled() const { return enabled; }
    // On and its file usable; opens the file on the first call after a change.
    bool isUsable();

    // The book's legal moves for the position; false (none listed) when the
    // book is off or cannot be used. The Board is changed and restored.
    bool listMoves(Board& board, BookMoves& list);

    // A move to play from the book, with its list; false when the book is
    // off, cannot be used, or has no move here that it may play.
    bool chooseMove(Board& board, BookMoves& list, int& chosen);

    // Why the book cannot be used, once: true the first time after the
    // problem was found, false afterwards and while there is none.
    bool takeProblem(std::string& text);

  private:
    bool enabled = false;
    std::string path;
    int variety = MaxBookVariety;
    enum class FileState { Closed, Open, Failed } fileState = FileState::Closed;
    PolyglotFile file;
    std::string problem;
    bool problemReported = true;
    BookRandom random;
    BookEntry entries[BookMoveLimit];
};

}  // namespace morvane

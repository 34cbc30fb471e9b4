// FEN reading, set-up checks and writing back. An accepted text must give a
// consistent Board whose FEN, read again, gives the same position and the
// same text; the same pieces placed one by one as an edit does, then
// checked, must give the same position too.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "board/consistency.h"
#include "fuzz_support.h"

using namespace morvane;
using namespace morvane::fuzz;

namespace {

constexpr size_t FenBufferSize = 128;  // what toFen asks of its callers

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Board board;
    static Board again;
    static Board edited;
    // On the heap at its exact size, so that a write past it is caught.
    static const std::unique_ptr<char[]> written(new char[FenBufferSize]);
    static const std::unique_ptr<char[]> rewritten(new char[FenBufferSize]);

    // A zero byte ends the text, as it ends a protocol line.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string difference;
    if (!board.setFromFen(text.c_str())) {
        if (board.state != Unset) fail("a refused text left a state", text);
        return 0;
    }
    if (board.state == Unset) fail("an accepted text left no state", text);
    if (!isBoardConsistent(board)) fail("inconsistent board", text);

    if (!board.toFen(written.get())) fail("toFen refused", text);
    if (!again.setFromFen(written.get())) fail("the written FEN is refused", text + "\n" + written.get());
    if (!samePosition(board, again, difference))
        fail("the written FEN reads back to another position", text + "\n" + written.get() + "\n" + difference);
    again.toFen(rewritten.get());
    if (std::strcmp(written.get(), rewritten.get()) != 0)
        fail("the FEN changes when written again", std::string(written.get()) + "\n" + rewritten.get());

    // The checks again on the finished position change nothing.
    again.finishSetup();
    if (!samePosition(board, again, difference)) fail("finishSetup twice differs", text + "\n" + difference);

    // Piece by piece in reading order, with the flags and fields the text set.
    edited.clearForEdit(board.sideToMove);
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            const uint8_t code = board.squares[makeSquare(file, rank)];
            if (isEmptyCode(code)) continue;
            PieceEntry entry = board.pieces[codeColour(code)][codeIndex(code)];
            entry.index = -1;
            if (!edited.placePiece(entry)) fail("placePiece refused a piece of an accepted text", text);
        }
    }
    edited.enPassantIndex = board.enPassantIndex;
    edited.halfmoveClock = board.halfmoveClock;
    edited.fullmoveNumber = board.fullmoveNumber;
    if (!edited.finishSetup()) fail("the placed pieces are refused", text);
    if (!samePosition(board, edited, difference))
        fail("placing the pieces gives another position", text + "\n" + difference);
    return 0;
}

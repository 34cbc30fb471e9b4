// FEN reading, set-up checks and writing back. An accepted text must give a
// consistent Board whose FEN, read again, gives the same position and the
// same text; the same pieces placed one by one as an edit does, then
// checked, must give the same position too. The written FEN must also say
// what the text said: the same pieces on the same squares, the same side
// to move, the castling rights whose king and rook are at home and no
// others, the en-passant square or none, and the clocks where the text
// gave them as plain numbers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/consistency.h"
#include "fuzz_support.h"

using namespace morvane;
using namespace morvane::fuzz;

namespace {

constexpr size_t FenBufferSize = 128;  // what toFen asks of its callers

bool isFieldSeparator(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= 32 || u > 127;
}

// A FEN cut into its placement, expanded to 64 characters (rank 8 first,
// '.' for empty), and its other fields.
struct FenFields {
    std::string squares;
    std::vector<std::string> fields;
};

// False when the placement is not eight ranks of eight squares.
bool splitFen(const std::string& text, FenFields& out) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    for (int rank = 0; rank < 8; ++rank) {
        if (rank > 0 && (i >= text.size() || text[i++] != '/')) return false;
        size_t filled = 0;
        while (filled < 8 && i < text.size()) {
            const char c = text[i++];
            if (c >= '1' && c <= '8')
                out.squares.append(size_t(c - '0'), '.');
            else
                out.squares += c;
            filled = out.squares.size() - size_t(rank) * 8;
        }
        if (filled != 8) return false;
    }
    for (;;) {
        while (i < text.size() && isFieldSeparator(text[i]) && text[i] != '\0') ++i;
        if (i >= text.size() || text[i] == '\0') break;
        size_t end = i;
        while (end < text.size() && !isFieldSeparator(text[end])) ++end;
        out.fields.push_back(text.substr(i, end - i));
        i = end;
    }
    return true;
}

bool isPlainNumber(const std::string& field, size_t longest) {
    if (field.empty() || field.size() > longest) return false;
    for (char c : field)
        if (c < '0' || c > '9') return false;
    return true;
}

// What the text said against what the Board wrote.
void compareWithText(const std::string& text, const std::string& written) {
    FenFields given, back;
    if (!splitFen(text.c_str(), given)) fail("an accepted text without eight ranks of eight squares", text);
    if (!splitFen(written, back) || back.fields.size() != 5) fail("a written FEN out of form", written);
    const std::string both = text + "\n" + written;
    if (given.squares != back.squares) fail("the pieces differ from the text's", both);
    // Fields run together ("w-") or cut short ("e3x") are read otherwise:
    // the comparison stops at the first field not in its normal form.
    if (given.fields.empty() || (given.fields[0] != "w" && given.fields[0] != "b")) return;
    if (given.fields[0] != back.fields[0]) fail("the side to move differs", both);
    if (given.fields.size() < 2 ||
        (given.fields[1] != "-" && given.fields[1].find_first_not_of("KQkq") != std::string::npos))
        return;
    // squares[0] is a8, squares[56] a1.
    auto at = [&given](int file, int rankFromTop) { return given.squares[size_t(rankFromTop * 8 + file)]; };
    const std::string& rights = given.fields[1];
    for (const char right : std::string("KQkq")) {
        const bool white = right == 'K' || right == 'Q';
        const int row = white ? 7 : 0;
        const int rookFile = (right == 'K' || right == 'k') ? 7 : 0;
        const bool inPlace = at(4, row) == (white ? 'K' : 'k') && at(rookFile, row) == (white ? 'R' : 'r');
        const bool asked = rights != "-" && rights.find(right) != std::string::npos;
        const bool kept = back.fields[1].find(right) != std::string::npos;
        if (kept != (asked && inPlace)) fail("a castling right kept or dropped wrongly", both);
    }
    const std::string& passed = given.fields.size() >= 3 ? given.fields[2] : std::string();
    const bool isSquare =
        passed.size() == 2 && passed[0] >= 'a' && passed[0] <= 'h' && passed[1] >= '1' && passed[1] <= '8';
    if (passed != "-" && !isSquare) return;
    const std::string& square = back.fields[2];
    if (square != "-" && square != given.fields[2]) fail("an en-passant square from nowhere", both);
    if (given.fields.size() < 5) return;
    if (isPlainNumber(given.fields[3], 4) && isPlainNumber(given.fields[4], 8) &&
        (std::stoi(given.fields[3]) != std::stoi(back.fields[3]) ||
         std::stoi(given.fields[4]) != std::stoi(back.fields[4])))
        fail("the clocks differ from the text's", both);
}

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
    compareWithText(text, written.get());
    if (!again.setFromFen(written.get())) fail("the written FEN is refused", text + "\n" + written.get());
    if (!samePosition(board, again, difference))
        fail("the written FEN reads back to another position",
             text + "\n" + written.get() + "\n" + difference);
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

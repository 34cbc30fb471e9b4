// morvane-perft DEPTH [FEN] [--divide] [--chess960]: counts the leaves of the
// legal move tree. The draw rules do not stop the count. Speed goes to
// standard error. Arguments it cannot use get the usage line and exit code 2;
// --help gets it on standard output and exit code 0.
// A Fischer random FEN (file letters for castling, or KQkq with the king or a
// castling rook off its normal square) is counted by those rules; --chess960
// asks for them for any FEN.
#include "movegen/perft.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "driver/coordinate_move.h"

using namespace morvane;

namespace {

// Fischer random rules when the castling rights cannot be normal chess ones.
bool needsChess960(const char* fen) {
    Board probe;
    probe.chess960 = true;
    if (!probe.setFromFen(fen)) return false;
    for (int colour = Black; colour <= White; ++colour)
        for (int side = 0; side < 2; ++side) {
            if (!probe.castlingRightAvailable(colour, side)) continue;
            const int back = colour == White ? 0 : 56;
            if (probe.kingSquare(colour) != back + 4 ||
                probe.castlingRooks[colour][side] != back + (side ? 0 : 7))
                return true;
        }
    return false;
}

constexpr const char* Usage =
    "usage: morvane-perft DEPTH [FEN] [--divide] [--chess960]   (DEPTH from 0 to 64)\n";
constexpr const char* Help =
    "Counts the leaves of the legal move tree DEPTH plies deep, from FEN (default: the start).\n"
    "  --divide    the count below each legal move too\n"
    "  --chess960  Fischer random castling rules (found by themselves in a Fischer random FEN)\n";

// A whole decimal number from 0 to 64, or -1.
int parseDepth(const char* text) {
    if (*text == '\0' || std::strlen(text) > 2) return -1;
    int value = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return -1;
        value = value * 10 + (*text - '0');
    }
    return value <= 64 ? value : -1;
}

int refuse(const char* what, const char* argument) {
    std::fprintf(stderr, "morvane-perft: %s '%s'\n%s", what, argument, Usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool divide = false, chess960 = false;
    int depth = -1;
    std::string fen;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--divide") == 0) {
            divide = true;
        } else if (std::strcmp(argv[i], "--chess960") == 0) {
            chess960 = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            std::fputs(Help, stdout);
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return refuse("unknown option", argv[i]);
        } else if (depth < 0) {
            depth = parseDepth(argv[i]);
            if (depth < 0) return refuse("not a depth from 0 to 64:", argv[i]);
        } else {
            if (!fen.empty()) fen += ' ';
            fen += argv[i];
        }
    }
    if (depth < 0) {
        std::fputs(Usage, stderr);
        return 2;
    }

    Board board;
    board.ruleDrawsDisabled = true;
    board.chess960 = chess960 || (!fen.empty() && needsChess960(fen.c_str()));
    if (!board.setFromFen(fen.empty() ? nullptr : fen.c_str()))
        return refuse("invalid position", fen.c_str());

    const auto start = std::chrono::steady_clock::now();
    uint64_t total = 0;
    if (depth == 0) {
        total = 1;
    } else if (divide) {
        total = perftDivide(board, depth, [](const Move& move, uint64_t nodes) {
            char text[CoordinateBufferSize];
            formatCoordinateMove(move, text, false);
            std::printf("%s: %llu\n", text, static_cast<unsigned long long>(nodes));
        });
    } else {
        total = perftCount(board, depth);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("total %llu\n", static_cast<unsigned long long>(total));
    std::fprintf(stderr, "%.3f s, %.0f nodes/s\n", seconds, seconds > 0 ? double(total) / seconds : 0.0);
    return 0;
}

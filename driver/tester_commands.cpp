/*
 * Runs the bench and prints a perft count, the board and the evaluation as plain text. The bench
 * searches on a Player built for it and perft counts on a board set up from the FEN, so neither
 * disturbs the game in progress; the other two only read the board they are given. Text goes to
 * the streams passed in, which lets the UCI driver gather the bench's refusals and put its own
 * prefix on each line.
 */
#include "driver/tester_commands.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "board/board.h"
#include "driver/coordinate_move.h"
#include "eval/eval_terms.h"
#include "movegen/perft.h"
#include "search/bench.h"
#include "search/player.h"

namespace morvane {

int runBenchCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    BenchSettings settings;
    std::string refusal;
    // Checked before the Player is built, so a mistyped argument costs no hash tables.
    if (!parseBenchArguments(arguments, settings, refusal)) {
        err << refusal << '\n' << "usage: bench [depth] [threads] [hash]\n" << std::flush;
        return 2;
    }
    // A Player of its own: the bench is the same whatever the game's
    // options and tables hold.
    std::unique_ptr<Player> player;
    try {
        player = std::make_unique<Player>();
    } catch (const std::bad_alloc&) {
        err << "bench: not enough memory for the hash tables\n" << std::flush;
        return 1;
    }
    BenchTotals totals;
    const int count = benchPositionCount();
    const bool done = runBench(*player, settings, totals, refusal, [&](const BenchPosition& position) {
        // No "nodes" beside a number here: a reader that takes the first
        // such number in the output must find the total.
        char line[96];
        std::snprintf(line, sizeof line, "position %2d of %d: depth %2d, score %6d, %10lld searched",
                      position.index, count, position.depth, position.score,
                      static_cast<long long>(position.nodes));
        // Flushed line by line, so that progress shows while a long bench is still running.
        out << line << '\n' << std::flush;
    });
    // By now refusal holds the reason runBench gave. Returning here keeps the totals out, so a
    // reader finds no "nodes" line for a bench that did not finish.
    if (!done) {
        err << refusal << '\n' << std::flush;
        return 1;
    }
    // The time between the two: a reader that joins the lines must not
    // pair the total with "nps".
    out << "nodes " << totals.nodes << '\n'
        << "time " << totals.milliseconds << " ms\n"
        << "nps " << totals.nodesPerSecond() << '\n'
        << std::flush;
    return 0;
}

namespace {

constexpr int FenSize = 128;

// Needs room for three characters. Files and ranks count from 0: file 4 and rank 3 give "e4".
void squareName(int square, char* text) {
    text[0] = char('a' + fileOf(square));
    text[1] = char('1' + rankOf(square));
    text[2] = '\0';
}

}  // namespace

// The depth is not tested here; handlePerft lets only 1 to MaxPly through.
void writePerft(const Board& board, int depth, std::ostream& out) {
    // A copy of the position alone, without the game's moves: repetitions
    // and the fifty-move rule do not stop a count.
    char fen[FenSize];
    Board scratch;
    scratch.ruleDrawsDisabled = true;
    scratch.chess960 = board.chess960;
    // The order matters: toFen fills the buffer that setFromFen then reads.
    if (!board.toFen(fen) || !scratch.setFromFen(fen)) {
        out << "info string go perft: no position to count\n" << std::flush;
        return;
    }
    // The callback writes a root move's line during the count, so the total can only follow them.
    const uint64_t total = perftDivide(scratch, depth, [&out](const Move& move, uint64_t nodes) {
        char text[CoordinateBufferSize];
        formatCoordinateMove(move, text, false);
        out << text << ": " << nodes << '\n';
    });
    out << "\nNodes searched: " << total << "\n\n" << std::flush;
}

void writeBoard(const Board& board, std::ostream& out) {
    char letters[64];
    for (char& letter : letters) letter = ' ';
    for (int colour = Black; colour <= White; ++colour)
        for (const PieceEntry& piece : board.pieces[colour]) {
            // Such an entry stands on no square, and a negative one would index outside letters.
            if (piece.type == NoPiece || piece.square < 0) continue;
            const char letter = pieceLetter(piece.type);
            // Black's letters are shifted to lower case, as in a FEN: 'N' becomes 'n'.
            letters[piece.square] = colour == White ? letter : char(letter - 'A' + 'a');
        }
    const char* rule = " +---+---+---+---+---+---+---+---+\n";
    out << '\n' << rule;
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) out << " | " << letters[makeSquare(file, rank)];
        out << " | " << char('1' + rank) << '\n' << rule;
    }
    out << "   a   b   c   d   e   f   g   h\n\n";
    char fen[FenSize];
    out << "Fen: " << (board.toFen(fen) ? fen : "(none)") << '\n';
    char key[20];
    // Sixteen digits with leading zeros, so that keys compare as text; with the terminator they
    // take 17 of the 20 characters.
    std::snprintf(key, sizeof key, "%016" PRIX64, board.hashKey);
    out << "Key: " << key << '\n';
    out << "Checkers:";
    const int opponent = opposite(board.sideToMove);
    for (int i = 0; i < board.checkCount; ++i) {
        // A checker is an index into the opponent's piece list, not a square, so the square is
        // looked up there.
        char name[3];
        squareName(board.pieces[opponent][board.checkers[i]].square, name);
        out << ' ' << name;
    }
    out << '\n' << std::flush;
}

void writeEvaluation(const Board& board, std::ostream& out) {
    const EvalTerms terms = explainEvaluation(board);
    auto signedText = [](int value) {
        char text[16];
        // A plus marks gains only: 35 gives "+35", 0 gives "0" and -35 gives "-35".
        std::snprintf(text, sizeof text, value > 0 ? "%+d" : "%d", value);
        return std::string(text);
    };
    char line[96];
    // A finished game has no table of terms, but the evaluation line below is still written.
    if (terms.kind == EvalTerms::Finished) {
        out << "The game is over in this position (a mate or a draw by the rules).\n";
    } else {
        out << "Centipawns, each colour's share and White's total:\n";
        std::snprintf(line, sizeof line, "%-12s %8s %8s %8s", "Term", "White", "Black", "Total");
        out << line << '\n';
        for (int i = 0; i < terms.count; ++i) {
            const EvalTerm& term = terms.terms[i];
            // A term that is not split by colour leaves two blank columns, which keeps its total
            // under "Total".
            if (term.perColour)
                std::snprintf(line, sizeof line, "%-12s %8d %8d %8s", term.name, term.white, term.black,
                              signedText(term.net()).c_str());
            else
                std::snprintf(line, sizeof line, "%-12s %8s %8s %8s", term.name, "", "",
                              signedText(term.net()).c_str());
            out << line << '\n';
        }
        std::snprintf(line, sizeof line, "%-12s %8s %8s %8s", "Sum", "", "",
                      signedText(terms.whiteView).c_str());
        out << line << '\n';
        if (terms.halved) out << "A position seen before: the score for the side to move is halved.\n";
    }
    // The score is seen from the side to move: +40 with Black to move is -40 for White.
    const int white = board.sideToMove == White ? terms.sideToMove : -terms.sideToMove;
    out << "Evaluation: " << signedText(terms.sideToMove) << " for the side to move ("
        << (board.sideToMove == White ? "White" : "Black") << "), " << signedText(white) << " for White\n"
        << std::flush;
}

}  // namespace morvane

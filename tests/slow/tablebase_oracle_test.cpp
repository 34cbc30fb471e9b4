// The engine's reading of the endgame tables against Debian's fathom tool:
// for random positions of 3 and 4 pieces, either side to move, some with an
// en passant capture and many near the fifty-move limit, the root keeps
// exactly the moves fathom lists under the best result, the position's
// result is fathom's, and the search's probe agrees where it may probe.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "movegen/moves_generator.h"
#include "record/san.h"
#include "tablebase_fixture.h"

using namespace morvane;
using namespace morvane::testing;

namespace {

#ifndef _WIN32

constexpr const char* FathomProgram = "/usr/games/fathom";

// What fathom says of a position.
struct FathomAnswer {
    bool probed = false;
    std::string wdl;
    std::set<std::string> winning, drawing, losing;
    // The moves its distance probe ranks first (1000: a win within 99
    // plies of distance and counter).
    std::set<std::string> certain;
};

std::set<std::string> moveList(const std::string& text) {
    std::set<std::string> moves;
    std::stringstream in(text);
    std::string move;
    while (std::getline(in, move, ',')) {
        while (!move.empty() && move.front() == ' ') move.erase(move.begin());
        if (!move.empty()) moves.insert(move);
    }
    return moves;
}

std::string tagValue(const std::string& output, const std::string& tag) {
    const std::string key = "[" + tag + " \"";
    const std::size_t at = output.find(key);
    if (at == std::string::npos) return "?";
    const std::size_t start = at + key.size();
    return output.substr(start, output.find('"', start) - start);
}

FathomAnswer askFathom(const std::string& tables, const std::string& fen) {
    FathomAnswer answer;
    const std::string command = std::string(FathomProgram) + " --path=" + tables + " '" + fen + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return answer;
    std::string output;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
    pclose(pipe);
    if (output.find("[WDL \"") == std::string::npos) return answer;
    answer.probed = true;
    answer.wdl = tagValue(output, "WDL");
    answer.winning = moveList(tagValue(output, "WinningMoves"));
    answer.drawing = moveList(tagValue(output, "DrawingMoves"));
    answer.losing = moveList(tagValue(output, "LosingMoves"));
    // "Qe4 rank = 1000 score=31744", the distance probe's lines before the
    // win-draw-loss probe's.
    std::stringstream lines(output.substr(0, output.find("moves returned from WDL probe")));
    const std::regex rank("^(\\S+) rank = 1000 .*");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, rank)) answer.certain.insert(m[1]);
    }
    return answer;
}

const char* resultName(TableResult result) {
    switch (result) {
        case TableResult::Win:
            return "Win";
        case TableResult::CursedWin:
            return "CursedWin";
        case TableResult::Draw:
            return "Draw";
        case TableResult::BlessedLoss:
            return "BlessedLoss";
        case TableResult::Loss:
            return "Loss";
        default:
            return "failed";
    }
}

std::string coordinateText(const Move& move) {
    std::string text;
    for (int square : {int(move.from), int(move.to)}) {
        text += char('a' + fileOf(square));
        text += char('1' + rankOf(square));
    }
    if (move.promotion) text += " nbrq"[move.promotion - 1];
    return text;
}

// The spellings fathom may give a move: its SAN without check marks, and
// for a piece move every way of telling it from another (fathom tells two
// bishops on a7 and d8 apart by rank, "B7b6", where SAN takes the file).
std::set<std::string> spellings(Board& board, const Move& move) {
    char text[16];
    if (!formatSan(board, move, text)) return {};
    std::string san = text;
    while (!san.empty() && (san.back() == '+' || san.back() == '#')) san.pop_back();
    std::set<std::string> all{san};
    if (san[0] >= 'A' && san[0] <= 'Z' && san[0] != 'O') {
        const std::size_t capture = san.find('x');
        const std::string rest = san.substr(capture != std::string::npos ? capture : san.size() - 2);
        const std::string from =
            std::string(1, char('a' + fileOf(move.from))) + char('1' + rankOf(move.from));
        for (const std::string& mark : {std::string(), from.substr(0, 1), from.substr(1, 1), from})
            all.insert(san.substr(0, 1) + mark + rest);
    }
    return all;
}

// The side that has just moved is not left in check.
bool legalPosition(const Board& board) {
    return !board.isAttacked(board.sideToMove, board.kingSquare(opposite(board.sideToMove)));
}

// A pawn of each side on the fifth rank of the side to move, side by side,
// the one not to move just come two squares, and the kings anywhere.
std::string enPassantPosition(std::mt19937& random) {
    for (;;) {
        const bool whiteToMove = random() % 2 == 0;
        const int file = int(random() % 8);
        const int beside = file == 0 ? 1 : file == 7 ? 6 : file + (random() % 2 ? 1 : -1);
        const int rank = whiteToMove ? 4 : 3;
        char squares[64];
        std::fill(squares, squares + 64, '.');
        squares[rank * 8 + beside] = whiteToMove ? 'P' : 'p';
        squares[rank * 8 + file] = whiteToMove ? 'p' : 'P';
        for (char piece : {'K', 'k'}) {
            int square;
            do square = int(random() % 64);
            while (squares[square] != '.');
            squares[square] = piece;
        }
        std::string fen;
        for (int r = 7; r >= 0; --r) {
            int gap = 0;
            for (int f = 0; f < 8; ++f) {
                const char piece = squares[r * 8 + f];
                if (piece == '.') {
                    ++gap;
                    continue;
                }
                if (gap) fen += char('0' + gap);
                gap = 0;
                fen += piece;
            }
            if (gap) fen += char('0' + gap);
            if (r) fen += '/';
        }
        fen += whiteToMove ? " w - " : " b - ";
        fen += std::string(1, char('a' + file)) + char('1' + rank + (whiteToMove ? 1 : -1)) + " 0 60";
        Board board;
        if (!board.setFromFen(fen.c_str()) || board.enPassantIndex < 0 || !legalPosition(board)) continue;
        char normal[128];
        board.toFen(normal);
        return normal;
    }
}

// A random legal position of the material given (white's pieces, black's),
// without castling; a pawn that may have just moved two squares beside an
// enemy pawn gets its en passant square.
std::string randomPosition(std::mt19937& random, const std::string& white, const std::string& black) {
    for (;;) {
        char squares[64];
        std::fill(squares, squares + 64, '.');
        bool ok = true;
        auto place = [&](char piece) {
            for (int tries = 0; tries < 100; ++tries) {
                const int square = int(random() % 64);
                const bool pawn = piece == 'P' || piece == 'p';
                if (squares[square] != '.' || (pawn && (square < 8 || square >= 56))) continue;
                squares[square] = piece;
                return;
            }
            ok = false;
        };
        for (char piece : white) place(piece);
        for (char piece : black) place(char(piece - 'A' + 'a'));
        if (!ok) continue;
        const bool whiteToMove = random() % 2 == 0;
        std::string fen;
        for (int rank = 7; rank >= 0; --rank) {
            int gap = 0;
            for (int file = 0; file < 8; ++file) {
                const char piece = squares[rank * 8 + file];
                if (piece == '.') {
                    ++gap;
                    continue;
                }
                if (gap) fen += char('0' + gap);
                gap = 0;
                fen += piece;
            }
            if (gap) fen += char('0' + gap);
            if (rank) fen += '/';
        }
        fen += whiteToMove ? " w - " : " b - ";
        // En passant: the opponent's pawn on its fourth rank, the two squares
        // behind it empty, a pawn of the side to move beside it.
        std::string ep = "-";
        const char theirPawn = whiteToMove ? 'p' : 'P', ourPawn = whiteToMove ? 'P' : 'p';
        const int rank = whiteToMove ? 4 : 3, step = whiteToMove ? 8 : -8;
        for (int file = 0; file < 8 && ep == "-"; ++file) {
            const int square = rank * 8 + file;
            if (squares[square] != theirPawn || squares[square + step] != '.' ||
                squares[square + 2 * step] != '.')
                continue;
            const bool beside =
                (file > 0 && squares[square - 1] == ourPawn) || (file < 7 && squares[square + 1] == ourPawn);
            if (beside) ep = std::string(1, char('a' + file)) + char('1' + rank + (whiteToMove ? 1 : -1));
        }
        fen += ep;
        const int clocks[] = {0, 0, 0, int(random() % 100), 80 + int(random() % 20), 95 + int(random() % 5)};
        fen += " " + std::to_string(ep != "-" ? 0 : clocks[random() % 6]) + " 80";
        Board board;
        if (!board.setFromFen(fen.c_str()) || !legalPosition(board)) continue;
        char normal[128];
        board.toFen(normal);
        return normal;
    }
}

TEST(TablebaseOracle, RootMovesAndResultsAreFathoms) {
    // The whole 3-4 piece set when it is beside the project, else the few
    // tables of the tests' own.
    const std::string tables = allTables().empty() ? testTables() : allTables();
    if (!std::filesystem::exists(FathomProgram))
        GTEST_SKIP() << "no " << FathomProgram << " (Debian's fathom)";
    Tablebases loaded;
    LOAD_TABLES_OR_SKIP(loaded, tables);

    // The material of every table of 3 and 4 pieces, strong side first.
    const char* const materials[][2] = {
        {"KQ", "K"},  {"KR", "K"},  {"KB", "K"},  {"KN", "K"},  {"KP", "K"},  {"KQQ", "K"}, {"KQR", "K"},
        {"KQB", "K"}, {"KQN", "K"}, {"KQP", "K"}, {"KRR", "K"}, {"KRB", "K"}, {"KRN", "K"}, {"KRP", "K"},
        {"KBB", "K"}, {"KBN", "K"}, {"KBP", "K"}, {"KNN", "K"}, {"KNP", "K"}, {"KPP", "K"}, {"KQ", "KQ"},
        {"KQ", "KR"}, {"KQ", "KB"}, {"KQ", "KN"}, {"KQ", "KP"}, {"KR", "KR"}, {"KR", "KB"}, {"KR", "KN"},
        {"KR", "KP"}, {"KB", "KB"}, {"KB", "KN"}, {"KB", "KP"}, {"KN", "KN"}, {"KN", "KP"}, {"KP", "KP"},
    };
    std::vector<std::array<const char*, 2>> present;
    for (const auto& material : materials)
        if (std::filesystem::exists(tables + "/" + material[0] + "v" + material[1] + ".rtbw"))
            present.push_back({material[0], material[1]});
    const bool withPawns = std::filesystem::exists(tables + "/KPvKP.rtbw");
    std::mt19937 random(20270104);
    int compared = 0, unprobed = 0, gameOver = 0, withEnPassant = 0, nearTheLimit = 0, wdlCompared = 0;
    for (int i = 0; i < 400; ++i) {
        const auto& material = present[random() % present.size()];
        const bool swap = random() % 2 == 0;
        // One in five: two pawns side by side, one just past the other (with
        // the table of two pawns).
        const std::string fen =
            i % 5 == 0 && withPawns
                ? enPassantPosition(random)
                : randomPosition(random, swap ? material[1] : material[0], swap ? material[0] : material[1]);
        const FathomAnswer answer = askFathom(tables, fen);
        if (!answer.probed) {
            ++unprobed;
            continue;
        }
        Board board;
        load(board, fen);
        // Mate, stalemate and too little material to mate end the game
        // here: there is nothing to rank.
        if (isGameOver(board.state)) {
            ++gameOver;
            continue;
        }
        RootMoveSet excluded, leftOut;
        const TableResult result = rankRootMoves(board, true, excluded, leftOut);
        ++compared;
        if (board.enPassantIndex >= 0) ++withEnPassant;
        if (board.halfmoveClock >= 80) ++nearTheLimit;
        EXPECT_EQ(resultName(result), answer.wdl) << fen;

        // Both sets in coordinates: fathom's moves found by their spellings.
        std::set<std::string> kept, best;
        std::set<std::string> listed = !answer.winning.empty()   ? answer.winning
                                       : !answer.drawing.empty() ? answer.drawing
                                                                 : answer.losing;
        // Of the wins, the certain ones when there are any: one that would
        // mate on the hundredth ply only is kept when none is.
        if (!answer.winning.empty()) {
            std::set<std::string> certain;
            for (const std::string& move : listed)
                if (answer.certain.count(move)) certain.insert(move);
            if (!certain.empty()) listed = certain;
        }
        MovesGenerator generator(board);
        for (;;) {
            Move& move = generator.nextMove();
            if (move.to < 0) break;
            const bool legal = board.makeMove(move);
            board.unmakeMove();
            if (!legal) continue;
            if (!leftOut.holds(move)) kept.insert(coordinateText(move));
            for (const std::string& spelling : spellings(board, move))
                if (listed.count(spelling)) best.insert(coordinateText(move));
        }
        EXPECT_EQ(best.size(), listed.size()) << fen << ": a move of fathom's not found";
        EXPECT_EQ(kept, best) << fen;

        // The search's probe: no fifty-move counter, so for positions at 0.
        if (board.halfmoveClock == 0) {
            ++wdlCompared;
            EXPECT_STREQ(resultName(probeWdl(board)), answer.wdl.c_str()) << fen;
        }
    }
    std::printf(
        "fathom compared %d positions (%d with en passant, %d at 80 half-moves or more, %d probed "
        "win-draw-loss); %d over by the rules, %d fathom could not probe\n",
        compared, withEnPassant, nearTheLimit, wdlCompared, gameOver, unprobed);
    EXPECT_GE(compared, 200);
    EXPECT_EQ(unprobed, 0);
}

#endif

}  // namespace

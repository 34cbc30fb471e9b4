// A game longer than the history the engine keeps, through both front-ends:
// the game goes on from its true position, and the user is told what is no
// longer kept. The game has no repetition and a pawn move within every fifty
// moves, so no draw rule ends it.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "driver/coordinate_move.h"
#include "movegen/moves_generator.h"
#include "support/engine_process.h"

using namespace morvane;
using morvane::testing::EngineResult;
using morvane::testing::runEngine;

namespace {

// White's pawns walk up the board one push at a time; the pieces of both
// sides wander in between, never a third time to the same position.
constexpr const char* Start = "r3k2r/8/2n2n2/8/8/2N2N2/PPPPPPPP/R3K3 w - - 0 1";
constexpr int GameLength = GameHistoryLimit + 80;

std::string positionOf(const Board& board) {
    char fen[128];
    board.toFen(fen);
    std::string text(fen);
    return text.substr(0, text.rfind(' ', text.rfind(' ') - 1));  // without the clocks
}

std::vector<Move> legalMoves(Board& board) {
    std::vector<Move> moves;
    MovesGenerator generator(board);
    for (int i = 0; i < generator.count; ++i) {
        const bool legal = board.makeMove(generator.moves[i]);
        board.unmakeMove();
        if (legal) moves.push_back(generator.moves[i]);
    }
    return moves;
}

struct LongGame {
    std::vector<std::string> moves;
    Board end;  // the final position
};

LongGame makeLongGame() {
    LongGame game;
    Board& board = game.end;
    board.ruleDrawsDisabled = true;
    board.setFromFen(Start);
    std::mt19937 random(26);
    // Twice is allowed: a third time would be a draw by repetition.
    std::map<std::string, int> seen{{positionOf(board), 1}};
    while (int(game.moves.size()) < GameLength) {
        if (board.historyCount > HistorySize - 100) board.restartHistory();
        // Eight pawns have 48 single steps (promotions too) for 4112
        // half-moves: one about every 86, never 100 apart.
        const bool push = board.sideToMove == White && board.halfmoveClock >= 80;
        std::vector<Move> candidates, fallback, captures;
        for (const Move& move : legalMoves(board)) {
            const bool pawn = codeType(board.squares[move.from]) == Pawn;
            const bool singleStep = pawn && (move.to - move.from == 8);
            if (pawn && !singleStep && move.captured < 0) continue;
            board.makeMove(move);
            board.updateGameEnd();
            const bool fresh = !isGameOver(board.state) && seen[positionOf(board)] < 2;
            board.unmakeMove();
            if (!fresh) continue;
            if (move.captured >= 0)
                captures.push_back(move);
            else
                (pawn == push ? candidates : fallback).push_back(move);
        }
        if (candidates.empty()) candidates.swap(fallback);
        if (candidates.empty()) candidates.swap(captures);
        if (candidates.empty() || board.halfmoveClock >= 98) break;
        const Move move = candidates[random() % candidates.size()];
        char text[CoordinateBufferSize];
        formatCoordinateMove(move, text, false);
        game.moves.push_back(text);
        board.makeMove(move);
        ++seen[positionOf(board)];
    }
    return game;
}

bool isLegalIn(Board& board, const std::string& text) {
    for (const Move& move : legalMoves(board)) {
        char listed[CoordinateBufferSize];
        if (formatCoordinateMove(move, listed, false) && text == listed) return true;
    }
    return false;
}

}  // namespace

TEST(LongGame, GoesOnPastTheHistoryInBothProtocols) {
    LongGame game = makeLongGame();
    ASSERT_EQ(int(game.moves.size()), GameLength);

    std::string uci = "uci\nposition fen " + std::string(Start) + " moves";
    for (const std::string& move : game.moves) uci += " " + move;
    const EngineResult viaUci = runEngine(uci + "\ngo depth 1\n", 60);
    EXPECT_NE(viaUci.output.find("info string the game is longer than the 4032 half-moves kept"),
              std::string::npos)
        << viaUci.output.substr(0, 2000);
    const std::size_t best = viaUci.output.rfind("bestmove ");
    ASSERT_NE(best, std::string::npos);
    const std::string uciMove = viaUci.output.substr(best + 9, viaUci.output.find('\n', best) - best - 9);
    EXPECT_TRUE(isLegalIn(game.end, uciMove)) << uciMove;

    std::string xboard = "xboard\nprotover 2\nnew\nforce\nsetboard " + std::string(Start) + "\n";
    for (const std::string& move : game.moves) xboard += move + "\n";
    const EngineResult viaXboard = runEngine(xboard + "sd 1\ngo\n", 60);
    EXPECT_EQ(viaXboard.output.find("Illegal move"), std::string::npos) << viaXboard.output.substr(0, 2000);
    EXPECT_NE(viaXboard.output.find("tellusererror The game is longer than the 4032 half-moves kept"),
              std::string::npos);
    const std::size_t played = viaXboard.output.rfind("move ");
    ASSERT_NE(played, std::string::npos) << viaXboard.output.substr(0, 2000);
    const std::string xboardMove =
        viaXboard.output.substr(played + 5, viaXboard.output.find('\n', played) - played - 5);
    EXPECT_TRUE(isLegalIn(game.end, xboardMove)) << xboardMove;
}

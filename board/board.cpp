/*
 * Sets up, copies and clears a board, and derives castling rights and material judgements from its
 * pieces. Each constructor settles where the history is stored; initialise points a new board at
 * the shared tables and ends in clear, which can also be used alone to empty the position. A copy
 * takes the position and the history entries in use, but not the other board's storage pointer.
 */
#include "board/board.h"

#include <algorithm>
#include <cstring>

#include "board/board_tables.h"
#include "board/piece_bookkeeping.h"

namespace morvane {

Board::Board() : history(nullptr), ownHistory(std::make_unique<UndoInfo[]>(HistorySize)) {
    initialise();
    history = ownHistory.get();
}

Board::Board(UndoInfo* storage) : history(storage) { initialise(); }

Board::Board(const Board& other)
    : BoardPosition(other), history(nullptr), ownHistory(std::make_unique<UndoInfo[]>(HistorySize)) {
    // Set before copyHistory, which copies nothing while history is null.
    history = ownHistory.get();
    copyHistory(other);
}

Board& Board::operator=(const Board& other) {
    if (this == &other) return *this;
    // history lies outside BoardPosition, so the target keeps its own storage.
    BoardPosition::operator=(other);
    copyHistory(other);
    return *this;
}

// Only the entries in use: the repetition test and unmake read no others.
void Board::copyHistory(const Board& other) {
    const int used = std::clamp(other.historyCount, 0, HistorySize);
    if (history && other.history) std::copy(other.history, other.history + used, history);
}

void Board::initialise() {
    for (auto& list : pieces)
        for (PieceEntry& entry : list) entry = PieceEntry{-1, -1, 0, 0};
    std::memset(squares, 0, sizeof(squares));
    std::memset(sides, 0, sizeof(sides));
    const BoardTables& tables = sharedBoardTables();
    attackTables = &tables.attacks();
    directionIndex = &tables.directions();
    pawnMasks = &tables.pawnMasks();
    lineTables = &tables.lines();
    stepTable = &tables.steps();
    distanceTable = &tables.distances();
    clear();
}

// Leaves the table pointers and the history entries alone. A slot is emptied by its type only; its
// old square and flags stay behind.
void Board::clear() {
    hashKey = 0;
    pawnKey = 0;
    occupancy[0] = occupancy[1] = 0;
    std::memset(sides, 0, sizeof(sides));
    hasMatingMaterial[0] = hasMatingMaterial[1] = 1;
    lateGame[0] = lateGame[1] = 0;
    checkCount = 0;
    checkers[0] = checkers[1] = -1;
    enPassantIndex = -1;
    state = Unset;
    sideToMove = Black;
    halfmoveClock = 0;
    fullmoveNumber = 1;
    historyCount = 0;
    repetitionPeak = 0;
    strayPawnSlots = 0;
    castlingRooks[White][0] = 7;
    castlingRooks[White][1] = 0;
    castlingRooks[Black][0] = 63;
    castlingRooks[Black][1] = 56;
    std::memset(squares, 0, sizeof(squares));
    for (auto& list : pieces)
        for (PieceEntry& entry : list) entry.type = 0;
}

bool Board::clearForEdit(int side) {
    clear();
    // Comes after clear, which sets the side to Black.
    sideToMove = side;
    return true;
}

void Board::addPiece(const PieceEntry& entry) { addPieceTo(*this, entry); }

void Board::removePiece(const PieceEntry& entry) { removePieceFrom(*this, entry); }

void Board::movePiece(PieceEntry& entry, int newSquare) { movePieceOn(*this, entry, newSquare); }

// The right is worked out from the unmoved flags of the king and of the rook on its castling
// square. Squares in between and attacks are not looked at.
bool Board::castlingRightAvailable(int colour, int side) const {
    const PieceEntry& king = pieces[colour][KingSlot];
    if (king.type != King || !(king.flags & UnmovedFlag)) return false;
    const uint8_t code = squares[castlingRooks[colour][side]];
    if (codeType(code) != Rook || codeColour(code) != colour) return false;
    return (pieces[colour][codeIndex(code)].flags & UnmovedFlag) != 0;
}

// Two knights, or two bishops both on dark squares, give false; one dark and one light bishop give
// true.
bool hasMatingMaterialFor(const SideInfo& side) {
    const uint8_t* n = side.typeCounts;
    if (n[2 * Pawn] || n[2 * Rook] || n[2 * Queen]) return true;
    const int knights = n[2 * Knight], dark = n[2 * Bishop], light = n[2 * Bishop + 1];
    return (knights >= 1 && dark + light >= 1) || (dark >= 1 && light >= 1);
}

// Pawns are not counted. A lone queen passes, a queen with a knight does not; a rook with two
// knights passes, a rook with a bishop pair does not.
bool passesLateGameTest(const SideInfo& side) {
    const uint8_t* n = side.typeCounts;
    const int queens = n[2 * Queen], rooks = n[2 * Rook];
    const int minors = n[2 * Knight] + n[2 * Bishop] + n[2 * Bishop + 1];
    const bool bishopPair = n[2 * Bishop] >= 1 && n[2 * Bishop + 1] >= 1;
    if (queens >= 1 && minors + rooks >= 1) return false;
    if (rooks >= 2 && minors >= 2) return false;
    if (rooks == 1 && (bishopPair || minors >= 3)) return false;
    return true;
}

}  // namespace morvane

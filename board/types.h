// Squares, colours, pieces, the move record and the history entry: the plain
// types every subsystem shares.
#pragma once

#include <cstdint>

namespace morvane {

// a1 = 0, h1 = 7, a8 = 56: square = rank * 8 + file. -1 means no square.
constexpr int NoSquare = -1;

constexpr int fileOf(int square) { return square & 7; }
constexpr int rankOf(int square) { return (square >> 3) & 7; }
constexpr int makeSquare(int file, int rank) { return rank * 8 + file; }

enum Colour : int { Black = 0, White = 1 };
constexpr int opposite(int colour) { return (colour - 1) & 1; }

enum PieceType : int { NoPiece = 0, Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6 };

// (type << 1) | colour; the low nibble of a squareCode.
constexpr int pieceCode(int type, int colour) { return (type << 1) | colour; }

// squareCode: bit 0 colour, bits 1-3 type, bits 4-7 piece-list index.
constexpr int squareCode(int index, int type, int colour) { return (index << 4) | (type << 1) | colour; }
constexpr bool isEmptyCode(uint8_t code) { return (code & 0x0E) == 0; }
constexpr int codeColour(uint8_t code) { return code & 1; }
constexpr int codeType(uint8_t code) { return (code >> 1) & 7; }
constexpr int codeIndex(uint8_t code) { return code >> 4; }

constexpr int KingSlot = 15;
constexpr int PieceSlots = 16;
constexpr int HistorySize = 4096;
// The moves a game may hold; the entries above them are the search's.
constexpr int GameHistoryLimit = HistorySize - 64;

constexpr uint8_t UnmovedFlag = 0x02;

struct PieceEntry {
    int8_t square;
    int8_t index;
    int8_t type;
    uint8_t flags;  // bit 0 colour, bit 1 unmovedFlag
};

// Move flag bits (low byte cleared whenever a move is rebuilt).
constexpr uint16_t MoveFlagLegal = 0x01;
constexpr uint16_t MoveFlagPicked = 0x02;
constexpr uint16_t MoveFlagHash = 0x04;
constexpr uint16_t MoveFlagGivesCheck = 0x08;  // search: the move checks (principal variation rows)
constexpr uint16_t MoveFlagRefuted = 0x10;     // search: a refuted hash move, tried last
constexpr uint16_t MoveFlagFromHash = 0x20;
constexpr uint16_t MoveFlagDiscovered = 0x40;
constexpr uint16_t MoveFlagExchangeTested = 0x80;

struct Move {
    int8_t from = -1;
    int8_t to = -1;
    int8_t captured = -1;
    int8_t promotion = 0;
    uint16_t flags = 0;
    int16_t extra = 0;
    int32_t score = 0;

    // from, to, captured and promotion compared as one 32-bit value
    uint32_t identity() const {
        return uint32_t(uint8_t(from)) | (uint32_t(uint8_t(to)) << 8) | (uint32_t(uint8_t(captured)) << 16) |
               (uint32_t(uint8_t(promotion)) << 24);
    }
    bool sameAs(const Move& other) const { return identity() == other.identity(); }
    bool isEmpty() const { return to < 0; }
};
static_assert(sizeof(Move) == 12, "Move is 12 bytes");

constexpr Move NullMove{};

enum GameState : int32_t {
    Unset = 0,
    Normal = 1,
    Castled = 2,
    Check = 3,
    Stalemate = 4,
    DrawRepetition = 5,
    DrawMaterial = 6,
    DrawFiftyMoves = 7,
    Checkmate = 8,
};
constexpr bool isGameOver(int state) { return state >= Stalemate && state <= Checkmate; }

struct UndoInfo {
    Move move;
    uint64_t hashAfter = 0;
    uint64_t hashBefore = 0;
    uint64_t occupancyBefore[2] = {0, 0};
    // Each side's material and placement sums before the move, as they lie
    // in its SideInfo (see make_move.cpp).
    uint64_t scoresBefore[2] = {0, 0};
    // makeMove clears these fourteen first; side by side, they take three stores.
    uint8_t stateAfter = 0;
    uint8_t destinationCodeBefore = 0;
    uint8_t rookDestinationCodeBefore = 0;
    uint8_t castled = 0;  // 1 castled, 2 castled by the Fischer random rules
    uint8_t capturedType = 0;
    uint8_t moverWasUnmoved = 0;
    uint8_t newCheckCount = 0;
    uint8_t piecesMoved = 0;  // the mover left its square (not said for castled = 2)
    uint8_t sideSwitched = 0;
    uint8_t searchReduced = 0;
    uint8_t searchExtended = 0;
    int8_t rookIndex = -1;
    int8_t rookFrom = -1;
    int8_t rookTo = -1;
    uint8_t irreversible = 0;
    int8_t moverIndex = -1;
    int8_t enPassantBefore = -1;
    uint8_t stateBefore = 0;
    int8_t newCheckers[2] = {-1, -1};
    uint16_t halfmoveBefore = 0;
    uint8_t repetitionPeakBefore = 0;
    // The position's first sixteen bytes before the move (see make_move.cpp).
    alignas(8) uint8_t positionHead[16] = {};
};

// Values by PieceType, shared by material sums, evaluation, margins and ordering.
// Each file has its own copy (no `inline`): MinGW's linker, with link-time
// optimisation, warns "no symbol for section" about a table shared between
// files as a COMDAT. Only elements are read, so the copies never differ.
constexpr int16_t PieceValue[8] = {0, 100, 325, 335, 505, 975, 0, 0};
// Exchange evaluation values: knight and bishop count alike.
constexpr int16_t ExchangeValue[8] = {0, 100, 330, 330, 505, 975, 0, 0};

// Scores are centipawns from the side to move; mates are near +-32000.
constexpr int MateScore = 32000;
constexpr int MateThreshold = 31950;
constexpr int InfiniteScore = 32767;
// Beyond every score: a window edge past it is the root's infinite bound.
constexpr int WindowLimit = 32050;

}  // namespace morvane

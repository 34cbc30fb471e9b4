// The Board: one chess position kept as a square array, piece lists and
// bitboards with its Zobrist key, plus the record of the moves that led to it.
// Setup (fen.cpp), make/unmake (make_move.cpp) and the attack and validity
// questions (attacks.cpp) are its operations.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>

#include "board/tables.h"
#include "board/types.h"

namespace morvane {

struct SideInfo {
    uint8_t typeCounts[16];  // 2 * type; bishops at 6 (dark) and 7 (light)
    uint8_t pieceCount;      // pawns to queens; the king is not counted
    uint64_t byType[8];
    uint64_t pawnsByFile;  // file-major: bit file * 8 + rank
    int16_t material;
    int16_t placement[2];  // [0] normal set, [1] late set
};

inline constexpr const char* InitialFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The position and its bookkeeping: everything a copy of a Board takes over.
struct BoardPosition {
    int8_t checkers[2];
    uint8_t hasMatingMaterial[2];
    uint8_t lateGame[2];
    int8_t checkCount;
    int8_t enPassantIndex;
    int32_t state;
    int32_t sideToMove;
    uint64_t occupancy[2];
    SideInfo sides[2];
    uint64_t hashKey;
    // The pawns' share of the keys alone: the pawn-structure table's index.
    uint64_t pawnKey;
    PieceEntry pieces[2][16];
    uint8_t squares[64];
    int32_t halfmoveClock;
    int32_t historyCount;
    int32_t fullmoveNumber;
    uint8_t repetitionPeak;
    // Set up with a pawn outside the pawn slots 0-7 (moves never change a
    // pawn's slot): the pawn-slot walks then see other pawns than the pawn sets.
    uint8_t strayPawnSlots;
    // The process-wide tables unless a Board is pointed at others.
    const AttackTables* attackTables;
    const DirectionIndex* directionIndex;
    const PawnMasks* pawnMasks;
    const LineTables* lineTables;
    const StepTable* stepTable;
    const DistanceTable* distanceTable;

    // Perft counts ignore the draw rules; the engine never sets this.
    bool ruleDrawsDisabled = false;

    // Fischer random rules: castling is written as the king taking its own
    // rook, and the rooks may start anywhere. Set before reading a position.
    bool chess960 = false;
    // The square each castling right's rook started on, [colour][0 king side,
    // 1 queen side]: the corners unless a Fischer random setup says otherwise.
    int8_t castlingRooks[2][2] = {{63, 56}, {7, 0}};
};

struct Board : BoardPosition {
    // The moves that led to the position, HistorySize entries.
    UndoInfo* history;

    // A Board keeps its history in storage of its own and reads the
    // process-wide tables: it is ready for setFromFen as it stands.
    Board();
    // Keeps its history in the caller's storage instead, which outlives the
    // Board; allocates nothing.
    explicit Board(UndoInfo* storage);
    // A copy has the position and the moves that led to it, in storage of
    // its own, so it can make moves and test repetitions without touching
    // the original. Assignment copies the entries in use into the target's
    // storage and allocates nothing.
    Board(const Board& other);
    Board& operator=(const Board& other);

    // --- data model ---
    void initialise();
    void clear();
    bool clearForEdit(int side);
    int kingSquare(int colour) const { return pieces[colour][KingSlot].square; }
    uint64_t allOccupancy() const { return occupancy[0] | occupancy[1]; }
    // The piece-list slots (bit per slot) of colour's pieces on the squares
    // of set: a walk over them in slot order skips the empty slots and the
    // pieces not wanted.
    uint32_t slotsOn(int colour, uint64_t set) const {
        uint32_t slots = 0;
        for (set &= occupancy[colour]; set; set &= set - 1)
            slots |= 1u << codeIndex(squares[std::countr_zero(set)]);
        return slots;
    }

    // --- setup from FEN and by editing ---
    bool setFromFen(const char* text);
    bool toFen(char* buffer) const;  // at least 128 characters
    bool placePiece(PieceEntry entry);
    bool finishSetup();
    // No pawn on an edge rank and no more pieces than promotions explain.
    bool isReachableMaterial() const;
    // The current position as a new set-up: the history starts afresh, so a
    // game longer than the history can go on. False (nothing changed) if the
    // position cannot be set up again.
    bool restartHistory();

    // --- making and unmaking moves ---
    bool makeMove(const Move& move);
    void unmakeMove();
    void makeNullMove(UndoInfo& undo);
    void unmakeNullMove(const UndoInfo& undo);
    // A move that takes and promotes nothing leaves the material, and with it
    // the mating material, as it was: materialChanged false skips the recount.
    bool checkRuleDraws(bool materialChanged = true);
    void updateGameEnd();
    bool castlingRightAvailable(int colour, int side) const;
    // A Fischer random castling: the king "takes" its own castling rook on
    // m.to. The candidate test adds what isPseudoLegal asks of any move.
    bool isCastling960(const Move& move) const;
    bool isCastlingCandidate960(const Move& move) const;
    // The castling of the side to move toward a wing (0 king side, 1 queen
    // side) as this game writes it: the king two files over, or onto the rook.
    Move castlingMove(int side) const;
    void addPiece(const PieceEntry& entry);
    void removePiece(const PieceEntry& entry);
    void movePiece(PieceEntry& entry, int newSquare);

    // --- attack, check and validity questions ---
    bool isAttacked(int attacker, int target) const;
    int countCheckers(int attacker, int target);
    int discoveredAttacker(int kingColour, int through) const;
    int maskedDiscoveredAttacker(int kingColour, int through, uint64_t keep, uint64_t add,
                                 uint64_t sliderMask) const;
    int revealedAttacker(int attacker, int target, int through) const;
    bool findCheckers(UndoInfo& undo) const;
    bool legalAfterMove(const UndoInfo& undo) const;
    bool legalAfterEvasion(const UndoInfo& undo) const;
    bool isPseudoLegal(const Move& move) const;
    Move& decodePackedMove(Move& move, uint16_t packed) const;

  private:
    void copyHistory(const Board& other);
    // Fischer random castling (castling960.cpp): makeMove's work for it,
    // from the castling rights on.
    bool makeCastling960(UndoInfo& undo, PieceEntry& king);
    void uncastle960(const UndoInfo& undo);
    bool readCastling960(const char*& p);
    char* writeCastling960(char* out) const;
    bool findCheckers960(UndoInfo& undo) const;

    std::unique_ptr<UndoInfo[]> ownHistory;
};

// "P" 1 .. "K" 6 from an upper-case letter, anything else 0; and back.
PieceType pieceTypeFromLetter(char letter);
char pieceLetter(int type);

// Mating material and the late-game test, from a colour's SideInfo.
bool hasMatingMaterialFor(const SideInfo& side);
bool passesLateGameTest(const SideInfo& side);

// The only piece-of-type mask helpers every module needs.
inline uint64_t squareBit(int square) { return uint64_t(1) << square; }

}  // namespace morvane

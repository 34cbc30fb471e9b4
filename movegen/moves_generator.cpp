#include "movegen/moves_generator.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "movegen/exchange.h"
#include "movegen/move_fill.h"
#include "movegen/move_history.h"

namespace morvane {

namespace {

constexpr int32_t HashMoveScore = 3000000;
constexpr int32_t QuietBand = 100000;

// Higher score first and, among equal scores, the later move first: the
// order of selectBestMove.
uint64_t sortKey(const Move& move, int index) {
    return (uint64_t(uint32_t(move.score)) << 8) | uint64_t(index);
}

}  // namespace

MovesGenerator::MovesGenerator(Board& position, const MoveHistory& counts)
    : board(position), history(counts), hashMove(NullMove) {
    generate();
}

namespace {

// No more moves than this can be listed for the side to move (a pawn: two
// captures and a push, each four promotions). Above the list's bound the
// full listing drops moves, which a listing in two parts would not drop alike.
int mostMoves(const SideInfo& side) {
    const uint8_t* n = side.typeCounts;
    return 12 * n[2 * Pawn] + 8 * n[2 * Knight] + 13 * (n[2 * Bishop] + n[2 * Bishop + 1]) +
           14 * n[2 * Rook] + 27 * n[2 * Queen] + 10;
}

}  // namespace

MovesGenerator::MovesGenerator(Board& position, MoveHistory& counts, int /*depth*/, int /*ply*/,
                               const Move& candidate)
    : board(position), history(counts), hashMove(candidate.to >= 0 ? candidate : NullMove) {
    if (mostMoves(position.sides[position.sideToMove]) > MaxListedMoves) {
        list<true>();
        return;
    }
    // No raise can come between the listing and the opening.
    list<false>();
    if (count > 0 && quietCheckpoint.open(counts))
        quietsListed = false;
    else
        list<true>();
}

namespace {

// What scoring needs from the position, read once per generation.
struct ScoringContext {
    const Board& board;
    const MoveHistory& history;
    uint32_t hashIdentity;
    int recaptureSquare;  // where the side to move's own previous move landed
    int opponent;
};

inline int32_t scoreCapture(const ScoringContext& context, int to, int captured, int moverType) {
    const int victim = context.board.pieces[context.opponent][captured].type;
    return captureScore(victim, moverType, to == context.recaptureSquare);
}

// Appends with the score of its band; never beyond the list's bound. The
// count is kept here, in a register, and a move is written as two words
// rather than field by field: every byte store into the list might alias
// the board and would make the next square or table read a reload. Without
// Quiets the quiet moves are left out.
template <bool Quiets>
class Appender {
  public:
    Appender(Move* list, const ScoringContext& scoring) : moves(list), context(scoring) {}

    int count() const { return listed; }
    // The index selectBestMove would pick from the list as it stands, or -1
    // for an empty list: the first pick, found while the moves go in.
    int best() const { return bestIndex; }

    void quiet(int from, int to) {
        if constexpr (Quiets) {
            const uint32_t identity = packedIdentity(from, to, -1, 0);
            if (identity == context.hashIdentity)
                append(identity, MoveFlagHash, HashMoveScore);
            else
                append(identity, 0, int32_t(QuietBand + context.history.at(from, to).alphaRaises));
        }
    }
    void capture(int from, int to, int captured, int moverType) {
        append(packedIdentity(from, to, captured, 0), 0, scoreCapture(context, to, captured, moverType));
    }
    void pawn(int from, int to, int captured) {
        if (to >= 8 && to <= 55) {
            if (captured >= 0)
                capture(from, to, captured, Pawn);
            else
                quiet(from, to);
            return;
        }
        static constexpr int Promotions[4] = {Queen, Rook, Bishop, Knight};
        for (int promotion : Promotions) {
            append(packedIdentity(from, to, captured, promotion), 0,
                   captured >= 0 ? scoreCapture(context, to, captured, Pawn)
                                 : PromotionBand + PieceValue[promotion]);
        }
    }

  private:
    void append(uint32_t identity, uint16_t flags, int32_t score) {
        if (listed >= MaxListedMoves) return;
        // The scan's rule: highest unsigned score, ties to the later move.
        const bool better = uint32_t(score) >= bestScore;
        bestIndex = better ? listed : bestIndex;
        bestScore = better ? uint32_t(score) : bestScore;
        writeMove(moves[listed++], identity, flags, score);
    }

    Move* moves;
    int listed = 0;
    int bestIndex = -1;
    uint32_t bestScore = 0;  // the terminator's
    const ScoringContext& context;
};

}  // namespace

void MovesGenerator::generate() {
    list<true>();
    quietsListed = true;
    quietCheckpoint.close();
}

template <bool Quiets>
void MovesGenerator::list() {
    count = 0;
    picks = 0;
    sortedCount = -1;
    const Board& b = board;
    const int s = b.sideToMove, o = opposite(s);
    const AttackTables& at = *b.attackTables;
    const ScoringContext context{b, history, hashMove.identity(),
                                 b.historyCount > 1 ? int(b.history[b.historyCount - 2].move.to) : -1, o};
    Appender<Quiets> add(moves, context);
    // In a double check only king moves can help.
    const int first = b.checkCount >= 2 ? KingSlot : 0;
    const uint64_t enemies = b.occupancy[o];
    const uint64_t occupied = b.allOccupancy();

    for (int slot = first; slot < PieceSlots; ++slot) {
        const PieceEntry& piece = b.pieces[s][slot];
        const int q = piece.square;
        switch (piece.type) {
            case NoPiece:
                break;
            case King:
            case Knight: {
                if (!Quiets && !((piece.type == King ? at.kingAttacks[q] : at.knightAttacks[q]) & enemies))
                    break;
                const int8_t* targets = piece.type == King ? at.kingTargets[q] : at.knightTargets[q];
                for (int i = 0; targets[i] >= 0; ++i) {
                    const int t = targets[i];
                    const uint8_t code = b.squares[t];
                    if (isEmptyCode(code))
                        add.quiet(q, t);
                    else if (codeColour(code) == o)
                        add.capture(q, t, codeIndex(code), piece.type);
                }
                // Candidates only: makeMove checks the rook, the path and the attacks.
                if (piece.type == King && (piece.flags & UnmovedFlag) && b.state != Check) {
                    if (!b.chess960) {
                        if (q == (s == White ? 4 : 60)) {
                            add.quiet(q, q + 2);
                            add.quiet(q, q - 2);
                        }
                    } else {
                        // The king onto its own rook, king side first.
                        for (int side = 0; side < 2; ++side) {
                            const int rook = b.castlingRooks[s][side];
                            const uint8_t code = b.squares[rook];
                            if ((code & 0x0F) == pieceCode(Rook, s) &&
                                (b.pieces[s][codeIndex(code)].flags & UnmovedFlag))
                                add.quiet(q, rook);
                        }
                    }
                }
                break;
            }
            case Bishop:
            case Rook:
            case Queen: {
                if (!Quiets) {
                    const uint64_t reach = piece.type == Bishop ? at.bishopRays[q]
                                           : piece.type == Rook ? at.rookRays[q]
                                                                : at.queenRays[q];
                    if (!(reach & enemies)) break;
                }
                const int16_t* rays = at.rayLists[piece.type - Bishop][q];
                if constexpr (!Quiets) {
                    // Only the nearest piece on each ray matters: no walk.
                    for (int i = 0; rays[i] != 0; ++i) {
                        const int delta = int8_t(rays[i] >> 8);
                        const uint64_t hit = b.lineTables->beyond[q][q + delta] & occupied;
                        if (!hit) continue;
                        const int t = delta > 0 ? std::countr_zero(hit) : 63 - std::countl_zero(hit);
                        const uint8_t code = b.squares[t];
                        if (codeColour(code) == o) add.capture(q, t, codeIndex(code), piece.type);
                    }
                    break;
                }
                for (int i = 0; rays[i] != 0; ++i) {
                    const int delta = int8_t(rays[i] >> 8);
                    const int length = rays[i] & 0xFF;
                    int t = q;
                    for (int n = 0; n < length; ++n) {
                        t += delta;
                        const uint8_t code = b.squares[t];
                        if (isEmptyCode(code)) {
                            add.quiet(q, t);
                            continue;
                        }
                        if (codeColour(code) == o) add.capture(q, t, codeIndex(code), piece.type);
                        break;
                    }
                }
                break;
            }
            case Pawn: {
                // Without quiet moves a pawn lists only captures and promotions.
                if (!Quiets && !(at.pawnAttacks[s][q] & enemies) && b.enPassantIndex < 0 &&
                    !(at.promotionApproach[s] & squareBit(q)))
                    break;
                const int8_t* targets = at.pawnTargets[s][q];
                for (int i = 0; i < 2; ++i) {
                    const int t = targets[i];
                    if (t < 0) continue;
                    const uint8_t code = b.squares[t];
                    if (!isEmptyCode(code)) {
                        if (codeColour(code) == o) add.pawn(q, t, codeIndex(code));
                    } else if (b.enPassantIndex >= 0 &&
                               t == b.pieces[o][b.enPassantIndex].square + (o == Black ? 8 : -8)) {
                        add.pawn(q, t, b.enPassantIndex);
                    }
                }
                for (int i = 2; targets[i] >= 0; ++i) {
                    const int t = targets[i];
                    if (!isEmptyCode(b.squares[t])) break;  // a blocked single push blocks the double push
                    add.pawn(q, t, -1);
                }
                break;
            }
            default:
                break;
        }
    }
    count = add.count();
    firstPick = add.best() >= 0 ? add.best() : count;
    writeTerminator(moves, count);
}

void MovesGenerator::scoreMove(Move& move) {
    const Board& b = board;
    if (move.captured >= 0) {
        const ScoringContext context{b, history, 0,
                                     b.historyCount > 1 ? int(b.history[b.historyCount - 2].move.to) : -1,
                                     opposite(b.sideToMove)};
        move.score = scoreCapture(context, move.to, move.captured, codeType(b.squares[move.from]));
    } else if (move.promotion > 0) {
        move.score = PromotionBand + PieceValue[move.promotion];
    } else if (move.sameAs(hashMove)) {
        move.score = HashMoveScore;
        move.flags |= MoveFlagHash;
    } else {
        move.score = int32_t(QuietBand + history.at(move.from, move.to).alphaRaises);
    }
}

// A losing capture or promotion drops below every quiet move, keeping the
// exchange result in its score. An illegal one (IllegalExchange) wraps to the
// top of the unsigned order and is handed out at once, for makeMove to refuse.
bool MovesGenerator::demoteLosingExchange(Move& move) {
    int value = 0;
    if (isSafeExchange(board, move, value)) return false;
    move.flags |= MoveFlagExchangeTested;
    move.score = int32_t(uint32_t(value) + (move.captured >= 0 ? 3000u : 2000u));
    return true;
}

void MovesGenerator::sortUnpicked() {
    sortedCount = 0;
    nextSorted = 0;
    for (int i = 0; i < count; ++i)
        if (!(moves[i].flags & MoveFlagPicked)) sortKeys[sortedCount++] = sortKey(moves[i], i);
    std::sort(sortKeys, sortKeys + sortedCount, std::greater<uint64_t>());
}

// The head move's score changed: move it to its new place among the rest.
void MovesGenerator::resortHead() {
    const int index = int(sortKeys[nextSorted] & 0xFF);
    const uint64_t key = sortKey(moves[index], index);
    int at = nextSorted;
    for (; at + 1 < sortedCount && sortKeys[at + 1] > key; ++at) sortKeys[at] = sortKeys[at + 1];
    sortKeys[at] = key;
}

bool MovesGenerator::bestListedBeatsQuiets(const Move& best) const {
    const uint64_t quietCeiling =
        std::max<uint64_t>(HashMoveScore, QuietBand + uint64_t(history.alphaRaisesPeak()));
    return best.to >= 0 && uint64_t(uint32_t(best.score)) > quietCeiling;
}

void MovesGenerator::listQuiets() {
    // Only the moves listed are copied: no slot of the buffer is initialised.
    struct ListedMoves {
        union {
            Move moves[MoveListSize];
        };
        ListedMoves() {}
    } listed;
    const int listedCount = count;
    std::copy(moves, moves + listedCount, listed.moves);
    const int picked = picks;
    quietCheckpoint.replay([this] { list<true>(); });
    quietCheckpoint.close();
    quietsListed = true;
    picks = picked;
    // The moves listed first were picked, demoted or tested since: they keep
    // that. They are in the full list in the same order, which is not cut short.
    for (int i = 0, j = 0; i < listedCount && j < count; ++j) {
        if (moves[j].sameAs(listed.moves[i])) moves[j] = listed.moves[i++];
    }
    firstPick = -1;
    sortedCount = -1;
}

Move& MovesGenerator::selectNext() {
    if (!quietsListed) {
        // The scan picks as the sort would: highest score, ties to the later move.
        Move& best = picks == 0 && firstPick >= 0 ? moves[firstPick] : selectBestMove(moves, count);
        if (bestListedBeatsQuiets(best)) return best;
        listQuiets();
    }
    if (picks < ScannedPicks) return firstPick >= 0 ? moves[firstPick] : selectBestMove(moves, count);
    if (sortedCount < 0) sortUnpicked();
    if (nextSorted == sortedCount) return moves[count];
    return moves[sortKeys[nextSorted] & 0xFF];
}

Move& MovesGenerator::nextMoveInTurn() {
    for (;;) {
        Move& candidate = selectNext();
        if (candidate.to < 0) return candidate;
        if ((candidate.captured >= 0 || candidate.promotion > 0) &&
            !(candidate.flags & MoveFlagExchangeTested) && demoteLosingExchange(candidate)) {
            if (sortedCount >= 0)
                resortHead();
            else
                firstPick = -1;  // its score changed: scan again
            continue;
        }
        candidate.flags |= MoveFlagPicked;
        ++picks;
        if (sortedCount >= 0) ++nextSorted;
        return candidate;
    }
}

}  // namespace morvane

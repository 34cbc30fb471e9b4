#include "movegen/exchange.h"

#include <bit>

#include "movegen/pawn_steps.h"

namespace morvane {

namespace {

struct Attacker {
    int8_t square;
    int8_t type;
    bool used;
};

// One colour's pieces aimed at the exchange square, cheapest kinds first.
struct AttackerList {
    Attacker entries[PieceSlots + 1];
    int count = 0;

    void append(int square, int type) { entries[count++] = {int8_t(square), int8_t(type), false}; }
    void appendAll(uint64_t set, int type) {
        for (; set; set &= set - 1) append(std::countr_zero(set), type);
    }
    bool endsWithKing() const { return count > 0 && entries[count - 1].type == King; }
};

int balanceOf(const Board& board, int colour) {
    return int(int16_t(board.sides[colour].material - board.sides[opposite(colour)].material));
}

uint64_t slidersOf(const Board& board, int colour) {
    const uint64_t* byType = board.sides[colour].byType;
    return byType[Bishop] | byType[Rook] | byType[Queen];
}

bool isSliderType(int type) { return type == Bishop || type == Rook || type == Queen; }

// Both colours' attackers of square, Black first, in the order the exchange
// tries them; the two kings leave when both stand next to the square.
void collectAttackers(const Board& board, int square, AttackerList lists[2], uint64_t sliders[2]) {
    const AttackTables& attacks = *board.attackTables;
    for (int colour = Black; colour <= White; ++colour) {
        const uint64_t* byType = board.sides[colour].byType;
        AttackerList& list = lists[colour];
        list.appendAll(attacks.pawnAttacks[opposite(colour)][square] & byType[Pawn], Pawn);
        list.appendAll(attacks.knightAttacks[square] & byType[Knight], Knight);
        list.appendAll(attacks.bishopRays[square] & byType[Bishop], Bishop);
        list.appendAll(attacks.rookRays[square] & byType[Rook], Rook);
        list.appendAll(attacks.queenRays[square] & byType[Queen], Queen);
        list.appendAll(attacks.kingAttacks[square] & byType[King], King);
        sliders[colour] = slidersOf(board, colour) & ~squareBit(square);
    }
    if (lists[Black].endsWithKing() && lists[White].endsWithKing()) {
        --lists[Black].count;
        --lists[White].count;
    }
}

bool lineIsOpen(const Board& board, int from, int to, uint64_t empty) {
    return (board.lineTables->between[from][to] & ~empty) == 0;
}

// Does an unused entry of the list still bear on square?
bool defends(const Board& board, const AttackerList& list, int square, uint64_t empty) {
    for (int i = 0; i < list.count; ++i) {
        const Attacker& entry = list.entries[i];
        if (entry.used) continue;
        if (entry.type == Pawn || entry.type == Knight) return true;
        if (lineIsOpen(board, entry.square, square, empty)) return true;
    }
    return false;
}

// exposesKing behind its cheapest exit, inline: most squares share no line
// with the king.
inline bool exposesKingFast(const Board& board, int colour, int square, uint64_t empty,
                            uint64_t enemySliders) {
    if (!(board.attackTables->queenRays[board.kingSquare(colour)] & squareBit(square))) return false;
    return exposesKing(board, colour, square, empty, enemySliders);
}

enum class Refusal { None, Exposed, Blocked };

Refusal refusalOf(const Board& board, const Attacker& entry, int side, int square, uint64_t empty,
                  const uint64_t sliders[2], const AttackerList& enemies) {
    if (entry.type == King) return defends(board, enemies, square, empty) ? Refusal::Blocked : Refusal::None;
    if (isSliderType(entry.type) && !lineIsOpen(board, entry.square, square, empty)) return Refusal::Blocked;
    if (exposesKingFast(board, side, entry.square, empty, sliders[opposite(side)])) return Refusal::Exposed;
    return Refusal::None;
}

// The first unused entry of side's list that may capture on square now;
// null when none. firstExposed tells whether the list's front entry was
// refused because leaving its square would expose the own king.
Attacker* nextCapturer(const Board& board, AttackerList lists[2], int side, int square, uint64_t empty,
                       const uint64_t sliders[2], bool& firstExposed) {
    AttackerList& list = lists[side];
    firstExposed = false;
    for (int i = 0; i < list.count; ++i) {
        Attacker& entry = list.entries[i];
        if (entry.used) continue;
        Refusal refusal = refusalOf(board, entry, side, square, empty, sliders, lists[opposite(side)]);
        if (refusal == Refusal::None) return &entry;
        if (refusal == Refusal::Exposed && i == 0) firstExposed = true;
    }
    return nullptr;
}

// One capture on the square: score takes the piece standing there (gain),
// and gain becomes the capturer's value for the next capture, a pawn that
// promotes there counting as a queen.
inline void scoreCapture(int capturerType, bool sideIsMover, bool promoting, int& score, int& gain) {
    const int promotionGain = ExchangeValue[Queen] - ExchangeValue[Pawn];
    score += gain;
    if (capturerType == Pawn && promoting) {
        score += sideIsMover ? promotionGain : -promotionGain;
        gain = sideIsMover ? -ExchangeValue[Queen] : ExchangeValue[Queen];
    } else {
        gain = sideIsMover ? -ExchangeValue[capturerType] : ExchangeValue[capturerType];
    }
}

// Both colours' pieces aimed at the square by type, sliders behind other
// pieces included: the exchange tries them by type, cheapest first, then by
// square, as the lists do. The two kings take no part when both stand next
// to the square.
struct ExchangeSides {
    uint64_t attackers[2][8];
    // Each colour's attackers of every kind together: the last capturer
    // search of most exchanges finds the side has none left.
    uint64_t remaining[2];
    uint64_t sliders[2];

    ExchangeSides(const Board& board, int square) {
        const AttackTables& attacks = *board.attackTables;
        for (int colour = Black; colour <= White; ++colour) {
            const uint64_t* byType = board.sides[colour].byType;
            uint64_t* aimed = attackers[colour];
            aimed[NoPiece] = 0;
            aimed[Pawn] = attacks.pawnAttacks[opposite(colour)][square] & byType[Pawn];
            aimed[Knight] = attacks.knightAttacks[square] & byType[Knight];
            aimed[Bishop] = attacks.bishopRays[square] & byType[Bishop];
            aimed[Rook] = attacks.rookRays[square] & byType[Rook];
            aimed[Queen] = attacks.queenRays[square] & byType[Queen];
            aimed[King] = attacks.kingAttacks[square] & byType[King];
            aimed[7] = 0;
            sliders[colour] = slidersOf(board, colour) & ~squareBit(square);
        }
        if (attackers[Black][King] && attackers[White][King]) {
            attackers[Black][King] = 0;
            attackers[White][King] = 0;
        }
        for (int colour = Black; colour <= White; ++colour) {
            const uint64_t* aimed = attackers[colour];
            remaining[colour] =
                aimed[Pawn] | aimed[Knight] | aimed[Bishop] | aimed[Rook] | aimed[Queen] | aimed[King];
        }
    }

    void take(int colour, int type, int square) {
        attackers[colour][type] &= ~squareBit(square);
        remaining[colour] &= ~squareBit(square);
    }

    // Does a piece of colour not yet used bear on square? A king next to it
    // does.
    bool defends(const Board& board, int colour, int square, uint64_t empty) const {
        const uint64_t* aimed = attackers[colour];
        if (aimed[Pawn] | aimed[Knight] | aimed[King]) return true;
        for (uint64_t set = aimed[Bishop] | aimed[Rook] | aimed[Queen]; set; set &= set - 1)
            if (lineIsOpen(board, std::countr_zero(set), square, empty)) return true;
        return false;
    }

    Refusal refusal(const Board& board, int side, int from, int type, int square, uint64_t empty) const {
        if (type == King)
            return defends(board, opposite(side), square, empty) ? Refusal::Blocked : Refusal::None;
        if (isSliderType(type) && !lineIsOpen(board, from, square, empty)) return Refusal::Blocked;
        if (exposesKingFast(board, side, from, empty, sliders[opposite(side)])) return Refusal::Exposed;
        return Refusal::None;
    }

    // The first piece of side, in the exchange's order, that may capture on
    // square now, taken out of the attackers; false when none may.
    bool takeCapturer(const Board& board, int side, int square, uint64_t empty, int& from, int& type) {
        if (!remaining[side]) return false;
        for (int kind = Pawn; kind <= King; ++kind) {
            for (uint64_t set = attackers[side][kind]; set; set &= set - 1) {
                const int candidate = std::countr_zero(set);
                if (refusal(board, side, candidate, kind, square, empty) != Refusal::None) continue;
                take(side, kind, candidate);
                from = candidate;
                type = kind;
                return true;
            }
        }
        return false;
    }
};

// The exchange played out over both colours' lists of attackers.
int exchangeByLists(const Board& board, const Move& move, int score, int gain) {
    const int from = move.from;
    const int to = move.to;
    const int mover = codeColour(board.squares[from]);
    const int moverType = codeType(board.squares[from]);
    AttackerList lists[2];
    uint64_t sliders[2];
    if (moverType == Pawn && move.captured < 0) lists[mover].append(from, Pawn);
    collectAttackers(board, to, lists, sliders);

    AttackerList& own = lists[mover];
    if (own.count == 0) return score;
    for (int i = 0; i < own.count; ++i) {
        if (own.entries[i].square != from) continue;
        Attacker first = own.entries[i];
        for (int j = i; j > 0; --j) own.entries[j] = own.entries[j - 1];
        own.entries[0] = first;
        break;
    }

    uint64_t empty = ~board.allOccupancy();
    const bool promoting = isBackRank(to);
    int side = mover;
    for (;;) {
        bool firstExposed;
        Attacker* capturer = nextCapturer(board, lists, side, to, empty, sliders, firstExposed);
        // The moving piece itself is pinned: the move cannot be made.
        if (firstExposed && side == mover) return IllegalExchange;
        if (!capturer) return score;

        capturer->used = true;
        const bool sideIsMover = side == mover;
        scoreCapture(capturer->type, sideIsMover, promoting, score, gain);
        if (score > 0 && !sideIsMover) return score;
        if (score < 0 && sideIsMover) return score;
        // A capture that uncovers a check on the other king ends the exchange.
        if (exposesKingFast(board, opposite(side), capturer->square, empty, sliders[side])) return score;

        sliders[side] &= ~squareBit(capturer->square);
        empty |= squareBit(capturer->square);
        empty &= ~squareBit(to);
        side = opposite(side);
    }
}

}  // namespace

bool exposesKing(const Board& board, int colour, int square, uint64_t empty, uint64_t enemySliders) {
    int king = board.kingSquare(colour);
    // The queen's rays hold the lines the direction index gives a queen, in
    // a table small enough to stay in the cache.
    if (!(board.attackTables->queenRays[king] & squareBit(square))) return false;
    uint64_t open = empty | squareBit(square);
    const LineTables& lines = *board.lineTables;
    if (lines.between[king][square] & ~open) return false;
    for (uint64_t set = enemySliders & lines.beyond[king][square]; set; set &= set - 1) {
        int q = std::countr_zero(set);
        if (board.directionIndex->at(board.squares[q] & 0x0F, q, king) >= 0 &&
            (lines.between[q][king] & ~open) == 0)
            return true;
    }
    return false;
}

bool isSafeExchange(const Board& board, const Move& move, int& value) {
    if (move.captured >= 0) {
        int victim = board.pieces[opposite(board.sideToMove)][move.captured].type;
        int mover = codeType(board.squares[move.from]);
        if (ExchangeValue[victim] >= ExchangeValue[mover]) return true;
    }
    value = staticExchange(board, balanceOf(board, board.sideToMove), move);
    return value >= 0;
}

int staticExchange(const Board& board, int base, const Move& move) {
    if (board.state != Normal) return 0;
    const int from = move.from;
    const int to = move.to;
    const uint8_t moverCode = board.squares[from];
    const int mover = codeColour(moverCode);
    const int moverType = codeType(moverCode);
    if (moverType == King) return IllegalExchange;
    const bool toEmpty = isEmptyCode(board.squares[to]);
    if (toEmpty && moverType == Pawn && move.captured >= 0) return 0;

    int score = balanceOf(board, mover) - base;
    int gain = ExchangeValue[codeType(board.squares[to])];

    // No enemy piece bears on the square, not even from behind another, and
    // the mover itself reaches it: the exchange is the mover's one capture,
    // or the move is illegal when leaving its square exposes its king. The
    // lists below would come to the same.
    const int enemy = opposite(mover);
    const AttackTables& attacks = *board.attackTables;
    const uint64_t* enemyTypes = board.sides[enemy].byType;
    const uint64_t enemyAttackers =
        (attacks.pawnAttacks[mover][to] & enemyTypes[Pawn]) |
        (attacks.knightAttacks[to] & enemyTypes[Knight]) | (attacks.bishopRays[to] & enemyTypes[Bishop]) |
        (attacks.rookRays[to] & enemyTypes[Rook]) | (attacks.queenRays[to] & enemyTypes[Queen]) |
        (attacks.kingAttacks[to] & enemyTypes[King]);
    if (!enemyAttackers && moverType != NoPiece) {
        const uint64_t* reach[8] = {
            nullptr,          attacks.pawnAttacks[enemy], attacks.knightAttacks, attacks.bishopRays,
            attacks.rookRays, attacks.queenRays};
        const bool pushed = moverType == Pawn && move.captured < 0;
        const uint64_t empty = ~board.allOccupancy();
        if ((pushed || (reach[moverType][to] & squareBit(from))) &&
            (!isSliderType(moverType) || lineIsOpen(board, from, to, empty))) {
            if (exposesKingFast(board, mover, from, empty, slidersOf(board, enemy) & ~squareBit(to)))
                return IllegalExchange;
            const bool promotes = moverType == Pawn && isBackRank(to);
            return score + gain + (promotes ? ExchangeValue[Queen] - ExchangeValue[Pawn] : 0);
        }
    }

    ExchangeSides sides(board, to);
    // A pawn push is the mover's own entry; any other mover is among the
    // pieces aimed at the square. Moves no generator makes (from an empty
    // square, a pawn stepping aside without a capture) go to the lists.
    const bool pushed = moverType == Pawn && move.captured < 0;
    const bool aimed = (sides.attackers[mover][moverType] & squareBit(from)) != 0;
    if (pushed == aimed) return exchangeByLists(board, move, score, gain);
    sides.take(mover, moverType, from);

    uint64_t empty = ~board.allOccupancy();
    const bool promoting = isBackRank(to);
    int side = mover;
    int capturerSquare = from, capturerType = moverType;
    // The mover goes first; pinned, it cannot move at all. A slider whose
    // line is shut (no generator makes that move) stays in the lists for
    // later: they decide.
    switch (sides.refusal(board, side, from, moverType, to, empty)) {
        case Refusal::Exposed:
            return IllegalExchange;
        case Refusal::Blocked:
            return exchangeByLists(board, move, score, gain);
        case Refusal::None:
            break;
    }
    for (;;) {
        const bool sideIsMover = side == mover;
        scoreCapture(capturerType, sideIsMover, promoting, score, gain);
        if (score > 0 && !sideIsMover) return score;
        if (score < 0 && sideIsMover) return score;
        // A capture that uncovers a check on the other king ends the exchange.
        if (exposesKingFast(board, opposite(side), capturerSquare, empty, sides.sliders[side])) return score;

        sides.sliders[side] &= ~squareBit(capturerSquare);
        empty |= squareBit(capturerSquare);
        empty &= ~squareBit(to);
        side = opposite(side);
        if (!sides.takeCapturer(board, side, to, empty, capturerSquare, capturerType)) return score;
    }
}

int staticExchangeByLists(const Board& board, int base, const Move& move) {
    if (board.state != Normal) return 0;
    const uint8_t moverCode = board.squares[move.from];
    const int moverType = codeType(moverCode);
    if (moverType == King) return IllegalExchange;
    if (isEmptyCode(board.squares[move.to]) && moverType == Pawn && move.captured >= 0) return 0;
    return exchangeByLists(board, move, balanceOf(board, codeColour(moverCode)) - base,
                           ExchangeValue[codeType(board.squares[move.to])]);
}

int recaptureExchange(const Board& board, int base, Move& firstCapture, int& captureCount) {
    captureCount = 0;
    firstCapture.from = -1;
    firstCapture.to = -1;
    firstCapture.captured = -1;
    firstCapture.promotion = 0;
    if (board.historyCount < 1 || (board.state != Normal && board.state != Check)) return 0;

    const int to = board.history[board.historyCount - 1].move.to;
    const int recapturer = board.sideToMove;
    const int player = opposite(recapturer);
    int score = balanceOf(board, player) - base;
    int gain = -PieceValue[codeType(board.squares[to])];
    if (score > -gain) return score + gain;

    AttackerList lists[2];
    uint64_t sliders[2];
    collectAttackers(board, to, lists, sliders);
    if (lists[recapturer].count == 0) return score;

    uint64_t empty = ~board.allOccupancy();
    const bool promoting = isBackRank(to);
    const int promotionGain = PieceValue[Queen] - PieceValue[Pawn];
    int side = recapturer;
    for (;;) {
        bool firstExposed;
        Attacker* capturer = nextCapturer(board, lists, side, to, empty, sliders, firstExposed);
        if (!capturer) return score;

        const bool sideIsRecapturer = side == recapturer;
        const bool promotes = capturer->type == Pawn && promoting;
        if (sideIsRecapturer && firstCapture.to < 0) {
            firstCapture.from = capturer->square;
            firstCapture.to = int8_t(to);
            firstCapture.captured =
                isEmptyCode(board.squares[to]) ? -1 : int8_t(codeIndex(board.squares[to]));
            firstCapture.promotion = promotes ? Queen : 0;
        }
        ++captureCount;
        capturer->used = true;
        score += gain;
        if (promotes) {
            score += sideIsRecapturer ? -promotionGain : promotionGain;
            gain = sideIsRecapturer ? PieceValue[Queen] : -PieceValue[Queen];
        } else {
            gain = sideIsRecapturer ? PieceValue[capturer->type] : -PieceValue[capturer->type];
        }
        if (score > 0 && sideIsRecapturer) return score;
        if (score < 0 && !sideIsRecapturer) return score;
        if (exposesKingFast(board, opposite(side), capturer->square, empty, sliders[side])) return score;

        sliders[side] &= ~squareBit(capturer->square);
        empty |= squareBit(capturer->square);
        side = opposite(side);
    }
}

}  // namespace morvane

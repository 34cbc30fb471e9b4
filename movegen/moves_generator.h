// The full move generator: every pseudo-legal move of the side to move,
// scored for ordering while it is listed, handed out best first. makeMove
// decides legality. Built for a search node, it lists the captures and
// promotions first and the quiet moves only once one is due: most nodes cut
// off on a capture. The moves come out in the same order either way.
#pragma once

#include "board/board.h"
#include "movegen/move_history.h"
#include "movegen/move_list.h"
#include "movegen/raise_journal.h"

namespace morvane {

class MovesGenerator {
  public:
    // Quiet moves ordered by the history's counts.
    explicit MovesGenerator(Board& board, const MoveHistory& history = MoveHistory::none());
    // For a search node; the candidate becomes the hash move when its `to` is set.
    MovesGenerator(Board& board, MoveHistory& history, int depth, int ply, const Move& candidate);
    MovesGenerator(const MovesGenerator&) = delete;
    MovesGenerator& operator=(const MovesGenerator&) = delete;
    ~MovesGenerator() { quietCheckpoint.close(); }

    // Inline for the moves of a node read in sorted order, which need no
    // exchange test: most moves a node hands out.
    Move& nextMove() {
        if (quietsListed && picks >= ScannedPicks && nextSorted < sortedCount) {
            Move& candidate = moves[sortKeys[nextSorted] & 0xFF];
            if ((candidate.captured < 0 && candidate.promotion <= 0) ||
                (candidate.flags & MoveFlagExchangeTested)) {
                candidate.flags |= MoveFlagPicked;
                ++picks;
                ++nextSorted;
                return candidate;
            }
        }
        return nextMoveInTurn();
    }
    void generate();
    void scoreMove(Move& move);

    Board& board;
    const MoveHistory& history;
    Move hashMove;
    // Not value-initialised: a generator is built at every node and fills
    // only the slots up to its terminator.
    union {
        Move moves[MoveListSize];
    };
    // The moves listed so far: without the quiet moves while quietsListed
    // is false.
    int count = 0;
    bool quietsListed = true;

  private:
    template <bool Quiets>
    void list();
    // Lists the quiet moves too, scored as when the generator was built; the
    // moves listed before keep their flags and scores.
    // Out of line: the hand-out path stays small enough to inline.
    // clang-format off
#if defined(__GNUC__)
    [[gnu::noinline, gnu::cold]]
#endif
    void listQuiets();
    // clang-format on
    // The moves listed first can be handed out while the best of them beats
    // every quiet move's possible score.
    bool bestListedBeatsQuiets(const Move& best) const;

    // The same choice as selectBestMove: for the first pick the listing's own
    // record of it, then the unpicked moves sorted once by that rule.
    Move& selectNext();
    void sortUnpicked();
    void resortHead();

    // Many nodes end after their first move, so the first pick is the one the
    // listing found (or a scan, once a demotion changed a score); a node that
    // goes on sorts the rest once and then reads them in order.
    static constexpr int ScannedPicks = 1;
    Move& nextMoveInTurn();

    int picks = 0;
    // The first pick as the listing found it; -1 once a demotion changed a
    // score or the quiet moves were added.
    int firstPick = -1;
    int nextSorted = 0;
    int sortedCount = -1;  // -1: not sorted yet
    // Score above the list index; filled only when sorted.
    uint64_t sortKeys[MoveListSize];

    // The exchange test of captures and promotions before they are handed out:
    // true when it demoted the move (new score, tested flag), so selection
    // starts again.
    bool demoteLosingExchange(Move& move);

    // Open while the quiet moves are not listed.
    RaiseCheckpoint quietCheckpoint;
};

}  // namespace morvane

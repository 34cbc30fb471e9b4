// Owner of the six geometry tables, and the one process-wide set that every
// Board reads: built once, on first use, and never changed.
#pragma once

#include <memory>

#include "board/tables.h"

namespace morvane {

class BoardTables {
  public:
    BoardTables();  // builds all six, in dependency order
    BoardTables(const BoardTables&) = delete;
    BoardTables& operator=(const BoardTables&) = delete;

    const StepTable& steps() const { return *stepTable; }
    const LineTables& lines() const { return *lineTables; }
    const DistanceTable& distances() const { return *distanceTable; }
    const AttackTables& attacks() const { return *attackTables; }
    const DirectionIndex& directions() const { return *directionIndex; }
    const PawnMasks& pawnMasks() const { return *pawnMaskTable; }

  private:
    std::unique_ptr<StepTable> stepTable;
    std::unique_ptr<LineTables> lineTables;
    std::unique_ptr<DistanceTable> distanceTable;
    std::unique_ptr<AttackTables> attackTables;
    std::unique_ptr<DirectionIndex> directionIndex;
    std::unique_ptr<PawnMasks> pawnMaskTable;
};

// The tables every Board points at. The engine builds them at start-up with
// its first Board.
const BoardTables& sharedBoardTables();

}  // namespace morvane

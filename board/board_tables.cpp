/*
 * Builds the geometry tables and hands out one shared, read-only set.
 */
#include "board/board_tables.h"

namespace morvane {

BoardTables::BoardTables()
    : stepTable(std::make_unique<StepTable>()),
      lineTables(std::make_unique<LineTables>()),
      distanceTable(std::make_unique<DistanceTable>()),
      attackTables(std::make_unique<AttackTables>()),
      directionIndex(std::make_unique<DirectionIndex>()),
      pawnMaskTable(std::make_unique<PawnMasks>()) {
    buildStepTable(*stepTable);
    // Reads the step table, which must be filled by now.
    buildLineTables(*lineTables, *stepTable);
    buildDistanceTable(*distanceTable);
    buildAttackTables(*attackTables);
    buildDirectionIndex(*directionIndex);
    buildPawnMasks(*pawnMaskTable);
}

const BoardTables& sharedBoardTables() {
    // A local static is built on the first call, and other threads wait for it.
    static const BoardTables tables;
    return tables;
}

}  // namespace morvane

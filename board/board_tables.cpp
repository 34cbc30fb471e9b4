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
    buildLineTables(*lineTables, *stepTable);
    buildDistanceTable(*distanceTable);
    buildAttackTables(*attackTables);
    buildDirectionIndex(*directionIndex);
    buildPawnMasks(*pawnMaskTable);
}

void BoardTables::attach(Board& board) const {
    board.attackTables = attackTables.get();
    board.directionIndex = directionIndex.get();
    board.pawnMasks = pawnMaskTable.get();
    board.lineTables = lineTables.get();
    board.stepTable = stepTable.get();
    board.distanceTable = distanceTable.get();
}

}  // namespace morvane

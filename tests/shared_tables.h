// The geometry tables every test board attaches: built once per test binary.
#pragma once

#include "board/board_tables.h"

namespace morvane::testing {

inline const BoardTables& sharedTables() {
    static const BoardTables tables;
    return tables;
}

}  // namespace morvane::testing

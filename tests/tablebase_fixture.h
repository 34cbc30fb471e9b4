// Where the tablebase tests find their tables: the few in tests/data, and
// the whole 3-4 piece set next to the project when it is there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "search/tablebases.h"

namespace morvane::testing {

inline std::string testTables() { return std::string(MORVANE_TEST_DATA) + "/syzygy"; }

// The 3-4 piece set, or empty when it is not beside the project.
inline std::string allTables() {
    const std::string path = std::string(MORVANE_TEST_DATA) + "/../../../shared/syzygy";
    std::error_code error;
    return std::filesystem::exists(path + "/KBNvK.rtbz", error) ? path : std::string();
}

// Loads path into tables, or skips the test when this build reads none.
#define LOAD_TABLES_OR_SKIP(tables, path)                                             \
    do {                                                                              \
        if (!tablebasesBuilt()) GTEST_SKIP() << "built without tablebases";           \
        if ((path).empty()) GTEST_SKIP() << "no 3-4 piece tables beside the project"; \
        const TablebaseReport report_ = (tables).load(path);                          \
        ASSERT_GT((tables).largest(), 2) << report_.summary();                        \
    } while (false)

}  // namespace morvane::testing

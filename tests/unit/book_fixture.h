// Books written by the tests: entries from positions and moves, sorted and
// stored as a book file in the test's temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "book/polyglot_file.h"
#include "book/polyglot_key.h"

namespace morvane::testing {

// A move packed as the format packs it: e2e4, e1h1 (castling), a7a8q.
inline uint16_t packBookMove(const char* text) {
    const int toFile = text[2] - 'a', toRow = text[3] - '1';
    const int fromFile = text[0] - 'a', fromRow = text[1] - '1';
    int promotion = 0;
    if (text[4] != '\0') promotion = int(std::string("nbrq").find(text[4])) + 1;
    return uint16_t(toFile | (toRow << 3) | (fromFile << 6) | (fromRow << 9) | (promotion << 12));
}

// One file a test process: ctest runs the tests that write it at once.
inline std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "morvane_" + std::to_string(getpid()) + "_" + name;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Sorted by key, as a book must be, unless told otherwise.
inline std::string bookBytes(std::vector<BookEntry> entries, bool sorted = true) {
    if (sorted)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const BookEntry& a, const BookEntry& b) { return a.key < b.key; });
    std::string bytes;
    for (const BookEntry& entry : entries) {
        unsigned char raw[BookEntrySize];
        encodeBookEntry(entry, raw);
        bytes.append(reinterpret_cast<const char*>(raw), BookEntrySize);
    }
    return bytes;
}

inline std::string writeBook(const std::string& name, const std::vector<BookEntry>& entries) {
    const std::string path = tempPath(name);
    writeBytes(path, bookBytes(entries));
    return path;
}

inline uint64_t keyOfFen(const char* fen) {
    Board board;
    EXPECT_TRUE(board.setFromFen(fen)) << fen;
    return polyglotKey(board);
}

}  // namespace morvane::testing

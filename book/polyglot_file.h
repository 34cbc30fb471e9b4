// An opening book file in the common 16-byte entry format: a 64-bit
// position key, a packed move, a weight and a learn field, all big-endian,
// sorted by key. The file is checked whole when it is opened and then read
// by binary search, one entry at a time: nothing of it is kept in memory.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace morvane {

constexpr int BookEntrySize = 16;

struct BookEntry {
    uint64_t key = 0;
    uint16_t move = 0;
    uint16_t weight = 0;
    uint32_t learn = 0;
};

// The entry as the file stores it.
BookEntry decodeBookEntry(const unsigned char* bytes);
void encodeBookEntry(const BookEntry& entry, unsigned char* bytes);

class PolyglotFile {
  public:
    // False with the reason when the file is missing or unreadable, holds
    // no entries, is not a whole number of entries or is out of key order.
    bool open(const std::string& path, std::string& problem);
    void close();
    bool isOpen() const { return file.is_open(); }
    int64_t entryCount() const { return count; }

    // Writes up to `limit` entries of the key in file order and returns
    // their number; -1 when the file could not be read.
    int find(uint64_t key, BookEntry* out, int limit);

  private:
    bool readEntry(int64_t index, BookEntry& entry);

    std::ifstream file;
    // The search reads one entry after each seek: a small buffer, so that a
    // seek does not cost a read of thousands of bytes.
    char streamBuffer[4 * BookEntrySize];
    int64_t count = 0;
};

}  // namespace morvane

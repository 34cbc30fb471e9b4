/*
 * Reads a sorted book file from disk, entry by entry. open checks size and key order before it
 * sets the count, and find depends on that check: it bisects to the first entry of a key and then
 * reads forward through its neighbours. Both steps go through readEntry, which moves the one
 * shared stream, so even a lookup changes the object.
 */
#include "book/polyglot_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace morvane {

namespace {

// Each step shifts the earlier bytes up by eight bits, so the result does not depend on the
// machine's byte order: bytes 01 02 give 0x0102, or 258.
uint64_t readBigEndian(const unsigned char* bytes, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | bytes[i];
    return value;
}

void writeBigEndian(uint64_t value, unsigned char* bytes, int size) {
    // Filled from the last byte backwards, because the lowest eight bits belong at the end.
    for (int i = size - 1; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(value & 0xff);
        value >>= 8;
    }
}

// The check at opening reads this many entries at a time.
constexpr int CheckChunkEntries = 4096;

}  // namespace

BookEntry decodeBookEntry(const unsigned char* bytes) {
    BookEntry entry;
    entry.key = readBigEndian(bytes, 8);
    entry.move = uint16_t(readBigEndian(bytes + 8, 2));
    entry.weight = uint16_t(readBigEndian(bytes + 10, 2));
    entry.learn = uint32_t(readBigEndian(bytes + 12, 4));
    return entry;
}

void encodeBookEntry(const BookEntry& entry, unsigned char* bytes) {
    writeBigEndian(entry.key, bytes, 8);
    writeBigEndian(entry.move, bytes + 8, 2);
    writeBigEndian(entry.weight, bytes + 10, 2);
    writeBigEndian(entry.learn, bytes + 12, 4);
}

bool PolyglotFile::open(const std::string& path, std::string& problem) {
    close();
    if (path.empty()) {
        problem = "no book file is set";
        return false;
    }
    std::error_code error;
    // A missing path passes this test and is reported by the failed open below; only something
    // that exists but is no regular file, such as a directory, stops here.
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
        problem = path + " is not a file";
        return false;
    }
    // The buffer is set before the file is opened, since a file stream may ignore one given later.
    file.rdbuf()->pubsetbuf(streamBuffer, sizeof streamBuffer);
    file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        problem = path + " cannot be opened";
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (!file || size < 0) {
        close();
        problem = path + " cannot be read";
        return false;
    }
    // An empty file needs its own test because 0 % 16 is 0; a file of 40 bytes leaves 8 over and
    // is refused.
    if (size == 0 || size % BookEntrySize != 0) {
        close();
        problem = path + " is not a book: " + std::to_string(size) + " bytes, not a whole number of " +
                  std::to_string(BookEntrySize) + "-byte entries";
        return false;
    }
    // The whole file once: the binary search relies on its order.
    const int64_t entries = size / BookEntrySize;
    std::vector<unsigned char> chunk(std::size_t(CheckChunkEntries) * BookEntrySize);
    uint64_t previous = 0;
    for (int64_t done = 0; done < entries;) {
        // The last batch may be shorter: 5000 entries are read as 4096 and then 904.
        const int64_t batch = std::min<int64_t>(CheckChunkEntries, entries - done);
        if (!file.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(batch * BookEntrySize))) {
            close();
            problem = path + " cannot be read";
            return false;
        }
        for (int64_t i = 0; i < batch; ++i) {
            const uint64_t key = readBigEndian(chunk.data() + i * BookEntrySize, 8);
            // Equal neighbours are accepted, since one position may have several moves. previous
            // carries over from chunk to chunk, so the order is checked across their borders too.
            // The entry number in the message counts from 0.
            if (done + i > 0 && key < previous) {
                close();
                problem = path + " is not a book: its entries are not in key order (entry " +
                          std::to_string(done + i) + ")";
                return false;
            }
            previous = key;
        }
        done += batch;
    }
    file.clear();
    count = entries;
    return true;
}

void PolyglotFile::close() {
    if (file.is_open()) file.close();
    // Closing does not reset the error flags, and a flag left by a failed read would spoil the
    // next use of the stream.
    file.clear();
    count = 0;
}

bool PolyglotFile::readEntry(int64_t index, BookEntry& entry) {
    unsigned char bytes[BookEntrySize];
    file.seekg(std::streamoff(index) * BookEntrySize, std::ios::beg);
    if (!file.read(reinterpret_cast<char*>(bytes), BookEntrySize)) {
        // Without this the failed state would stay and make every later read fail as well.
        file.clear();
        return false;
    }
    entry = decodeBookEntry(bytes);
    return true;
}

int PolyglotFile::find(uint64_t key, BookEntry* out, int limit) {
    if (!isOpen()) return 0;
    // The first entry whose key is not below the one sought.
    int64_t low = 0, high = count;
    BookEntry entry;
    // Entries before low have smaller keys, and those from high on have keys not below the one
    // sought. For keys 10, 20, 20, 30 and key 20, high goes from 4 to 2 to 1, then low becomes 1:
    // the first 20, not just any.
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (!readEntry(middle, entry)) return -1;
        if (entry.key < key)
            low = middle + 1;
        else
            high = middle;
    }
    int found = 0;
    // Equal keys are adjacent, so the first different key ends the run. A key not in the book
    // stops at once with 0, as does one above every entry, where low equals count.
    for (int64_t index = low; index < count && found < limit; ++index) {
        if (!readEntry(index, entry)) return -1;
        if (entry.key != key) break;
        out[found++] = entry;
    }
    return found;
}

}  // namespace morvane

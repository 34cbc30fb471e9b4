#include "driver/line_reader.h"

#include <cstring>

namespace morvane {

const char* LineReader::findNewline() const {
    return static_cast<const char*>(std::memchr(buffer, '\n', length));
}

bool LineReader::hasCompleteLine() const { return findNewline() != nullptr; }

void LineReader::consume(std::size_t count) {
    std::memmove(buffer, buffer + count, length - count);
    length -= count;
}

bool LineReader::fill() {
    if (ended || length == BufferSize) return false;
    std::size_t count = readInput(handle, buffer + length, BufferSize - length);
    if (count == 0) {
        ended = true;
        return false;
    }
    length += count;
    return true;
}

bool LineReader::readLine(char* line, std::size_t capacity) {
    // The buffer must be able to hold what is kept of an over-long line.
    const std::size_t keep = capacity - 1 < BufferSize ? capacity - 1 : BufferSize;
    for (;;) {
        const char* newline = findNewline();
        if (newline != nullptr) {
            std::size_t size = static_cast<std::size_t>(newline - buffer);
            std::size_t copied = size < keep ? size : keep;
            std::memcpy(line, buffer, copied);
            line[copied] = '\0';
            consume(size + 1);
            return true;
        }
        if (length >= keep) break;  // an over-long line
        if (!fill()) {
            // The end of input: a last line without its newline still counts.
            if (length == 0) return false;
            std::memcpy(line, buffer, length);
            line[length] = '\0';
            length = 0;
            return true;
        }
    }

    std::memcpy(line, buffer, keep);
    line[keep] = '\0';
    consume(keep);
    // Drop the rest of the line, however long, up to its newline.
    for (;;) {
        const char* newline = findNewline();
        if (newline != nullptr) {
            consume(static_cast<std::size_t>(newline - buffer) + 1);
            return true;
        }
        length = 0;
        if (!fill()) return true;
    }
}

}  // namespace morvane

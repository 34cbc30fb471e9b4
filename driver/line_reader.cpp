#include "driver/line_reader.h"

#include <cstring>

#include "driver/debug_log.h"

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

bool LineReader::readLine(char* line, std::size_t capacity, bool* cut) {
    std::size_t stored = 0;
    bool over = false;
    bool any = false;
    // The line passes through the buffer a piece at a time, so it may be
    // longer than the buffer.
    for (;;) {
        const char* newline = findNewline();
        const std::size_t size = newline != nullptr ? static_cast<std::size_t>(newline - buffer) : length;
        const std::size_t room = capacity - 1 - stored;
        const std::size_t copied = size < room ? size : room;
        std::memcpy(line + stored, buffer, copied);
        stored += copied;
        if (copied < size) over = true;
        if (newline != nullptr) {
            consume(size + 1);
            break;
        }
        any = any || length > 0;
        length = 0;
        if (!fill()) {
            // The end of input: a last line without its newline still counts.
            if (!any) return false;
            break;
        }
    }
    line[stored] = '\0';
    if (cut != nullptr) *cut = over;
    debugLog().received(line, stored);
    return true;
}

}  // namespace morvane

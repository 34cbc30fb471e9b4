// Splits standard input into lines with a buffer of its own. The stream
// library's buffer would hide lines from the pending-input test, since a GUI
// often sends several lines in one write.
#pragma once

#include <cstddef>

#include "driver/console.h"

namespace morvane {

class LineReader {
  public:
    explicit LineReader(InputHandle input) : handle(input) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Copies the next line, without its newline, into line and ends it with
    // a zero byte. Keeps at most capacity - 1 characters, of any capacity,
    // and throws the rest of a longer line away; cut, when given, says
    // whether it did. Blocks until a whole line (or the end of input) is
    // there. False at the end of input.
    bool readLine(char* line, std::size_t capacity, bool* cut = nullptr);

    bool hasCompleteLine() const;
    // A line, or the start of one, is there to read: in the buffer (where
    // the platform's test cannot see it) or on the input.
    bool hasInput(bool isPipe) const { return hasCompleteLine() || isInputWaiting(handle, isPipe); }

  private:
    static constexpr std::size_t BufferSize = 8192;

    // Reads more bytes; false at the end of input.
    bool fill();
    const char* findNewline() const;
    void consume(std::size_t count);

    InputHandle handle;
    char buffer[BufferSize];
    std::size_t length = 0;
    bool ended = false;
};

}  // namespace morvane

#include <cstring>
#include <iostream>
#include <optional>

#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/line_reader.h"
#include "driver/output_buffer.h"
#include "driver/uci_driver.h"
#include "driver/xboard_driver.h"

namespace {

using namespace morvane;

bool isBlank(const char* line) {
    for (; *line != '\0'; ++line)
        if (*line != ' ' && *line != '\t' && *line != '\r') return false;
    return true;
}

// Drops a UTF-8 byte-order mark, which some GUIs write before their first
// command.
void skipByteOrderMark(char* line) {
    if (std::strncmp(line, "\xEF\xBB\xBF", 3) == 0) std::memmove(line, line + 3, std::strlen(line + 3) + 1);
}

// The first line that says anything; false at the end of input.
bool readFirstCommand(LineReader& reader, char* line, std::size_t capacity) {
    if (!reader.readLine(line, capacity)) return false;
    skipByteOrderMark(line);
    do {
        if (!isBlank(line)) return true;
    } while (reader.readLine(line, capacity));
    return false;
}

// Each driver holds a whole engine: only the chosen one is built.
void runXboard(InputHandle input, bool isPipe, LineReader& reader, char* firstLine) {
    XboardDriver driver(input, isPipe, reader);
    driver.run(firstLine);
}

void runUci(InputHandle input, bool isPipe, LineReader& reader, char* firstLine) {
    UciDriver driver(input, isPipe, reader);
    driver.run(firstLine);
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> code = answerCommandLine(argc, argv, std::cout, std::cerr)) return *code;
    try {
        // Never destroyed: the stream library flushes std::cout after every
        // static object of the program is gone.
        static OutputBuffer* const output = new OutputBuffer(standardOutputHandle());
        std::cout.rdbuf(output);
        std::cout.setf(std::ios::unitbuf);
        // Input typed before the start is thrown away before anything is read.
        const InputHandle input = standardInputHandle();
        const bool isPipe = input.present && setUpConsole(input);
        LineReader reader(input);
        // The first command chooses the protocol: "uci", or xboard for any other.
        char line[XboardDriver::LineBufferSize];
        const bool any = readFirstCommand(reader, line, sizeof line);
        if (any && isUciCommand(line))
            runUci(input, isPipe, reader, line);
        else
            runXboard(input, isPipe, reader, any ? line : nullptr);
    } catch (...) {
        // The driver's destructor has already shut the engine down.
        return 1;
    }
    return 0;
}

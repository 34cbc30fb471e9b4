#include "driver/command_parser.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace morvane {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Plain ASCII tests: the C library's classifiers are undefined for negative chars.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool CommandParser::tokenize(char* line, std::vector<std::string>& words) {
    bool found = false;
    char* cursor = line;
    while (*cursor != '\0') {
        while (isSeparator(*cursor)) ++cursor;
        if (*cursor == '\0') break;
        char* start = cursor;
        while (*cursor != '\0' && !isSeparator(*cursor)) ++cursor;
        // End the word in place; the byte after it starts the next search.
        if (*cursor != '\0') *cursor++ = '\0';
        words.emplace_back(start);
        found = true;
    }
    return found;
}

Command CommandParser::recognizeMove(char* line) {
    Command command;
    if (std::strlen(line) >= 4 && isLetter(line[0]) && isDigit(line[1]) && isLetter(line[2]) &&
        isDigit(line[3])) {
        command.type = UserMove;
        command.text = line;
    }
    return command;
}

Command CommandParser::parse(char* line) const {
    Command command;
    if (line == nullptr || line[0] == '\0') return command;
    std::vector<std::string> words;
    if (!tokenize(line, words)) return command;

    // The buffer now starts with the first word unless the line started
    // with separators; then it matches neither shape below.
    if (std::strlen(line) == 3 && isLetter(line[0]) && isLetter(line[1]) && isDigit(line[2])) {
        command.type = EditPlace;
        command.text = line;
        return command;
    }
    Command move = recognizeMove(line);
    if (move.type == UserMove) return move;

    for (const CommandWord& entry : CommandTable) {
        if (words.front() == entry.word) {
            words.erase(words.begin());
            command.type = entry.type;
            command.params = std::move(words);
            return command;
        }
    }
    command.params = std::move(words);
    return command;
}

int intParameter(const Command& command) {
    if (command.params.empty()) return 0;
    const char* text = command.params.front().c_str();
    char* end = nullptr;
    // Read in 64 bits (saturating) and clamp, so no digit string overflows.
    long long value = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

namespace {

// Reads digits and one decimal point from text, as a number of units, in
// milliseconds rounded down. Stops at the first other character.
int64_t decimalTime(const char*& text, int64_t unitMilliseconds) {
    constexpr int64_t Ceiling = INT32_MAX;
    int64_t whole = 0;
    while (*text >= '0' && *text <= '9') {
        whole = std::min<int64_t>(whole * 10 + (*text - '0'), Ceiling);
        ++text;
    }
    int64_t fraction = 0, scale = 1;
    if (*text == '.') {
        ++text;
        for (; *text >= '0' && *text <= '9'; ++text) {
            // Digits past the sixth are below a millisecond of any unit here.
            if (scale < 1000000) {
                fraction = fraction * 10 + (*text - '0');
                scale *= 10;
            }
        }
    }
    return std::min(whole * unitMilliseconds + fraction * unitMilliseconds / scale, Ceiling);
}

}  // namespace

int64_t timeField(const std::string& word, int64_t unitMilliseconds) {
    const char* start = word.c_str();
    if (*start == '-') return 0;
    if (*start == '+') ++start;
    const char* text = start;
    const int64_t value = decimalTime(text, unitMilliseconds);
    if (*text != ':') return value;
    text = start;
    const int64_t minutes = decimalTime(text, 60000);
    ++text;
    return std::min<int64_t>(minutes + decimalTime(text, 1000), INT32_MAX);
}

}  // namespace morvane

/*
 * Runs protocol lines through the command parser and compares the type, text and parameters it
 * returns. Each line is first copied into a writable buffer, because the parser works in place and
 * a move's text points back into that buffer. The two number readers, for plain integers and for
 * time fields, are then tested on their own with malformed and oversized input.
 */
#include "driver/command_parser.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace morvane;

namespace {

struct ParseCase {
    const char* line;
    CommandType type;
    const char* text;  // expected text for moves and placements, else null
    // Words after the command word; an unrecognized line keeps its first word here too, so "hello
    // world" gives both.
    std::vector<std::string> params;
};

// The caller owns the buffer because the returned command may point into it, so it must outlive
// the command. The terminator is added by hand, since assigning from the string's range copies
// only its characters.
Command parseCopy(const std::string& line, std::vector<char>& buffer) {
    buffer.assign(line.begin(), line.end());
    buffer.push_back('\0');
    return CommandParser().parse(buffer.data());
}

}  // namespace

TEST(CommandParser, LinesParseToTheirCommands) {
    // Moves are recognized by shape and only at the very start of the line: " e2e4" is
    // unrecognized, while " new" still parses. Command words are case-sensitive and must match
    // whole, so "NEW" and "newx" both fail. A missing space changes the meaning: "sd 5" sets the
    // depth, but "sd5" has the letter-letter-digit shape of a placement.
    const ParseCase cases[] = {
        {"e2e4", UserMove, "e2e4", {}},
        {"e7e8q", UserMove, "e7e8q", {}},
        {"e2e4 extra", UserMove, "e2e4", {}},
        {"E2E4", UserMove, "E2E4", {}},  // lower-cased later by the move parser
        {"e2e4\r", UserMove, "e2e4", {}},
        {" e2e4", Unrecognized, nullptr, {"e2e4"}},
        {" new", New, nullptr, {}},
        {"\tnew\r", New, nullptr, {}},
        {"Pe4", EditPlace, "Pe4", {}},
        {"pe4", EditPlace, "pe4", {}},
        {"xa4", EditPlace, "xa4", {}},
        {"Ke1", EditPlace, "Ke1", {}},
        {"sd5", EditPlace, "sd5", {}},  // three characters letter-letter-digit
        {"e2e", Unrecognized, nullptr, {"e2e"}},
        {"new", New, nullptr, {}},
        {"NEW", Unrecognized, nullptr, {"NEW"}},
        {"Quit", Unrecognized, nullptr, {"Quit"}},
        {"newx", Unrecognized, nullptr, {"newx"}},
        {"time 300", Time, nullptr, {"300"}},
        {"level 40 5 0", Level, nullptr, {"40", "5", "0"}},
        {"ping", Ping, nullptr, {}},
        {"ping  7\r\n", Ping, nullptr, {"7"}},
        {"setboard 8/8/8 w - - 0 1", SetBoard, nullptr, {"8/8/8", "w", "-", "-", "0", "1"}},
        {"sd 5", SetDepth, nullptr, {"5"}},
        {"st 10", SetMoveTime, nullptr, {"10"}},
        {"#", EditClear, nullptr, {}},
        {"c", EditColor, nullptr, {}},
        {".", Dot, nullptr, {}},
        {"?", MoveNow, nullptr, {}},
        {"xboard", Xboard, nullptr, {}},
        {"protover 2", Protover, nullptr, {"2"}},
        {"option x=1", Option, nullptr, {"x=1"}},
        {"memory 64", Memory, nullptr, {"64"}},
        {"otim 100", OpponentTime, nullptr, {"100"}},
        {"undo", UndoMove, nullptr, {}},
        {"remove", Remove, nullptr, {}},
        {"force", Force, nullptr, {}},
        {"go", Go, nullptr, {}},
        {"edit", Edit, nullptr, {}},
        {"post", Post, nullptr, {}},
        {"nopost", NoPost, nullptr, {}},
        {"analyze", Analyze, nullptr, {}},
        {"exit", Exit, nullptr, {}},
        {"saveboard", SaveBoard, nullptr, {}},
        {"quit", Quit, nullptr, {}},
        {"", Unrecognized, nullptr, {}},
        {"   ", Unrecognized, nullptr, {}},
        {"\r", Unrecognized, nullptr, {}},
        {"hello world", Unrecognized, nullptr, {"hello", "world"}},
        {"result 1-0 {White mates}", Result, nullptr, {"1-0", "{White", "mates}"}},
        {"hint", Hint, nullptr, {}},
        {"bk", Book, nullptr, {}},
        {"variant normal", Variant, nullptr, {"normal"}},
        {"accepted ping", Accepted, nullptr, {"ping"}},
        {"random", Accepted, nullptr, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string("line \"") + c.line + "\"");
        std::vector<char> buffer;
        Command command = parseCopy(c.line, buffer);
        EXPECT_EQ(command.type, c.type);
        if (c.text == nullptr) {
            EXPECT_EQ(command.text, nullptr);
        } else {
            ASSERT_NE(command.text, nullptr);
            // For "e2e4 extra" this match, together with the pointer check below, means the parser
            // ended the text inside the buffer by overwriting the space.
            EXPECT_STREQ(command.text, c.text);
            // The text lives in the caller's buffer, not in a copy.
            EXPECT_EQ(command.text, buffer.data());
        }
        EXPECT_EQ(command.params, c.params);
    }
}

TEST(CommandParser, NullLineIsUnrecognized) { EXPECT_EQ(CommandParser().parse(nullptr).type, Unrecognized); }

// Reading stops at the first character that cannot continue the number, so "2:30" gives 2. No
// parameter or no leading digits gives 0, and values outside int clamp to its limits instead of
// wrapping.
TEST(CommandParser, IntParameterReadsTheFirstNumberOnly) {
    struct Case {
        std::vector<std::string> params;
        int value;
    };
    const Case cases[] = {
        {{}, 0},
        {{"7"}, 7},
        {{"-12"}, -12},
        {{"+5"}, 5},
        {{"40", "5", "0"}, 40},
        {{"12abc"}, 12},
        {{"abc"}, 0},
        {{"2:30"}, 2},
        {{"99999999999999999999"}, INT_MAX},
        {{"-99999999999999999999"}, INT_MIN},
        {{"2147483648"}, INT_MAX},
    };
    for (const Case& c : cases) {
        Command command;
        command.type = Ping;
        command.params = c.params;
        // The empty list needs its own label, as calling front() on an empty vector is undefined.
        EXPECT_EQ(intParameter(command), c.value) << (c.params.empty() ? "(none)" : c.params.front());
    }
}

// A part after a colon counts in sixtieths of the unit: "1:30" with a unit of 60000 is 60000 + 30
// * 1000 = 90000. Fractions of a millisecond are cut, not rounded, so "1.23456789" seconds gives
// 1234. Negative or unreadable text gives 0, an unreadable part after the colon adds nothing, and
// large values stop at INT32_MAX although the result is 64 bits wide.
TEST(CommandParser, TimeFieldReadsLevelsBaseAndIncrement) {
    struct Case {
        const char* text;
        int64_t unit;  // milliseconds
        int64_t value;
    };
    const Case cases[] = {
        {"5", 60000, 300000},
        {"0.5", 60000, 30000},
        {"1:30", 60000, 90000},
        {"0:07.5", 60000, 7500},
        {"+2", 60000, 120000},
        {"0.1", 1000, 100},
        {"12", 1000, 12000},
        {"0.0004", 1000, 0},
        {".25", 1000, 250},
        {"1.23456789", 1000, 1234},
        {"5:xx", 60000, 300000},
        {"xx", 1000, 0},
        {"", 1000, 0},
        {"-3", 1000, 0},
        {"-0:30", 60000, 0},
        {"nan", 1000, 0},
        {"inf", 1000, 0},
        {"1e3", 1000, 1000},
        {"99999999999999999999", 60000, INT32_MAX},
        {"99999999999999999999:99999999999999999999", 60000, INT32_MAX},
        {"0:99999999999999999999", 60000, INT32_MAX},
        {"0.99999999999999999999", 60000, 59999},
    };
    for (const Case& c : cases) EXPECT_EQ(timeField(c.text, c.unit), c.value) << c.text;
}

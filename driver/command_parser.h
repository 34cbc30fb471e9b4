// Turns one protocol line into a Command: a code, the move or placement
// text, and the words that follow a command word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

// The values are fixed: the dispatch table is indexed by them.
enum CommandType : int {
    Unrecognized = 0,
    Option = 1,
    Ping = 2,
    Xboard = 3,
    Memory = 4,
    New = 5,
    UserMove = 6,
    Protover = 7,
    Go = 8,
    SetMoveTime = 9,
    SetDepth = 10,
    UndoMove = 11,
    Remove = 12,
    Force = 13,
    Edit = 14,
    Post = 15,
    NoPost = 16,
    Analyze = 17,
    Exit = 18,
    Time = 19,
    OpponentTime = 20,
    Level = 21,
    Dot = 22,
    MoveNow = 23,
    EditColor = 24,
    EditClear = 25,
    EditPlace = 26,
    SaveBoard = 27,
    SetBoard = 28,
    Quit = 29,
    Result = 30,
    Hint = 31,
    Book = 32,
    Variant = 33,
    // Words of the protocol that need no action: taken in silence, where a
    // word nobody knows gets an error.
    Accepted = 34,
    Hard = 35,
    Easy = 36,
    Exclude = 37,
    Include = 38,
    Cores = 39,
    EgtPath = 40,
    // Not a command: the number of codes, which sizes the dispatch table.
    // New commands go above it.
    CommandTypeCount
};

struct Command {
    CommandType type = Unrecognized;
    // UserMove and EditPlace: the first word, inside the caller's line
    // buffer (so valid only while that buffer lives). Null otherwise.
    char* text = nullptr;
    // The words after the command word; for an Unrecognized line with any
    // word, all its words, so that the answer can name the first.
    std::vector<std::string> params;
};

struct CommandWord {
    const char* word;
    CommandType type;
};

// Searched in this order; the first exact, case-sensitive match wins.
inline constexpr CommandWord CommandTable[] = {
    {"xboard", Xboard},
    {"option", Option},
    {"ping", Ping},
    {"new", New},
    {"go", Go},
    {"undo", UndoMove},
    {"remove", Remove},
    {"force", Force},
    {"st", SetMoveTime},
    {"sd", SetDepth},
    {"post", Post},
    {"nopost", NoPost},
    {"analyze", Analyze},
    {"exit", Exit},
    {"time", Time},
    {"otim", OpponentTime},
    {"level", Level},
    {"memory", Memory},
    {"saveboard", SaveBoard},
    {"edit", Edit},
    {"#", EditClear},
    {"c", EditColor},
    {".", Dot},
    {"?", MoveNow},
    {"protover", Protover},
    {"setboard", SetBoard},
    {"quit", Quit},
    {"result", Result},
    {"hint", Hint},
    {"bk", Book},
    {"variant", Variant},
    {"accepted", Accepted},
    {"rejected", Accepted},
    {"computer", Accepted},
    {"random", Accepted},
    {"name", Accepted},
    {"rating", Accepted},
    {"ics", Accepted},
    {"draw", Accepted},
    {"exclude", Exclude},
    {"include", Include},
    {"hard", Hard},
    {"easy", Easy},
    {"white", Accepted},
    {"black", Accepted},
    {"cores", Cores},
    {"egtpath", EgtPath},
    {"pause", Accepted},
    {"resume", Accepted},
};

// Every code indexes the dispatch table, which CommandTypeCount sizes.
constexpr bool commandCodesFit() {
    for (const CommandWord& entry : CommandTable)
        if (entry.type < 0 || entry.type >= CommandTypeCount) return false;
    return true;
}
static_assert(commandCodesFit(), "a command code lies beyond CommandTypeCount");

class CommandParser {
  public:
    // Writes zero bytes into the line, so the caller passes its own buffer.
    Command parse(char* line) const;

    // Splits the line in place at runs of blanks, tabs, CRs and LFs, ending
    // each word with a zero byte, and appends copies of the words. True when
    // at least one word was found.
    static bool tokenize(char* line, std::vector<std::string>& words);

    // A UserMove when the text starts letter, digit, letter, digit.
    static Command recognizeMove(char* line);
};

// The first parameter read as a decimal int; 0 when missing or not a
// number. Values beyond the int range are clamped to it.
int intParameter(const Command& command);

// A time field of "level" in milliseconds: a decimal number of units
// ("5", "0.5") or minutes:seconds ("1:30", "0:07.5"). Read up to the first
// character that does not fit; 0 when nothing fits or the field is
// negative; at most INT32_MAX.
int64_t timeField(const std::string& text, int64_t unitMilliseconds);

}  // namespace morvane

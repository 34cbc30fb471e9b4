// The engine's options as one table: name, type, default, range and what a
// setting does. Both front-ends print their option lines from it (UCI
// "option name ...", xboard "feature option=...") and parse their settings
// through it ("setoption name X value Y", "option X=Y"), so a new option is
// one row of the table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class Player;

// Path: a folder, or several; UCI has it as a string, xboard as a path.
enum class OptionType { Check, Spin, String, File, Path, Button };

// The options, in the order they are listed.
enum class OptionId : int {
    Hash,
    Threads,
    ClearHash,
    MoveOverhead,
    Ponder,
    MultiPv,
    SkillLevel,
    LimitStrength,
    Elo,
    Variety,
    OwnBook,
    UseBook,
    BookFile,
    BookVariety,
    Chess960,
    DebugLogFile,
    SyzygyPath,
    SyzygyProbeDepth,
    Syzygy50MoveRule,
    SyzygyProbeLimit,
    Count
};

// Which front-ends offer an option (bits). xboard sets the hash with
// "memory" and the threads with "cores", so they are not offered there.
constexpr uint8_t OfferedToUci = 0x01;
constexpr uint8_t OfferedToXboard = 0x02;
constexpr uint8_t OfferedToBoth = OfferedToUci | OfferedToXboard;

struct OptionValue {
    int64_t number = 0;  // a spin's number, a check's 0 or 1
    std::string text;    // a string's or a file's text
};

struct OptionRow {
    OptionId id;
    const char* name;
    OptionType type;
    int64_t defaultNumber;
    int64_t min, max;  // a spin's range
    const char* defaultText;
    uint8_t offeredTo;
    // What a setting does beyond keeping its value, and what the user is to
    // be told of it (empty: nothing); null: the drivers read the value
    // when they need it.
    std::string (*apply)(Player& player, const OptionValue& value);
    // A text default found when the engine starts (a file that may or may
    // not be installed); null: defaultText.
    std::string (*foundDefault)();
};

extern const OptionRow OptionTable[int(OptionId::Count)];

class EngineOptions {
  public:
    // Every option at its default; nothing is applied.
    EngineOptions();

    // The UCI "option name ..." lines and the xboard "feature option=..." lines.
    std::vector<std::string> uciLines() const;
    std::vector<std::string> xboardLines() const;

    // Sets an option by its name (either case) and applies it to the engine.
    // A refusal is the reason, for the front-end to show; empty when set.
    // What the setting has to tell the user goes to notice.
    std::string set(std::string_view name, std::string_view value, uint8_t frontEnd, Player& player,
                    std::string& notice);

    int64_t number(OptionId id) const { return values[int(id)].number; }
    const std::string& text(OptionId id) const { return values[int(id)].text; }

  private:
    OptionValue defaults[int(OptionId::Count)];
    OptionValue values[int(OptionId::Count)];
};

}  // namespace morvane

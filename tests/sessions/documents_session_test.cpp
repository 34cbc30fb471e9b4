// The manual page and the README against what the program says of itself:
// its xboard feature lines, its UCI and xboard options and the flags of its
// help and usage lines. An option, feature or flag added to the program
// without its documents, or one the documents keep after it went, fails here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a command writes, standard error included.
std::string commandOutput(const std::string& command) {
    std::string output;
    // The redirection is appended last, so in a pipeline such as the one engineAnswer builds it
    // applies to the engine, the last command, and not to the printf before it.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    // The exit status is dropped: callers judge a command by its text alone, and a pipe that could
    // not be opened gives an empty string.
    pclose(pipe);
    return output;
}

// The input is printf's format inside single quotes, so callers write "\\n" and printf turns it
// into the line end. A single quote or a percent sign in the input would break the command or be
// read as a conversion.
std::string engineAnswer(const std::string& input) {
    return commandOutput("printf '" + input + "' | " MORVANE_BINARY);
}

// Splits as getline does: the line ends go, a last line without one still counts, and empty text
// gives no lines rather than one empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// A file that cannot be opened gives no lines and no error, so a test that needs the file has to
// check for an empty result itself.
std::vector<std::string> fileLines(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return lines(text.str());
}

// With a start position of 0, rfind can match only at the beginning, so the rest of the text is
// not searched.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // Some character is not blank here, so the second search finds one too. "  ab " has first 2
    // and last 3, and 3 - 2 + 1 keeps the two letters.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// --- the program's own lists

struct ProgramOption {
    std::string type;  // spin, check, button or path
    // Kept as the text the engine sent and compared as text. They stay empty where an option has
    // no range.
    std::string min, max, defaultValue;
    bool uci = false, xboard = false;
};

// Merges both protocols' lists by option name. The UCI pass has to come first: the xboard pass
// reads the uci flag to tell an option seen before from a new one.
std::map<std::string, ProgramOption> programOptions() {
    std::map<std::string, ProgramOption> options;
    // option name NAME type TYPE [default D] [min A max B]
    const std::regex uciLine(
        "option name (.+) type (\\w+)(?: default ?(.*?))?(?: min (-?\\d+) max (-?\\d+))?");
    for (const std::string& line : lines(engineAnswer("uci\\nquit\\n"))) {
        std::smatch m;
        // The whole line must match, so the lazy default group grows until the range or the line's
        // end fits: "default 64 min 1 max 2047" gives 64, 1 and 2047. Groups that took no part
        // give empty strings, and lines that are not options are skipped.
        if (!std::regex_match(line, m, uciLine)) continue;
        ProgramOption& option = options[m[1]];
        option.uci = true;
        // UCI's "string" and xboard's "file" and "string" all become "path", so that the type
        // comparison below does not fail on a mere difference of wording.
        option.type = m[2] == "string" ? "path" : std::string(m[2]);
        option.defaultValue = m[3];
        option.min = m[4];
        option.max = m[5];
    }
    // feature option="NAME -TYPE [DEFAULT [MIN MAX]]"
    const std::regex xboardLine("feature option=\"(.+?) -(\\w+) ?(.*)\"");
    for (const std::string& line : lines(engineAnswer("xboard\\nprotover 2\\nquit\\n"))) {
        std::smatch m;
        if (!std::regex_match(line, m, xboardLine)) continue;
        ProgramOption seen;
        seen.xboard = true;
        seen.type = m[2] == "file" || m[2] == "string" ? "path" : std::string(m[2]);
        std::istringstream fields(m[3]);
        // xboard puts the default before the range: "64 1 2047" is default 64, from 1 to 2047.
        if (seen.type == "spin") fields >> seen.defaultValue >> seen.min >> seen.max;
        // xboard writes a check's default as 1 or 0; it is turned into UCI's words so that both
        // lists and the documents compare alike.
        if (seen.type == "check") seen.defaultValue = m[3] == "1" ? "true" : "false";
        // The lookup adds an empty entry for a name not seen yet. Its uci flag is false, which
        // leads to the branch that fills the entry in whole.
        ProgramOption& option = options[m[1]];
        if (option.uci) {
            // EXPECT and not ASSERT, as a fatal assertion returns without a value and cannot stand
            // in a function that returns one.
            EXPECT_EQ(option.type, seen.type) << m[1] << ": the two protocols differ";
            // A path's default is not compared, because the xboard pass does not record one. For a
            // check the ranges are empty on both sides.
            if (seen.type == "spin" || seen.type == "check") {
                EXPECT_EQ(option.defaultValue + " " + option.min + " " + option.max,
                          seen.defaultValue + " " + seen.min + " " + seen.max)
                    << m[1] << ": the two protocols differ";
            }
            option.xboard = true;
        } else {
            option = seen;
        }
    }
    return options;
}

// The feature lines of "protover 2" but the options, which the options'
// own documentation covers.
std::set<std::string> programFeatureLines() {
    std::set<std::string> features;
    for (const std::string& line : lines(engineAnswer("xboard\\nprotover 2\\nquit\\n")))
        if (startsWith(line, "feature ") && !startsWith(line, "feature option=")) features.insert(line);
    return features;
}

std::set<std::string> flagsIn(const std::string& text) {
    std::set<std::string> flags;
    // Two dashes and a lowercase letter are needed, so "-x" is not collected, and punctuation ends
    // a flag: "(try --help)" gives "--help".
    const std::regex flag("--[a-z][a-z0-9-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), flag); it != std::sregex_iterator(); ++it)
        flags.insert(it->str());
    return flags;
}

// Only the first line is the version; more may follow it. With no output at all, at(0) throws and
// the test fails there, where [0] would be undefined.
std::string version() { return trimmed(lines(commandOutput(MORVANE_BINARY " --version")).at(0)); }

// --- the manual page

// The text a line of the page's source shows: escapes and font changes
// resolved, a font macro's arguments joined as it joins them, another
// request's arguments as they are; comments give nothing.
std::string roffText(const std::string& line) {
    std::string body = line;
    bool alternating = false;
    // Must come before the general test for a dot, since a comment line starts with one too and
    // its words would be taken for arguments.
    if (startsWith(line, ".\\\"")) return {};
    if (startsWith(line, ".")) {
        const std::size_t space = line.find(' ');
        const std::string request =
            line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
        // ".SH ENGINE OPTIONS" splits into the request "SH" and the body "ENGINE OPTIONS"; a bare
        // request such as ".nf" leaves an empty body and so shows nothing.
        body = space == std::string::npos ? "" : line.substr(space + 1);
        alternating = request.size() == 2 && std::string("BIR").find(request[0]) != std::string::npos &&
                      std::string("BIR").find(request[1]) != std::string::npos;
        // The arguments, quoted or not; the one-font macros put blanks between them.
        std::vector<std::string> arguments;
        bool quoted = false, inArgument = false;
        for (char c : body) {
            if (c == '"') {
                if (!inArgument) arguments.emplace_back();
                // An opening quote sets both flags and a closing one clears both. In "a b" c the
                // blank inside the quotes stays in the first argument, and c starts the second. An
                // empty pair of quotes still makes an empty argument.
                inArgument = quoted = !quoted;
            } else if (c == ' ' && !quoted) {
                inArgument = false;
            } else {
                if (!inArgument) arguments.emplace_back();
                inArgument = true;
                arguments.back() += c;
            }
        }
        body.clear();
        for (std::size_t i = 0; i < arguments.size(); ++i)
            body += (i == 0 || alternating ? "" : " ") + arguments[i];
    }
    // Resolved only after the arguments are split, so that an escaped quote is shown as text and
    // does not open or close an argument.
    static const std::vector<std::pair<std::string, std::string>> escapes = {
        {"\\(dq", "\""}, {"\\(aq", "'"}, {"\\-", "-"}, {"\\&", ""},  {"\\e", "\\"},
        {"\\fB", ""},    {"\\fI", ""},   {"\\fR", ""}, {"\\fP", ""}, {"\\ ", " "}};
    std::string text;
    // One pass from left to right, and what was put out is not read again: the backslash that
    // "\\e" yields cannot form a new escape with the character after it. An escape not in the
    // table passes through unchanged.
    for (std::size_t i = 0; i < body.size();) {
        bool replaced = false;
        for (const auto& [from, to] : escapes)
            if (body.compare(i, from.size(), from) == 0) {
                text += to;
                i += from.size();
                replaced = true;
                break;
            }
        if (!replaced) text += body[i++];
    }
    return text;
}

// The source lines of a section (.SH NAME) up to the next section.
std::vector<std::string> manualSection(const std::vector<std::string>& page, const std::string& name) {
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : page) {
        // The heading itself is not kept. Its name is compared after roffText, so it may be quoted
        // in the source. A section that is not there gives an empty result.
        if (startsWith(line, ".SH "))
            inside = roffText(line) == name;
        else if (inside)
            section.push_back(line);
    }
    return section;
}

TEST(Documents, TheManualPageHasTheVersionAndDateOfTheBuild) {
    const std::vector<std::string> page = fileLines(MORVANE_MANUAL);
    ASSERT_FALSE(page.empty()) << MORVANE_MANUAL;
    const std::string program = version();
    ASSERT_TRUE(startsWith(program, "morvane ")) << program;
    std::string header;
    // Without a .TH line the header stays empty, and the match below fails on it. Of the date only
    // the form is checked, not the day.
    for (const std::string& line : page)
        if (startsWith(line, ".TH ")) header = line;
    EXPECT_TRUE(std::regex_match(
        header, std::regex(".TH MORVANE 6 \"20\\d\\d-\\d\\d-\\d\\d\" \"" + program + "\" \"Games\"")))
        << header << "\n(the program is " << program << ")";
    // An '@' is taken as the mark of a placeholder left in the page, so the manual's text may not
    // contain one anywhere, comments included.
    for (const std::string& line : page)
        EXPECT_EQ(line.find('@'), std::string::npos) << "not filled in: " << line;
}

TEST(Documents, TheManualPageNamesEveryFlagOfEachProgramAndNoOther) {
    // The synopsis: one program a paragraph, separated by .br.
    std::map<std::string, std::set<std::string>> synopsis;
    std::string program, text;
    auto finish = [&] {
        // The test for a name lets two .br in a row, or one at the end, pass without adding an
        // empty program.
        if (!program.empty()) synopsis[program] = flagsIn(text);
        program.clear();
        text.clear();
    };
    for (const std::string& line : manualSection(fileLines(MORVANE_MANUAL), "SYNOPSIS")) {
        if (line == ".br") {
            finish();
        } else {
            // The first line that shows any text names the program; a comment or a bare request
            // before it shows none and is passed over.
            if (program.empty()) program = roffText(line);
            // The blank keeps flags on neighbouring lines apart: "--a" and "--b" run together
            // would read as the single flag "--a--b".
            text += roffText(line) + ' ';
        }
    }
    // The last paragraph has no .br after it, so it is closed here.
    finish();
    const std::map<std::string, std::string> usages = {
        {"morvane", commandOutput(MORVANE_BINARY " --help")},
        {"morvane-perft", commandOutput(MORVANE_PERFT_BINARY " --help")},
        {"morvane-bench", commandOutput(MORVANE_BENCH_BINARY " --help")}};
    for (const auto& [name, usage] : usages) {
        // Checked before the [] below, which would add a missing name and so spoil the count at
        // the end. With all the usages' names present, equal sizes mean the synopsis has no
        // further program.
        ASSERT_TRUE(synopsis.count(name)) << "the synopsis lacks " << name;
        EXPECT_EQ(synopsis[name], flagsIn(usage)) << name << "'s flags in the synopsis, against its help:\n"
                                                  << usage;
    }
    EXPECT_EQ(synopsis.size(), usages.size());
}

TEST(Documents, TheManualPageShowsTheFeatureLinesTheEngineSends) {
    // The lines of its examples (.nf to .fi); the options have entries of their own.
    std::set<std::string> shown;
    bool example = false;
    for (const std::string& line : fileLines(MORVANE_MANUAL)) {
        if (line == ".nf" || line == ".fi") example = line == ".nf";
        const std::string text = roffText(line);
        if (example && startsWith(text, "feature ") && !startsWith(text, "feature option="))
            shown.insert(text);
    }
    // Comparing whole sets fails in both directions, on a line the page lacks and on one the
    // engine no longer sends; order and repeats do not matter.
    EXPECT_EQ(shown, programFeatureLines());
}

// A range that depends on the word size reads "1 to 32768 (2047 on 32-bit
// builds)": the text as it holds for this build.
std::string forThisBuild(const std::string& text) {
    static const std::regex wordSized("([0-9]+) \\(([0-9]+) on 32-bit builds\\)");
    // On a 64-bit build "1 to 32768 (2047 on 32-bit builds)" becomes "1 to 32768", otherwise "1 to
    // 2047". The pointer size is this test's own, so test and engine must be built for the same
    // word size.
    return std::regex_replace(text, wordSized, sizeof(void*) >= 8 ? "$1" : "$2");
}

// How an option's entry begins, in the manual page: "Spin, 1 to 2047, default
// 64; UCI only".
std::string manualHead(const ProgramOption& option) {
    std::string head;
    if (option.type == "spin")
        head = "Spin, " + option.min + " to " + option.max + ", default " + option.defaultValue;
    else if (option.type == "check")
        head = "Check, default " + option.defaultValue;
    else if (option.type == "button")
        head = "Button";
    else
        head = "Path";
    // programOptions sets at least one of the two flags on each option, so what is left after the
    // first two cases is xboard alone.
    return head + (option.uci && option.xboard ? "; both protocols"
                   : option.uci                ? "; UCI only"
                                               : "; xboard only");
}

TEST(Documents, TheManualPageDescribesEveryOptionAsTheProgramOffersIt) {
    const std::map<std::string, ProgramOption> options = programOptions();
    // Guards against an answer that was not understood: with no options the loop over them would
    // check nothing.
    ASSERT_GE(options.size(), 10u);
    // Each entry: .TP, the name, then its text.
    std::map<std::string, std::string> entries;
    const std::vector<std::string> section = manualSection(fileLines(MORVANE_MANUAL), "ENGINE OPTIONS");
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (section[i] != ".TP" || i + 1 >= section.size()) continue;
        std::string& entry = entries[roffText(section[i + 1])];
        // Gathers the text up to the next .TP into one line, so an entry's head may be broken over
        // several source lines. The outer loop then steps over these lines, as none of them is a
        // .TP.
        for (std::size_t j = i + 2; j < section.size() && section[j] != ".TP"; ++j)
            if (!section[j].empty() && section[j] != ".PP")
                entry += (entry.empty() ? "" : " ") + roffText(section[j]);
    }
    for (const auto& [name, option] : options) {
        ASSERT_TRUE(entries.count(name)) << "ENGINE OPTIONS lacks " << name;
        // Only the beginning is held to the program's values; the description after it is free.
        EXPECT_TRUE(startsWith(forThisBuild(entries[name]), manualHead(option)))
            << name << ": the entry should begin \"" << manualHead(option) << "\", it is:\n"
            << entries[name];
    }
    for (const auto& [name, text] : entries) EXPECT_TRUE(options.count(name)) << "no such option: " << name;
}

// --- the README

// The cells of a Markdown table row; "\|" stays in its cell.
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> result;
    std::string cell;
    // Starts after the leading bar, which also keeps row[i - 1] within the row. A cell is stored
    // when its closing bar is met, so text after the last bar is dropped.
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '|' && row[i - 1] != '\\') {
            result.push_back(trimmed(cell));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return result;
}

TEST(Documents, TheReadmeOptionsTableIsTheProgramsOptionList) {
    const std::map<std::string, ProgramOption> options = programOptions();
    std::map<std::string, std::vector<std::string>> rows;
    bool inTable = false;
    for (const std::string& line : fileLines(MORVANE_README)) {
        if (startsWith(line, "| Option |")) {
            // A second table would be merged into the first and could hide a missing row.
            ASSERT_FALSE(inTable || !rows.empty()) << "two options tables";
            inTable = true;
        } else if (inTable && !startsWith(line, "|")) {
            inTable = false;
        } else if (inTable && !startsWith(line, "|---")) {
            const std::vector<std::string> row = cells(line);
            ASSERT_GE(row.size(), 4u) << line;
            // The name must stand in backquotes with at least one character between them; they are
            // cut off to give the key that is looked up among the program's options.
            ASSERT_TRUE(row[0].size() > 2 && row[0].front() == '`' && row[0].back() == '`') << line;
            rows[row[0].substr(1, row[0].size() - 2)] = row;
        }
    }
    ASSERT_FALSE(rows.empty()) << "no \"| Option |\" table in the README";
    for (const auto& [name, option] : options) {
        ASSERT_TRUE(rows.count(name)) << "the README's options table lacks " << name;
        const std::string type = forThisBuild(rows[name][1]);
        const std::string& protocols = rows[name][2];
        // Words such as a unit may stand between the range and the comma: "1 to 2047 MB, 64"
        // matches minimum 1, maximum 2047 and default 64. Nothing may follow the default, while
        // the other types are compared by their beginning only.
        if (option.type == "spin")
            EXPECT_TRUE(std::regex_match(
                type, std::regex(option.min + " to " + option.max + "( [^,]*)?, " + option.defaultValue)))
                << name << ": \"" << type << "\", the program: " << option.min << " to " << option.max
                << ", default " << option.defaultValue;
        else
            EXPECT_TRUE(
                startsWith(type, option.type == "check" ? "check, " + option.defaultValue : option.type))
                << name << ": \"" << type << "\", the program: " << option.type << " " << option.defaultValue;
        const std::string offered = option.uci && option.xboard ? "both" : option.uci ? "UCI" : "xboard";
        // A remark may follow the protocol's name, but a bracket must not touch it: "UCI (note)"
        // passes and "UCI(note)" fails.
        EXPECT_TRUE(startsWith(protocols, offered) && !startsWith(protocols, offered + "("))
            << name << ": \"" << protocols << "\", the program offers it to " << offered;
    }
    for (const auto& [name, row] : rows) EXPECT_TRUE(options.count(name)) << "no such option: " << name;
}

TEST(Documents, TheReadmeShowsTheFeatureLinesAndVersionOfTheProgram) {
    std::set<std::string> shown;
    const std::string program = version();
    // Takes "morvane 1.2.3" as well as "morvane_1.2.3", as in a file name. Only the number is
    // captured, and it is put behind "morvane " again to compare with the program's own line.
    const std::regex named("morvane[ _](\\d+\\.\\d+\\.\\d+)");
    for (const std::string& line : fileLines(MORVANE_README)) {
        // Four blanks make a code block in Markdown, so only feature lines shown as such count;
        // they are trimmed to equal the engine's lines.
        if (startsWith(line, "    feature ") && !startsWith(line, "    feature option="))
            shown.insert(trimmed(line));
        for (auto it = std::sregex_iterator(line.begin(), line.end(), named); it != std::sregex_iterator();
             ++it)
            EXPECT_EQ("morvane " + (*it)[1].str(), program) << "an old version: " << line;
    }
    EXPECT_EQ(shown, programFeatureLines());
}

}  // namespace

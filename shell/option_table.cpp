// Command-line options declared once; see option_table.h.
#include "shell/option_table.h"

#include "shell/word_list.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ReadWholeNumber(const char* text, int32_t low, int32_t high, int32_t* value) {
    char* end = nullptr;
    // errno is cleared so that only this call's ERANGE is seen below.
    errno = 0;
    // strtol skips leading spaces and takes a plus sign: neither is a
    // number here, nor a minus sign where no negative number is allowed.
    const char* digits = *text == '-' && low < 0 ? text + 1 : text;
    // Only a minus that low allows is skipped, and a digit must follow. So " 5", "+5", "" and,
    // when low is 0 or more, "-5" fail here before strtol sees them.
    if (*digits < '0' || *digits > '9') {
        return false;
    }
    const long number = std::strtol(text, &end, 10);
    // A trailing non-digit ("12x") leaves end short of the terminator. The value is checked
    // against low and high as a long, so the cast below never narrows it.
    if (*end != '\0' || errno != 0 || number < low || number > high) {
        return false;
    }
    *value = static_cast<int32_t>(number);
    return true;
}

bool ReadSeconds(const char* text, double* value) {
    char* end = nullptr;
    errno = 0;
    // Decimal only: digits with at most one point, and a digit somewhere
    // (strtod alone would take "0x1p7" as 128 and "1e2" as 100).
    bool digit = false;
    bool point = false;
    // "5." and ".5" pass this scan. "." fails for lacking a digit, "1.2.3" fails at its second
    // point, and a sign or exponent fails at once.
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at >= '0' && *at <= '9') {
            digit = true;
        } else if (*at == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digit) {
        return false;
    }
    const double number = std::strtod(text, &end);
    // The range matches the 0 to 86400 that FrameAtOrAfter asserts.
    if (*end != '\0' || errno != 0 || !std::isfinite(number) || number < 0.0 || number > 86400.0) {
        return false;
    }
    *value = number;
    return true;
}

// Comma-separated seconds, at least one.
static bool ReadSecondsList(const char* text, std::vector<double>* times) {
    // Items go into a local list that is copied to times only after every item has parsed, so a
    // bad item leaves times untouched. An empty item, as in "1,,2" or a trailing comma, fails for
    // having no digit.
    std::vector<double> read;
    const std::string list(text);
    size_t begin = 0;
    while (true) {
        const size_t comma = list.find(',', begin);
        const std::string item =
            list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        double seconds = 0.0;
        if (!ReadSeconds(item.c_str(), &seconds)) {
            return false;
        }
        read.push_back(seconds);
        if (comma == std::string::npos) {
            *times = read;
            return true;
        }
        begin = comma + 1;
    }
}

bool ReadPoint(const char* text, float point[3]) {
    const char* at = text;
    float read[3] = {};
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        errno = 0;
        const float value = std::strtof(at, &end);
        // strtof would skip leading spaces, so a space at the start of any number is refused here,
        // as are infinities, NaN, overflow and text with no number.
        if (end == at || errno != 0 || !std::isfinite(value) || *at == ' ') {
            return false;
        }
        read[i] = value;
        // The first two numbers must be followed by a comma and the third by the end of the text.
        // "1,2" fails because the second number ends at '\0'. point is written only after all
        // three have been read.
        if (*end != (i < 2 ? ',' : '\0')) {
            return false;
        }
        at = end + 1;
    }
    std::memcpy(point, read, sizeof read);
    return true;
}

// The choices as a message or a synopsis says them: "16 or 32", "16|32".
static std::string JoinChoices(const char* choices, const char* last, const char* between) {
    // Splits on spaces, dropping the empty words that repeated spaces make, then joins them.
    // Choices "16 32 64" with " or " and ", " give "16, 32 or 64".
    std::vector<std::string> words;
    std::string word;
    for (const char* c = choices;; ++c) {
        if (*c == ' ' || *c == '\0') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
            if (*c == '\0') {
                break;
            }
        } else {
            word += *c;
        }
    }
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            text += i + 1 == words.size() ? last : between;
        }
        text += words[i];
    }
    return text;
}

std::string ExpectedValue(const Option& option) {
    switch (option.form) {
    case OptionForm::Flag:
        return "no value";
    case OptionForm::Whole: {
        std::string text = std::to_string(option.low) + " to " + std::to_string(option.high);
        // The unit follows the range when the option has one: low 1, high 10 and unit "s" give "1
        // to 10 s".
        return *option.unit != '\0' ? text + " " + option.unit : text;
    }
    case OptionForm::Choice:
        return JoinChoices(option.choices, " or ", ", ");
    case OptionForm::Seconds:
        return "seconds, 0 to 86400";
    case OptionForm::SecondsList:
        return "seconds, 0 to 86400, separated by commas";
    case OptionForm::Point:
        return "three numbers X,Y,Z";
    case OptionForm::Rate:
        return "frames a second, N or N/D, 1 to 1000";
    case OptionForm::Text:
    case OptionForm::File:
    case OptionForm::Folder:
        return "a name, not empty";
    }
    return "";
}

std::string OptionSynopsis(const Option& option) {
    if (option.form == OptionForm::Flag) {
        return option.name;
    }
    // A Choice option with no value placeholder shows its choices joined by bars, the option's
    // name followed by "16|32" for choices "16 32".
    if (option.form == OptionForm::Choice && *option.value == '\0') {
        return std::string(option.name) + " " + JoinChoices(option.choices, "|", "|");
    }
    return std::string(option.name) + " " + option.value;
}

// The target's value as the default help names, or "" when there is none
// worth naming.
static std::string TargetDefault(const Option& option) {
    // An explicit defaultText wins. Otherwise the target's current value is shown: an integer only
    // for the Whole and Choice forms, a string target's text, or a frame rate in FormatFrameRate's
    // form. A bool, a double or an empty string names none.
    if (option.defaultText != nullptr) {
        return option.defaultText;
    }
    if (option.form == OptionForm::Whole || option.form == OptionForm::Choice) {
        if (const auto* number = std::get_if<int32_t*>(&option.target)) {
            return std::to_string(**number);
        }
    }
    if (const auto* text = std::get_if<std::string*>(&option.target)) {
        return **text;
    }
    if (const auto* rate = std::get_if<FrameRate*>(&option.target)) {
        return FormatFrameRate(**rate);
    }
    return "";
}

// Builds a parenthesised tail joined by "; ": the range for Whole, then needs, exclusions and the
// default. With low 1, high 9 and a target holding 4 it reads "help (1 to 9; default 4)".
std::string DescribeOption(const Option& option) {
    std::string text = option.help;
    std::string range;
    if (option.form == OptionForm::Whole) {
        range = std::to_string(option.low) + " to " + std::to_string(option.high);
    }
    const auto add = [&range](const std::string& part) {
        range += (range.empty() ? "" : "; ") + part;
    };
    if (*option.needs != '\0') {
        add(std::string("needs ") + JoinChoices(option.needs, " and ", ", "));
    }
    if (*option.excludes != '\0') {
        add(std::string("not with ") + JoinChoices(option.excludes, " or ", ", "));
    }
    const std::string defaultValue = TargetDefault(option);
    if (!defaultValue.empty()) {
        // "default 480", but "default: the working directory".
        add((defaultValue.find(' ') == std::string::npos ? "default " : "default: ") +
            defaultValue);
    }
    if (!range.empty()) {
        text += " (" + range + ")";
    }
    return text;
}

// The words of text filled into lines of at most width characters, each
// after indent spaces but the first, which follows the caller's text.
static std::string FillWords(const std::string& text, size_t firstColumn, size_t indent,
                             size_t width) {
    // Greedy filling: a word stays on the line unless a space plus the word would pass width, and
    // then a newline and indent spaces start the next line. The first word never wraps, and a word
    // longer than the line still goes on a line of its own.
    std::string out;
    size_t column = firstColumn;
    size_t begin = 0;
    bool lineEmpty = true;
    while (begin < text.size()) {
        size_t end = text.find(' ', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string word = text.substr(begin, end - begin);
        begin = end + 1;
        // Repeated spaces in text give empty words, which add nothing.
        if (word.empty()) {
            continue;
        }
        if (!lineEmpty && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out;
}

std::vector<Option> HelpRows(const ProgramOptions& table) {
    std::vector<Option> rows;
    // The operands row appears only when the table has operand help. --help comes last; the table
    // does not list it, because ParseOptions answers it by name.
    if (*table.operandHelp != '\0') {
        Option operands;
        operands.name = table.operands;
        operands.help = table.operandHelp;
        rows.push_back(operands);
    }
    rows.insert(rows.end(), table.options.begin(), table.options.end());
    Option help;
    help.name = "--help";
    help.help = "print this text and exit";
    rows.push_back(help);
    return rows;
}

std::string FormatHelp(const ProgramOptions& table) {
    constexpr size_t HelpColumn = 20;
    constexpr size_t Width = 79;
    std::string text = std::string("usage: ") + table.program + " [options]";
    if (*table.operands != '\0') {
        text += std::string(" ") + table.operands;
    }
    text += "\n";
    const std::vector<Option> rows = HelpRows(table);
    for (const Option& option : rows) {
        std::string line = "  " + OptionSynopsis(option);
        // A synopsis of 20 characters or more, indent included, pushes the description to column
        // 20 of the next line. Shorter ones are padded: "  --x N" (7 characters) gets 13 spaces.
        if (line.size() + 1 > HelpColumn) {
            line += "\n" + std::string(HelpColumn, ' ');
        } else {
            line += std::string(HelpColumn - line.size(), ' ');
        }
        text += line + FillWords(DescribeOption(option), HelpColumn, HelpColumn, Width) + "\n";
    }
    return text;
}

// The version option is a Flag with no target. ParseOptions recognises it by its name and returns
// Version, so nothing is ever written through it.
void AddVersionOption(ProgramOptions* table) {
    Option version;
    version.name = VersionOptionName;
    version.help = "print the version, the source revision and the libraries the program runs "
                   "with, and exit";
    table->options.push_back(version);
}

int AnswerCommandLine(const ProgramOptions& table, ParseResult result, const std::string& error,
                      VersionText version) {
    // Returns the exit status for Help, Version and Bad, and -1 for Run to tell the caller to go
    // on. version is called only for Version.
    switch (result) {
    case ParseResult::Help:
    case ParseResult::Version: {
        const std::string text = result == ParseResult::Help ? FormatHelp(table) : version();
        // An answer that could not be written (a full disk, a closed pipe)
        // is no answer.
        if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "%s: can't write to standard output: %s\n", table.program,
                         std::strerror(errno));
            return 1;
        }
        return 0;
    }
    case ParseResult::Bad:
        std::fprintf(stderr, "%s: %s\n%s", table.program, error.c_str(), FormatHelp(table).c_str());
        return table.usageStatus;
    case ParseResult::Run:
        break;
    }
    return -1;
}

// A linear search by name. given holds each option at most once, because ParseOptions checks this
// before adding.
bool OptionGiven(const ParsedOptions& parsed, const char* option) {
    for (const std::string& name : parsed.given) {
        if (name == option) {
            return true;
        }
    }
    return false;
}

// Reads value into the option's target; false when it is not of the form.
static bool ReadValue(const Option& option, const char* value) {
    // Each form expects its matching type in target; std::get throws std::bad_variant_access on a
    // mismatch.
    switch (option.form) {
    case OptionForm::Flag:
        return false;
    case OptionForm::Whole:
        return ReadWholeNumber(value, option.low, option.high, std::get<int32_t*>(option.target));
    case OptionForm::Choice:
        if (*value == '\0' || std::strchr(value, ' ') != nullptr ||
            !ListHasWord(option.choices, value)) {
            return false;
        }
        // With an integer target the chosen word is then read as a number, so such choices must be
        // written as decimal numbers or the value is refused.
        if (auto* number = std::get_if<int32_t*>(&option.target)) {
            return ReadWholeNumber(value, INT32_MIN, INT32_MAX, *number);
        }
        *std::get<std::string*>(option.target) = value;
        return true;
    case OptionForm::Seconds:
        return ReadSeconds(value, std::get<double*>(option.target));
    case OptionForm::SecondsList:
        return ReadSecondsList(value, std::get<std::vector<double>*>(option.target));
    case OptionForm::Point:
        return ReadPoint(value, std::get<float*>(option.target));
    case OptionForm::Rate:
        return ReadFrameRate(value, std::get<FrameRate*>(option.target));
    case OptionForm::Text:
    case OptionForm::File:
    case OptionForm::Folder:
        if (*value == '\0') {
            return false;
        }
        // An empty value is refused. A target that is not a string accepts the value but stores
        // nothing.
        if (auto* text = std::get_if<std::string*>(&option.target)) {
            **text = value;
        }
        return true;
    }
    return false;
}

// Used for user text echoed in messages. Newline, tab and CR become \n, \t and \r; other bytes
// below 0x20 and 0x7F become \x and two lowercase hex digits (0x1B gives \x1b); bytes from 0x80 up
// pass unchanged.
std::string ShowControlCharacters(const std::string& text) {
    static const char Digits[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += Digits[byte >> 4];
            shown += Digits[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

ParseResult ParseOptions(const ProgramOptions& table, int argc, const char* const* argv,
                         ParsedOptions* parsed) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // "-" alone, any word not starting with '-', and every word after "--" are operands.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            parsed->operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // Help is answered at once, before any later word is checked, although options before it
        // have already written their targets.
        if (word == "--help" || word == "-h") {
            return ParseResult::Help;
        }
        // "--name=value" splits at the first '='. Without '=' the next argument is taken as the
        // value, even one that begins with '-'.
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const Option* option = nullptr;
        for (const Option& row : table.options) {
            // The loop keeps the last row whose name matches.
            option = name == row.name ? &row : option;
        }
        if (option == nullptr) {
            parsed->error = "unknown option " + ShowControlCharacters(name);
            return ParseResult::Bad;
        }
        std::string value;
        if (option->form == OptionForm::Flag) {
            if (equals != std::string::npos) {
                parsed->error = ShowControlCharacters(name) + " takes no value";
                return ParseResult::Bad;
            }
            // The version flag ends parsing at once, so later words are never checked.
            if (std::strcmp(option->name, VersionOptionName) == 0) {
                return ParseResult::Version;
            }
            if (auto* flag = std::get_if<bool*>(&option->target)) {
                **flag = true;
            }
        } else {
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                parsed->error = name + " needs a value";
                return ParseResult::Bad;
            }
            if (!ReadValue(*option, value.c_str())) {
                parsed->error = "bad value for " + name + ": \"" + ShowControlCharacters(value) +
                                "\" (" + ExpectedValue(*option) + ")";
                return ParseResult::Bad;
            }
        }
        // A repeated option is recorded once, and its later value overwrites the earlier one in
        // the target.
        if (!OptionGiven(*parsed, option->name)) {
            parsed->given.push_back(option->name);
        }
    }
    // Needs and exclusions, in the order the options were given.
    for (const std::string& name : parsed->given) {
        // Every name in given came from a table row, so option is found. Needs and exclusions are
        // tested per other row in table order, and the first failure ends parsing.
        const Option* option = nullptr;
        for (const Option& row : table.options) {
            option = name == row.name ? &row : option;
        }
        for (const Option& other : table.options) {
            if (ListHasWord(option->needs, other.name) && !OptionGiven(*parsed, other.name)) {
                parsed->error = name + " needs " + other.name;
                return ParseResult::Bad;
            }
            if (ListHasWord(option->excludes, other.name) && OptionGiven(*parsed, other.name)) {
                parsed->error = name + " and " + other.name + " exclude each other";
                return ParseResult::Bad;
            }
        }
    }
    const int32_t count = static_cast<int32_t>(parsed->operands.size());
    // A maxOperands of 0 names the first stray operand. A negative maxOperands sets no upper
    // limit. minOperands is checked last.
    if (count > 0 && table.maxOperands == 0) {
        parsed->error = "unexpected argument " + ShowControlCharacters(parsed->operands[0]);
        return ParseResult::Bad;
    }
    if (table.maxOperands >= 0 && count > table.maxOperands) {
        parsed->error = std::string("too many arguments: ") + table.operands + " only";
        return ParseResult::Bad;
    }
    if (count < table.minOperands) {
        parsed->error = std::string("missing ") + table.operands;
        return ParseResult::Bad;
    }
    return ParseResult::Run;
}

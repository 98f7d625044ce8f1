// Command-line options declared once, as a table per program.
//
// Each program describes itself in a ProgramOptions record: its name, what
// it does, and a row per option with the option's name, the form and range
// of its value, its help text and the field it fills. Everything about the
// command line is derived from that table: parsing and the messages for bad
// values (ParseOptions), the --help text (FormatHelp), and, through the
// documentation tool (tools/docs), the manual pages, the shell completions
// and the option list of the Windows README. A table is made by a function
// of the record it fills, so the same function made on a fresh record tells
// the defaults.
//
// No state: the table points into the record the caller owns, which must
// outlive it.
#pragma once

#include "shell/frame_rate.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// What an option's value looks like. The form decides how it is read, what
// a bad value's message asks for, and what a shell offers to complete it.
enum class OptionForm : uint8_t {
    Flag,        // no value: sets a bool
    Whole,       // a decimal whole number in [low, high]
    Choice,      // one of the words in choices
    Seconds,     // decimal seconds, 0 to a day
    SecondsList, // decimal seconds separated by commas, at least one
    Point,       // three decimal numbers X,Y,Z
    Rate,        // frames a second, N or N/D (60000/1001), 1 to 1000
    Text,        // any text but the empty one
    File,        // a file's name (completed with file names)
    Folder,      // a folder's name (completed with folder names)
};

// The field an option fills; std::monostate for one the program reads from
// ParsedOptions::given alone. A Choice fills an int32_t with its word read
// as a number, or a std::string with the word.
using OptionTarget = std::variant<std::monostate, bool*, int32_t*, double*, std::vector<double>*,
                                  std::string*, float*, FrameRate*>;

struct Option {
    const char* name = "";  // "--height"
    const char* value = ""; // the value's name in help ("H"); "" for a flag
    OptionForm form = OptionForm::Flag;
    const char* help = "";     // what it does, in words; range and default are added
    OptionTarget target;       // the field the value goes to
    int32_t low = 0;           // Whole: the smallest value
    int32_t high = 0;          // Whole: the largest value
    const char* choices = "";  // Choice: the words it takes, separated by spaces
    const char* unit = "";     // Whole: what a bad value's message calls the numbers
    const char* needs = "";    // options it needs beside it, separated by spaces
    const char* excludes = ""; // options it cannot be given with
    // The default as help prints it: null takes the target's value when the
    // table was made (for Whole, Choice and a non-empty text), "" prints none.
    const char* defaultText = nullptr;
};

struct ProgramOptions {
    const char* program = "";     // "tessaline-capture"
    int32_t manSection = 1;       // 6 for the show, 1 for its tools
    const char* summary = "";     // one line, lower case: "record the show to pictures or a video"
    const char* operands = "";    // what follows the options in a synopsis: "FILE..."; ""
    const char* operandHelp = ""; // what the operands are, shown with the options
    int32_t minOperands = 0;
    int32_t maxOperands = 0; // -1: any number
    // What the operands are, for completion: File or Folder names, or
    // nothing to offer (Text).
    OptionForm operandForm = OptionForm::Text;
    // Paragraphs (separated by blank lines) of the manual page's sections;
    // "" leaves a section out. A line starting with two spaces is shown as
    // it is (an example command).
    const char* description = "";
    const char* exitStatus = "";
    const char* files = "";
    const char* examples = "";
    int32_t usageStatus = 1; // the process status for a bad command line
    std::vector<Option> options;
};

// What ParseOptions made of a command line.
enum class ParseResult { Run, Help, Version, Bad };

// The --version option's name; AddVersionOption declares it.
inline constexpr char VersionOptionName[] = "--version";

// Adds the --version row every program's table ends with: a flag that, like
// --help, is answered at once, the rest of the command line unread.
void AddVersionOption(ProgramOptions* table);

struct ParsedOptions {
    std::vector<std::string> given;    // the options named, in order (once each)
    std::vector<std::string> operands; // the words that are not options
    std::string error;                 // on Bad: one line saying why
};

// Reads argv[1 .. argc-1] by table into the targets. "--name value" and
// "--name=value" both work; "--" ends the options; -h and --help ask for
// the help text, --version (when the table has it) for the version. On Bad, parsed->error says why
// ("unknown option --x",
// "--height needs a value", "bad value for --height: \"5000\" (480 to 4320
// lines)").
ParseResult ParseOptions(const ProgramOptions& table, int argc, const char* const* argv,
                         ParsedOptions* parsed);

// Makes a program's --version text (FormatVersion, shell/program_version.h,
// with the libraries it runs with).
using VersionText = std::string (*)();

// Answers what ParseOptions (or a program's own parser around it) made of a
// command line: for Help prints the help text on standard output and
// returns 0; for Version prints what version makes on standard output and
// returns 0 (1, with a message, when standard output takes neither); for
// Bad prints "program: error" and the help on standard error and returns
// the table's usageStatus; for Run returns -1 (go on).
int AnswerCommandLine(const ProgramOptions& table, ParseResult result, const std::string& error,
                      VersionText version);

// text with its control characters written out, so that an echoed argument
// neither steers the terminal nor splits a one-line message: "\x1b" for
// ESC, "\n", "\t", "\r"; every other byte as it is (UTF-8 text stays
// readable).
std::string ShowControlCharacters(const std::string& text);

// Whether the command line named option (as "--from").
bool OptionGiven(const ParsedOptions& parsed, const char* option);

// The rows help shows: the operands' when they have help, the table's
// options, then --help.
std::vector<Option> HelpRows(const ProgramOptions& table);

// The --help text: a usage line and each option on lines of at most 79
// characters, the help column at 20.
std::string FormatHelp(const ProgramOptions& table);

// The option's help text with its range and default, as one line of words:
// "draw H lines, 4H/3 wide (480 to 4320; default 480)".
std::string DescribeOption(const Option& option);

// The option's name with its value's: "--colour 16|32", "--height H".
std::string OptionSynopsis(const Option& option);

// What a value of the option must be, for messages: "480 to 4320 lines".
std::string ExpectedValue(const Option& option);

// Reads a whole decimal number in [low, high] from text; false for anything
// else (a plus sign, spaces, trailing characters, overflow; a minus sign
// unless low is negative).
bool ReadWholeNumber(const char* text, int32_t low, int32_t high, int32_t* value);

// Reads finite decimal seconds from 0 to a day (86,400 s).
bool ReadSeconds(const char* text, double* value);

// Reads "X,Y,Z": three finite decimal numbers.
bool ReadPoint(const char* text, float point[3]);

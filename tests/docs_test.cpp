// Tests of what is made from the option tables: each program's --help, its
// manual page and its bash completion say the same options, and the Windows
// README lists what the programs take.
#include "shell/player_options.h"
#include "support/files.h"
#include "tools/bench/bench.h"
#include "tools/capture/capture_options.h"
#include "tools/data/data_options.h"
#include "tools/docs/documents.h"
#include "tools/inspect/inspect_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string Build = TESSALINE_BINARY_DIR;

// Every program's table, made on fresh records: the defaults as shipped.
struct AllTables {
    PlayerOptions player;
    CaptureOptions capture;
    BenchOptions bench;
    InspectOptions inspect;
    DataOptions data;
    std::vector<ProgramOptions> tables;
    AllTables() {
        tables = {PlayerOptionTable(&player), CaptureOptionTable(&capture),
                  BenchOptionTable(&bench), InspectOptionTable(&inspect), DataOptionTable(&data)};
    }
};

// Text with every run of white space made one space, for comparing what
// two formatters filled into lines of their own.
std::string Words(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (space) {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    return out;
}

std::string TextOf(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The page as man shows it, on one long line a paragraph (no hyphenation),
// with man's and groff's warnings in warnings.
std::string RenderManPage(const std::string& path, std::string* warnings) {
    CommandResult shown =
        RunCommand("LC_ALL=C.UTF-8 MANWIDTH=2000 man -l '" + path + "' 2>/dev/null | col -b");
    EXPECT_EQ(shown.status, 0) << shown.output;
    CommandResult checked =
        RunCommand("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z '" + path +
                   "' 2>&1 >/dev/null");
    *warnings = checked.output;
    return shown.output;
}

TEST(Docs, ManualPagesAndHelpShowEveryOptionAlike) {
    SKIP_WITHOUT_SHELL();
    ASSERT_EQ(RunCommand("command -v man && command -v col").status, 0)
        << "man is missing: run scripts/setup.sh";
    AllTables all;
    for (const ProgramOptions& table : all.tables) {
        const std::string program = table.program;
        const std::string page =
            Build + "/docs/man/" + program + "." + std::to_string(table.manSection);
        std::string warnings;
        const std::string man = Words(RenderManPage(page, &warnings));
        EXPECT_EQ(warnings, "") << page;
        CommandResult help = RunCommand("'" + Build + "/" + program + "' --help");
        EXPECT_EQ(help.status, 0) << program << ": " << help.output;
        const std::string helpWords = Words(help.output);
        EXPECT_NE(man.find(Words(table.summary)), std::string::npos) << program << "\n" << man;
        for (const Option& row : HelpRows(table)) {
            const std::string line = OptionSynopsis(row) + " " + DescribeOption(row);
            EXPECT_NE(helpWords.find(Words(line)), std::string::npos) << program << ": " << line;
            EXPECT_NE(man.find(Words(line)), std::string::npos) << program << ": " << line << "\n"
                                                                << man;
        }
    }
}

TEST(Docs, ManualPagesKeepTextThatRoffWouldTakeForItsOwn) {
    SKIP_WITHOUT_SHELL();
    std::string value;
    ProgramOptions table;
    table.program = "odd-text";
    table.summary = "a page with awkward text";
    table.description = ".a line that starts with a dot\n'and one with a quote\nback\\slash -x";
    Option option;
    option.name = "--name";
    option.value = "N";
    option.form = OptionForm::Text;
    option.help = "takes \\n as it is";
    option.target = &value;
    table.options.push_back(option);
    const std::string dir = MakeScratchDir("docs-odd");
    const std::string path = dir + "/odd-text.1";
    WriteFileBytes(path, [&] {
        const std::string page = FormatManPage(table, "1.0", "2026-01-02", {});
        return std::vector<uint8_t>(page.begin(), page.end());
    }());
    std::string warnings;
    const std::string man = Words(RenderManPage(path, &warnings));
    EXPECT_EQ(warnings, "");
    for (const char* text : {".a line that starts with a dot", "'and one with a quote",
                             "back\\slash -x", "--name N takes \\n as it is"}) {
        EXPECT_NE(man.find(text), std::string::npos) << text << "\n" << man;
    }
    fs::remove_all(dir);
}

// What bash offers after words (the last is the one being completed), with
// the completion the build made for program.
std::vector<std::string> Complete(const std::string& program, const std::string& dir,
                                  const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        line += " '" + word + "'";
    }
    // compopt works only while bash itself completes: outside, it is a stub.
    const std::string function = "_" + [&] {
        std::string name = program;
        for (char& c : name) {
            c = c == '-' ? '_' : c;
        }
        return name;
    }();
    const std::string script = "cd '" + dir + "' && compopt() { :; } && source '" + Build +
                               "/docs/completions/" + program + "' && COMP_WORDS=(" + line +
                               ") && COMP_CWORD=" + std::to_string(words.size() - 1) + " && " +
                               function + " && printf '%s\\n' \"${COMPREPLY[@]}\"";
    CommandResult result = RunCommand("bash -c \"$(cat <<'EOF'\n" + script + "\nEOF\n)\"");
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> offered;
    size_t begin = 0;
    while (begin < result.output.size()) {
        const size_t end = result.output.find('\n', begin);
        if (end > begin) {
            offered.push_back(result.output.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    std::sort(offered.begin(), offered.end());
    return offered;
}

TEST(Docs, CompletionsOfferOptionsChoicesAndNames) {
    SKIP_WITHOUT_SHELL();
    const std::string dir = MakeScratchDir("docs-complete");
    fs::create_directories(dir + "/frames dir");
    WriteFileBytes(dir + "/sky.tga", {1});
    using Words = std::vector<std::string>;
    struct Case {
        const char* program;
        Words words;
        Words offered;
    };
    const Case cases[] = {
        {"tessaline", {"tessaline", "--h"}, {"--hd", "--height", "--help"}},
        {"tessaline", {"tessaline", "--colour", ""}, {"16", "32"}},
        {"tessaline", {"tessaline", "--height", ""}, {}},
        {"tessaline", {"tessaline", ""}, {}},
        {"tessaline-capture", {"tessaline-capture", "--frame", "1"}, {"16:9"}},
        {"tessaline-capture", {"tessaline-capture", "--png", ""}, {"frames dir"}},
        {"tessaline-capture", {"tessaline-capture", "--video", ""}, {"frames dir", "sky.tga"}},
        {"tessaline-capture", {"tessaline-capture", "--q"}, {"--quiet"}},
        {"tessaline-bench", {"tessaline-bench", "--level", "s"}, {"sky.tga"}},
        {"tessaline-inspect", {"tessaline-inspect", "--png", "x.png", "s"}, {"sky.tga"}},
        {"tessaline-data", {"tessaline-data", ""}, {"frames dir"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Complete(c.program, dir, c.words), c.offered)
            << c.program << " after \"" << c.words.back() << "\"";
    }
    // Every option of every table is offered after "--".
    AllTables all;
    for (const ProgramOptions& table : all.tables) {
        Words expected = {"--help"};
        for (const Option& option : table.options) {
            expected.push_back(option.name);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Complete(table.program, dir, {table.program, "--"}), expected) << table.program;
    }
    fs::remove_all(dir);
}

// The option names of the README's table under heading: its rows that
// start with an option in backticks, up to the next heading.
std::vector<std::string> ReadmeTableOptions(const std::string& readme, const std::string& heading) {
    std::vector<std::string> names;
    const size_t begin = readme.find("\n" + heading + "\n");
    EXPECT_NE(begin, std::string::npos) << heading;
    const size_t end = readme.find("\n#", begin + 1);
    const std::string part = readme.substr(begin, end - begin);
    for (size_t at = part.find("\n| `--"); at != std::string::npos;
         at = part.find("\n| `--", at + 1)) {
        const size_t nameEnd = part.find_first_of(" `", at + 4);
        names.push_back(part.substr(at + 4, nameEnd - (at + 4)));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The README's own tables of the capture's and the bench's options, which
// say more than --help, list the options the tables declare, no more.
TEST(Docs, TheReadmesOptionTablesNameTheOptionsTheToolsTake) {
    const std::string readme = TextOf(std::string(TESSALINE_SOURCE_DIR) + "/README.md");
    AllTables all;
    for (const ProgramOptions& table : all.tables) {
        const std::string program = table.program;
        if (program != "tessaline-capture" && program != "tessaline-bench") {
            continue;
        }
        std::vector<std::string> declared;
        for (const Option& option : table.options) {
            declared.push_back(option.name);
        }
        std::sort(declared.begin(), declared.end());
        EXPECT_EQ(ReadmeTableOptions(readme, "### " + program), declared) << program;
    }
}

TEST(Docs, TheWindowsReadmeListsTheOptionsTheProgramsTake) {
    const std::string readme =
        TextOf(std::string(TESSALINE_SOURCE_DIR) + "/packaging/windows/README.txt");
    const std::string options = TextOf(Build + "/docs/readme-options.txt");
    ASSERT_FALSE(options.empty());
    EXPECT_NE(readme.find(options), std::string::npos)
        << "packaging/windows/README.txt lists other options than the programs take; make its "
           "list anew with: "
        << Build << "/tools/docs/tessaline-docs --readme packaging/windows/README.txt";
}

} // namespace

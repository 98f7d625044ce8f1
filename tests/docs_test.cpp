// Tests of what is made from the option tables: each program's --help, its
// manual page and its bash completion say the same options, and the Windows
// README lists what the programs take.
#include "shell/player_options.h"
#include "shell/program_version.h"
#include "support/files.h"
#include "tools/bench/bench.h"
#include "tools/capture/capture_options.h"
#include "tools/data/data_options.h"
#include "tools/docs/documents.h"
#include "tools/inspect/inspect_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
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

// mandoc's checker finds nothing to warn of in any page; each is dated with
// the source's date; no line of a page as man shows it, at any width, ends
// in a hyphen (a program's name or an option broken in two); and the pages
// of the programs that play the show's data say where it is installed.
TEST(Docs, ManualPagesPassMandocsLintAreDatedAndKeepNamesWhole) {
    SKIP_WITHOUT_SHELL();
    ASSERT_EQ(RunCommand("command -v mandoc").status, 0)
        << "mandoc is missing: run scripts/setup.sh";
    AllTables all;
    for (const ProgramOptions& table : all.tables) {
        const std::string program = table.program;
        const std::string page =
            Build + "/docs/man/" + program + "." + std::to_string(table.manSection);
        CommandResult lint = RunCommand("mandoc -T lint -W warning '" + page + "'", 60);
        EXPECT_EQ(lint.status, 0) << page << ": " << lint.output;
        EXPECT_EQ(lint.output, "") << page;
        const std::string text = TextOf(page);
        EXPECT_NE(text.find("\n.TH " +
                            [&] {
                                std::string upper;
                                for (const char c : program) {
                                    upper += c == '-' ? std::string("\\-")
                                                      : std::string(1, std::toupper(c));
                                }
                                return upper;
                            }() +
                            " " + std::to_string(table.manSection) + " " + SourceDate() + " "),
                  std::string::npos)
            << text.substr(0, 200);
        // From 60 columns up: narrower, the page's own heading breaks.
        for (const int width : {60, 63, 67, 71, 74, 80}) {
            CommandResult shown = RunCommand("LC_ALL=C.UTF-8 MANWIDTH=" + std::to_string(width) +
                                                 " man -l '" + page + "' 2>/dev/null | col -b",
                                             60);
            EXPECT_EQ(shown.status, 0) << shown.output;
            for (const char* end : {"\xe2\x80\x90\n", "-\n"}) {
                EXPECT_EQ(shown.output.find(end), std::string::npos)
                    << page << " at " << width << " columns:\n"
                    << shown.output;
            }
        }
        if (program == "tessaline" || program == "tessaline-capture" ||
            program == "tessaline-bench") {
            EXPECT_NE(Words(TextOf(page)).find("/usr/share/tessaline"), std::string::npos) << page;
        }
    }
}

// Each program's --version: its name and the project's version, the source
// revision and date the build saw, and the libraries it runs with, each one
// the program really links; status 0, on standard output.
TEST(Docs, EveryProgramTellsItsVersionAndTheLibrariesItRunsWith) {
    SKIP_WITHOUT_SHELL();
    // A line's start and the shared library it names.
    const std::vector<std::pair<std::string, std::string>> libraries = {
        {"SDL ", "libSDL2-2.0.so"},
        {"SDL_mixer ", "libSDL2_mixer-2.0.so"},
        {"MP3 decoder: ", "libSDL2_mixer-2.0.so"},
        {"libjpeg-turbo ", "libjpeg.so"},
        {"libpng ", "libpng16.so"},
        {"zlib ", "libz.so"},
        {"FreeType ", "libfreetype.so"},
        {"LAME ", "libmp3lame.so"},
    };
    const std::vector<std::string> show = {"SDL ", "SDL_mixer ", "MP3 decoder: ", "libjpeg-turbo "};
    std::vector<std::string> capture = show;
    capture.insert(capture.end(), {"libpng ", "zlib ", "ffmpeg "});
    std::vector<std::string> inspect = show;
    inspect.insert(inspect.end(), {"libpng ", "zlib "});
    const std::vector<std::pair<std::string, std::vector<std::string>>> programs = {
        {"tessaline", show},
        {"tessaline-capture", capture},
        {"tessaline-capture-gles", capture},
        {"tessaline-bench", show},
        {"tessaline-inspect", inspect},
        {"tessaline-data", {"libjpeg-turbo ", "libpng ", "zlib ", "FreeType ", "LAME "}},
        {"tessaline-large-level", {}},
    };
    CommandResult ffmpeg = RunCommand("command -v ffmpeg", 60);
    for (const auto& [program, expected] : programs) {
        const std::string path = Build + "/" + program;
        if (program == "tessaline-capture-gles" && !fs::exists(path)) {
            continue;
        }
        CommandResult version = RunCommand("'" + path + "' --version 2>/dev/null", 60);
        ASSERT_EQ(version.status, 0) << program << ": " << version.output;
        const std::string head = program + " (Tessaline) " + TESSALINE_VERSION +
                                 "\nsource revision " + SourceRevision() + " (" + SourceDate() +
                                 ")\nlibraries:" + (expected.empty() ? " none\n" : "\n");
        ASSERT_EQ(version.output.rfind(head, 0), 0u) << version.output;
        std::vector<std::string> named;
        size_t begin = head.size();
        while (begin < version.output.size()) {
            const size_t end = version.output.find('\n', begin);
            named.push_back(version.output.substr(begin, end - begin));
            begin = end + 1;
        }
        ASSERT_EQ(named.size(), expected.size()) << version.output;
        CommandResult needed = RunCommand("readelf -d '" + path + "'", 60);
        ASSERT_EQ(needed.status, 0) << needed.output;
        for (size_t i = 0; i < named.size(); ++i) {
            EXPECT_EQ(named[i].rfind("  " + expected[i], 0), 0u) << program << ": " << named[i];
            for (const auto& [start, library] : libraries) {
                if (named[i].rfind("  " + start, 0) == 0) {
                    EXPECT_NE(needed.output.find("[" + library), std::string::npos)
                        << program << " names " << named[i] << " but does not link " << library;
                }
            }
            if (expected[i] == "ffmpeg " && ffmpeg.status == 0) {
                const std::string found = ffmpeg.output.substr(0, ffmpeg.output.find('\n'));
                EXPECT_NE(named[i].find("(" + found + ")"), std::string::npos) << named[i];
            }
        }
    }
    // No ffmpeg on the PATH is said, and is no failure.
    CommandResult alone =
        RunCommand("PATH=/nonexistent '" + Build + "/tessaline-capture' --version", 60);
    EXPECT_EQ(alone.status, 0) << alone.output;
    EXPECT_NE(alone.output.find("\n  ffmpeg: not found on the PATH\n"), std::string::npos)
        << alone.output;
    // An answer that cannot be written is a failure.
    CommandResult full = RunCommand("'" + Build + "/tessaline-inspect' --version >/dev/full", 60);
    EXPECT_EQ(full.status, 1) << full.output;
    EXPECT_NE(full.output.find("can't write to standard output"), std::string::npos) << full.output;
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
    CommandResult lint = RunCommand("mandoc -T lint -W warning '" + path + "'", 60);
    EXPECT_EQ(lint.output, "");
    for (const char* text : {".a line that starts with a dot", "'and one with a quote",
                             "back\\slash -x", "--name N takes \\n as it is"}) {
        EXPECT_NE(man.find(text), std::string::npos) << text << "\n" << man;
    }
    fs::remove_all(dir);
}

// The line's words as bash hands them to a completion function: split at
// blanks, and each run of "=" or ":" (in COMP_WORDBREAKS) a word of its own;
// a line ending in a blank has an empty last word.
std::vector<std::string> BashWords(const std::string& line) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool breaks = c == '=' || c == ':';
        if (c == ' ') {
            if (!words.back().empty()) {
                words.emplace_back();
            }
        } else if (breaks != (!words.back().empty() &&
                              (words.back().back() == '=' || words.back().back() == ':'))) {
            if (!words.back().empty()) {
                words.emplace_back();
            }
            words.back() += c;
        } else {
            words.back() += c;
        }
    }
    return words;
}

// Text in single quotes for sh.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// The lines of output, each made the whole value it stands for: bash offers
// what follows the last "=" or ":" of the word being completed, fish
// offers "--name=value" for "--name=": both are put back to the value (or
// option) as zsh offers it, without quoting backslashes or a folder's final
// "/"; sorted, each once.
std::vector<std::string> OfferedValues(const std::string& output, const std::string& line,
                                       char shell) {
    const std::string cur = line.substr(line.rfind(' ') + 1);
    const size_t equals = cur.rfind("--", 0) == 0 ? cur.find('=') : std::string::npos;
    const std::string name = equals == std::string::npos ? "" : cur.substr(0, equals + 1);
    const size_t head = cur.find_last_of("=:");
    std::vector<std::string> offered;
    size_t begin = 0;
    while (begin < output.size()) {
        const size_t end = output.find('\n', begin);
        std::string offer = output.substr(begin, end - begin);
        begin = end == std::string::npos ? output.size() : end + 1;
        offer = offer.substr(0, offer.find('\t'));
        if (offer.empty()) {
            continue;
        }
        if (shell == 'b' && head != std::string::npos) {
            offer = cur.substr(0, head + 1) + offer;
        }
        if (!name.empty() && offer.rfind(name, 0) == 0) {
            offer = offer.substr(name.size());
        }
        std::string plain;
        for (const char c : offer) {
            if (c != '\\') {
                plain += c;
            }
        }
        if (plain.size() > 1 && plain.back() == '/') {
            plain.pop_back();
        }
        offered.push_back(plain);
    }
    std::sort(offered.begin(), offered.end());
    offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
    return offered;
}

// What bash offers for line (the cursor at its end) in dir, with the
// completion the build made for program, as bash would call it.
std::vector<std::string> CompleteInBash(const std::string& program, const std::string& dir,
                                        const std::string& line) {
    const std::vector<std::string> words = BashWords(line);
    std::string list;
    for (const std::string& word : words) {
        list += " " + Quoted(word);
    }
    std::string function = "_" + program;
    std::replace(function.begin(), function.end(), '-', '_');
    // compopt works only while bash itself completes: outside, it is a stub.
    const std::string script = "cd " + Quoted(dir) + " && compopt() { :; } && source " +
                               Quoted(Build + "/docs/completions/" + program) + " && COMP_WORDS=(" +
                               list + ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                               " && COMP_LINE=" + Quoted(line) +
                               " && COMP_POINT=" + std::to_string(line.size()) + " && " + function +
                               " && printf '%s\\n' \"${COMPREPLY[@]}\"";
    CommandResult result = RunCommand("bash --norc --noprofile -c " + Quoted(script), 60);
    EXPECT_EQ(result.status, 0) << line << ": " << result.output;
    return OfferedValues(result.output, line, 'b');
}

// The zsh harness: an interactive zsh on a pseudo-terminal (zpty) with the
// build's completions first on its fpath, compadd wrapped to write what
// completion offers to a file, and line typed with a Tab.
const char ZshHarness[] = R"(zmodload zsh/zpty || exit 2
compdir=$1 out=$2 line=$3
zpty comp zsh -f -i
zpty -w comp "PROMPT='> '; fpath=(${(q)compdir} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w comp "compadd() { local -a hits; if [[ \${@[(I)-[OAD]*]} -eq 0 ]]; then builtin compadd -O hits \"\$@\"; print -rl -- \$hits >> ${(q)out}; fi; builtin compadd \"\$@\"; }"
zpty -w comp "zstyle ':completion:*' menu no; print READY"
zpty -r -m comp text '*READY*' || exit 3
zpty -r -m comp text '*> ' || exit 3
zpty -w -n comp "$line"$'\t'
zpty -w comp $'\C-u'"print DONE"
zpty -r -m comp text '*DONE*' || exit 4
zpty -d comp
)";

std::vector<std::string> CompleteInZsh(const std::string& dir, const std::string& line) {
    const std::string harness = dir + "/../harness.zsh";
    WriteFileBytes(harness, std::vector<uint8_t>(ZshHarness, ZshHarness + sizeof ZshHarness - 1));
    const std::string out = dir + "/../offered.txt";
    std::filesystem::remove(out);
    CommandResult result = RunCommand(
        "cd " + Quoted(dir) + " && timeout -s KILL 30 zsh -f " + Quoted(harness) + " " +
            Quoted(Build + "/docs/completions/zsh") + " " + Quoted(out) + " " + Quoted(line),
        60);
    EXPECT_EQ(result.status, 0) << line << ": " << result.output;
    return OfferedValues(TextOf(out), line, 'z');
}

std::vector<std::string> CompleteInFish(const std::string& program, const std::string& dir,
                                        const std::string& line) {
    CommandResult result = RunCommand(
        "cd " + Quoted(dir) + " && fish --no-config -c " +
            Quoted("source " + Quoted(Build + "/docs/completions/fish/" + program + ".fish") +
                   "; complete -C " + Quoted(line)),
        60);
    EXPECT_EQ(result.status, 0) << line << ": " << result.output;
    return OfferedValues(result.output, line, 'f');
}

TEST(Docs, CompletionsOfferOptionsChoicesAndNamesInBashZshAndFish) {
    SKIP_WITHOUT_SHELL();
    ASSERT_EQ(RunCommand("command -v bash && command -v zsh && command -v fish").status, 0)
        << "zsh or fish is missing: run scripts/setup.sh";
    const std::string root = MakeScratchDir("docs-complete");
    const std::string dir = root + "/here";
    fs::create_directories(dir + "/frames dir");
    WriteFileBytes(dir + "/sky.tga", {1});
    WriteFileBytes(dir + "/show.mp4", {1});
    using Words = std::vector<std::string>;
    struct Case {
        const char* line;
        Words offered;
        const char* shells = "bzf"; // bash, zsh, fish
    };
    const Case cases[] = {
        {"tessaline --h", {"--hd", "--height", "--help"}},
        {"tessaline --colour ", {"16", "32"}},
        {"tessaline --colour=", {"16", "32"}},
        {"tessaline --colour=3", {"32"}},
        {"tessaline --height ", {}},
        // zsh offers the options where a program takes no operand.
        {"tessaline ", {}, "bf"},
        {"tessaline-capture --frame 1", {"16:9"}},
        {"tessaline-capture --frame 16:", {"16:9"}},
        {"tessaline-capture --frame=16:", {"16:9"}},
        {"tessaline-capture --frame=", {"16:9", "4:3"}},
        {"tessaline-capture --png ", {"frames dir"}},
        {"tessaline-capture --png=fr", {"frames dir"}},
        {"tessaline-capture --video ", {"frames dir", "show.mp4", "sky.tga"}},
        {"tessaline-capture --video=sh", {"show.mp4"}},
        {"tessaline-capture --q", {"--quiet"}},
        {"tessaline-capture --vers", {"--version"}},
        // After "--" everything is an operand, and the capture takes none.
        {"tessaline-capture -- --q", {}},
        // "--" as --data's value ends nothing, as the program reads it (zsh
        // and fish take it as the end of the options).
        {"tessaline-capture --data -- --q", {"--quiet"}, "b"},
        {"tessaline-bench --level s", {"show.mp4", "sky.tga"}},
        {"tessaline-inspect --png x.png s", {"show.mp4", "sky.tga"}},
        {"tessaline-inspect -- s", {"show.mp4", "sky.tga"}},
        {"tessaline-data ", {"frames dir"}},
        {"tessaline-data --detail=", {"1", "2", "4"}},
    };
    for (const Case& c : cases) {
        const std::string line = c.line;
        const std::string program = line.substr(0, line.find(' '));
        if (std::strchr(c.shells, 'b') != nullptr) {
            EXPECT_EQ(CompleteInBash(program, dir, line), c.offered) << "bash: " << line;
        }
        if (std::strchr(c.shells, 'z') != nullptr) {
            EXPECT_EQ(CompleteInZsh(dir, line), c.offered) << "zsh: " << line;
        }
        if (std::strchr(c.shells, 'f') != nullptr) {
            EXPECT_EQ(CompleteInFish(program, dir, line), c.offered) << "fish: " << line;
        }
    }
    // Every option of every table is offered after "--", in every shell.
    AllTables all;
    for (const ProgramOptions& table : all.tables) {
        Words expected = {"--help"};
        for (const Option& option : table.options) {
            expected.push_back(option.name);
        }
        std::sort(expected.begin(), expected.end());
        const std::string line = std::string(table.program) + " --";
        EXPECT_EQ(CompleteInBash(table.program, dir, line), expected) << "bash: " << line;
        EXPECT_EQ(CompleteInZsh(dir, line), expected) << "zsh: " << line;
        EXPECT_EQ(CompleteInFish(table.program, dir, line), expected) << "fish: " << line;
    }
    fs::remove_all(root);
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

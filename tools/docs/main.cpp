// tessaline-docs: writes what is derived from the programs' option tables.
//
//   tessaline-docs DIR            DIR/man/PROGRAM.SECTION, the completions
//                                 DIR/completions/PROGRAM (bash),
//                                 DIR/completions/zsh/_PROGRAM and
//                                 DIR/completions/fish/PROGRAM.fish, and
//                                 DIR/readme-options.txt
//   tessaline-docs --readme FILE  rewrites the "Options" section of the Windows
//                                 README (FILE) from the tables
//
// Run by the build; nothing here is installed itself. Each file is written
// under a temporary name and renamed, so a file under its final name is
// whole.
#include "shell/player_options.h"
#include "shell/program_version.h"
#include "tools/bench/bench.h"
#include "tools/capture/capture_options.h"
#include "tools/data/data_options.h"
#include "tools/docs/documents.h"
#include "tools/inspect/inspect_options.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The README's section that the tables fill: from its heading to the next.
const char ReadmeHeading[] = "Options\n-------\n";
const char ReadmeNextHeading[] = "\nLicences\n--------\n";
const char ReadmeIntro[] = "Each program's options, as its --help prints them:\n\n";

bool WriteWhole(const fs::path& path, const std::string& text) {
    const fs::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::fprintf(stderr, "tessaline-docs: can't write %s\n", part.string().c_str());
            return false;
        }
    }
    std::error_code error;
    fs::rename(part, path, error);
    if (error) {
        std::fprintf(stderr, "tessaline-docs: can't write %s: %s\n", path.string().c_str(),
                     error.message().c_str());
        fs::remove(part, error);
        return false;
    }
    return true;
}

// The whole option section of the README, heading included.
std::string ReadmeSection(const std::vector<const ProgramOptions*>& tables) {
    return std::string(ReadmeHeading) + ReadmeIntro + FormatReadmeOptions(tables);
}

bool RewriteReadme(const fs::path& path, const std::vector<const ProgramOptions*>& tables) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    const size_t begin = text.find(ReadmeHeading);
    const size_t end = text.find(ReadmeNextHeading);
    if (!in || begin == std::string::npos || end == std::string::npos || end < begin) {
        std::fprintf(stderr, "tessaline-docs: %s has no \"Options\" section before \"Licences\"\n",
                     path.string().c_str());
        return false;
    }
    return WriteWhole(path, text.substr(0, begin) + ReadmeSection(tables) + text.substr(end));
}

} // namespace

int main(int argc, char** argv) {
    PlayerOptions player;
    CaptureOptions capture;
    BenchOptions bench;
    InspectOptions inspect;
    DataOptions data;
    const ProgramOptions tables[] = {PlayerOptionTable(&player), CaptureOptionTable(&capture),
                                     BenchOptionTable(&bench), InspectOptionTable(&inspect),
                                     DataOptionTable(&data)};
    std::vector<const ProgramOptions*> all;
    for (const ProgramOptions& table : tables) {
        all.push_back(&table);
    }
    // The Windows zip holds all but the data generator.
    const std::vector<const ProgramOptions*> windows(all.begin(), all.end() - 1);

    if (argc == 3 && std::string(argv[1]) == "--readme") {
        return RewriteReadme(argv[2], windows) ? 0 : 1;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: tessaline-docs DIR\n"
                             "       tessaline-docs --readme FILE\n");
        return 1;
    }
    const fs::path dir = argv[1];
    std::error_code error;
    fs::create_directories(dir / "man", error);
    fs::create_directories(dir / "completions" / "zsh", error);
    if (!error) {
        fs::create_directories(dir / "completions" / "fish", error);
    }
    bool good = !error;
    for (const ProgramOptions& table : tables) {
        const std::string name = table.program;
        good = good &&
               WriteWhole(dir / "man" / (name + "." + std::to_string(table.manSection)),
                          FormatManPage(table, ProjectVersion(), SourceDate(), all)) &&
               WriteWhole(dir / "completions" / name, FormatBashCompletion(table)) &&
               WriteWhole(dir / "completions" / "zsh" / ("_" + name), FormatZshCompletion(table)) &&
               WriteWhole(dir / "completions" / "fish" / (name + ".fish"),
                          FormatFishCompletion(table));
    }
    good = good && WriteWhole(dir / "readme-options.txt", ReadmeSection(windows));
    if (!good && error) {
        std::fprintf(stderr, "tessaline-docs: can't make folders under %s: %s\n",
                     dir.string().c_str(), error.message().c_str());
    }
    return good ? 0 : 1;
}

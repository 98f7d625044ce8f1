// Installing the show: the installed tree's layout, its desktop entry and
// completions, the installed programs choosing their data folder (the rule
// itself is tested in shell_test), and the Debian package.
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Text in single quotes for sh.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// The show's AppStream id (packaging/appstream.cmake).
constexpr const char* kAppId = "org.example.tessaline";

// The lines of text, without their line ends.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void MakeFolders(const std::string& dir, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        fs::create_directories(dir + "/" + name);
    }
}

// Runs program headless in dir, asking it to close after seconds as a window
// manager would (SDL turns SIGTERM into a close).
CommandResult RunProgramFor(const std::string& program, const std::string& dir, int seconds) {
    return RunCommand("(cd '" + dir +
                      "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
                      "timeout -s KILL 60 '" +
                      program + "' & pid=$!; sleep " + std::to_string(seconds) +
                      "; kill -TERM $pid 2>/dev/null; wait $pid)");
}

// The built tree installed once into a prefix whose name needs quoting.
class Installed : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root = new std::string(MakeScratchDir("install"));
        prefix = new std::string(*root + "/pre fix$");
        installResult =
            new CommandResult(RunCommand("cmake --install '" + std::string(TESSALINE_BINARY_DIR) +
                                         "' --prefix '" + *prefix + "'"));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*root);
        delete root;
        delete prefix;
        delete installResult;
    }
    void SetUp() override { ASSERT_EQ(installResult->status, 0) << installResult->output; }

    // Runs the installed program headless in dir for seconds.
    static CommandResult RunInstalled(const std::string& dir, int seconds) {
        return RunProgramFor(*prefix + "/bin/tessaline", dir, seconds);
    }

    static std::string* root;
    static std::string* prefix;
    static CommandResult* installResult;
};

std::string* Installed::root;
std::string* Installed::prefix;
CommandResult* Installed::installResult;

TEST_F(Installed, ProgramsDataIconAndEntryLieInTheUsualFolders) {
    for (const char* program : {"tessaline", "tessaline-capture", "tessaline-bench",
                                "tessaline-inspect", "tessaline-data"}) {
        EXPECT_TRUE(fs::is_regular_file(*prefix + "/bin/" + program)) << program;
    }
    for (const char* name : {"textures/zembrit.tga", "skybox/space1ft.tga", "objects/cat.3dg",
                             "bsp/qorldm1.bsp", "bsp/palette.lmp", "music/velt2002.mp3"}) {
        std::string installed = *prefix + "/share/tessaline/" + name;
        EXPECT_TRUE(ReadFileBytes(installed) ==
                    ReadFileBytes(std::string(TESSALINE_BINARY_DIR) + "/data/" + name))
            << name;
    }
    // A 256 x 256 PNG: the signature, then IHDR's width and height.
    std::vector<uint8_t> icon =
        ReadFileBytes(*prefix + "/share/icons/hicolor/256x256/apps/tessaline.png");
    ASSERT_GE(icon.size(), 24u);
    EXPECT_EQ(std::vector<uint8_t>(icon.begin(), icon.begin() + 8),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    EXPECT_EQ(std::vector<uint8_t>(icon.begin() + 16, icon.begin() + 24),
              (std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 1, 0}));

    for (const char* program : {"tessaline", "tessaline-capture", "tessaline-bench",
                                "tessaline-inspect", "tessaline-data"}) {
        for (const std::string& path :
             {"/share/bash-completion/completions/" + std::string(program),
              "/share/zsh/vendor-completions/_" + std::string(program),
              "/share/fish/vendor_completions.d/" + std::string(program) + ".fish"}) {
            EXPECT_TRUE(fs::is_regular_file(*prefix + path)) << path;
        }
    }

    std::string entry = *prefix + "/share/applications/tessaline.desktop";
    std::vector<uint8_t> bytes = ReadFileBytes(entry);
    std::string text(bytes.begin(), bytes.end());
    // The full path, quoted, its dollar escaped for the quoted argument and
    // that backslash doubled by the file's own string escaping.
    EXPECT_NE(text.find("\nExec=\"" + *root + "/pre fix\\\\$/bin/tessaline\"\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nIcon=tessaline\n"), std::string::npos) << text;
    // The high-definition action runs the same program with --hd.
    EXPECT_NE(text.find("\nActions=high-definition;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName=Play in high definition\nExec=\"" + *root +
                        "/pre fix\\\\$/bin/tessaline\" --hd\n"),
              std::string::npos)
        << text;
    ASSERT_EQ(RunCommand("command -v desktop-file-validate").status, 0)
        << "desktop-file-validate is missing: run scripts/setup.sh";
    CommandResult validation = RunCommand("desktop-file-validate '" + entry + "'");
    EXPECT_EQ(validation.status, 0) << validation.output;
    EXPECT_EQ(validation.output, "");

    // The software centres' entry launches the desktop entry above and names
    // this version's release; AppStream's own validator, at its strictest,
    // finds nothing to say.
    const std::string metainfo = *prefix + "/share/metainfo/" + kAppId + ".metainfo.xml";
    bytes = ReadFileBytes(metainfo);
    text.assign(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("<id>" + std::string(kAppId) + "</id>"), std::string::npos) << text;
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">tessaline.desktop</launchable>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<release version=\"" TESSALINE_VERSION "\" date=\"20"), std::string::npos)
        << text;
    ASSERT_EQ(RunCommand("command -v appstreamcli").status, 0)
        << "appstreamcli is missing: run scripts/setup.sh";
    CommandResult appstream =
        RunCommand("appstreamcli validate --no-net --pedantic --no-color '" + metainfo + "'");
    EXPECT_EQ(appstream.status, 0) << appstream.output;
    EXPECT_EQ(LinesOf(appstream.output), (std::vector<std::string>{"✔ Validation was successful."}))
        << appstream.output;
}

TEST_F(Installed, StartsFromItsDataAnywhereAndFromAFolderHoldingTheShowsFiles) {
    // A profile-like folder, with folders of the show's folder names in other
    // cases or holding other files: the installed data plays (loading it
    // all, then closing).
    std::string elsewhere = *root + "/elsewhere";
    MakeFolders(elsewhere, {"Music", "Pictures", "Documents", "Textures", "music"});
    WriteFileBytes(elsewhere + "/Music/velt2002.mp3", {1});
    WriteFileBytes(elsewhere + "/music/song.mp3", {1});
    CommandResult anywhere = RunInstalled(elsewhere, 4);
    EXPECT_EQ(anywhere.status, 0) << anywhere.output;
    EXPECT_EQ(anywhere.output.find("Error"), std::string::npos) << anywhere.output;

    // A folder with one of the show's files is played instead: it lacks the
    // first picture, which is reported missing by name and folder.
    std::string own = *root + "/own";
    MakeFolders(own, {"textures", "music"});
    WriteFileBytes(own + "/music/velt2002.mp3", {1});
    CommandResult owned = RunInstalled(own, 4);
    EXPECT_EQ(owned.status, 1) << owned.output;
    EXPECT_NE(owned.output.find("Error opening textures/001H.tga\n\ntextures/001H.tga was not "
                                "found in " +
                                own + "\n"),
              std::string::npos)
        << owned.output;
}

// The tools that play the show choose their data folder as the player does:
// from a folder of no show files, without --data, the installed capture
// records and the installed bench measures; from a folder holding one of the
// show's files, the capture reports the first one it lacks there.
TEST_F(Installed, CaptureAndBenchFindTheInstalledDataAnywhere) {
    const std::string elsewhere = *root + "/tools elsewhere";
    MakeFolders(elsewhere, {"Music", "Pictures"});
    const std::string headless = "cd " + Quoted(elsewhere) +
                                 " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s "
                                 "KILL 120 ";
    CommandResult recorded = RunCommand(headless + Quoted(*prefix + "/bin/tessaline-capture") +
                                            " --to 0.05 --png frames --quiet",
                                        180);
    EXPECT_EQ(recorded.status, 0) << recorded.output;
    const std::vector<uint8_t> frame = ReadFileBytes(elsewhere + "/frames/000000.png");
    ASSERT_GE(frame.size(), 8u) << recorded.output;
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 4),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));

    CommandResult measured = RunCommand(
        headless + Quoted(*prefix + "/bin/tessaline-bench") + " --frames 1 --scene 0", 180);
    EXPECT_EQ(measured.status, 0) << measured.output;
    EXPECT_NE(measured.output.find("peak resident memory"), std::string::npos) << measured.output;

    const std::string own = *root + "/tools own";
    MakeFolders(own, {"textures", "music"});
    WriteFileBytes(own + "/music/velt2002.mp3", {1});
    CommandResult lacking =
        RunCommand("cd " + Quoted(own) +
                       " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 120 " +
                       Quoted(*prefix + "/bin/tessaline-capture") + " --to 0.05 --quiet",
                   180);
    EXPECT_EQ(lacking.status, 1) << lacking.output;
    EXPECT_NE(lacking.output.find("textures/001H.tga was not found in " + own), std::string::npos)
        << lacking.output;
}

// Each shell finds the installed completions where it looks: bash-completion
// and fish under the data folders of XDG_DATA_DIRS (the program on the
// PATH, as fish wants), zsh in the vendor folder Debian's zsh has on its
// fpath.
TEST_F(Installed, CompletionsAreFoundWhereTheShellsLookForThem) {
    const std::string home = *root + "/shell home";
    fs::create_directories(home);
    const std::string environment = "cd " + Quoted(home) + " && HOME=" + Quoted(home) +
                                    " XDG_CONFIG_HOME=" + Quoted(home + "/.config") +
                                    " XDG_DATA_HOME=" + Quoted(home + "/.local/share") +
                                    " XDG_DATA_DIRS=" + Quoted(*prefix + "/share") +
                                    " PATH=" + Quoted(*prefix + "/bin") + ":\"$PATH\" ";
    ASSERT_EQ(RunCommand("test -f /usr/share/bash-completion/bash_completion && command -v zsh "
                         "&& command -v fish")
                  .status,
              0)
        << "bash-completion, zsh or fish is missing: run scripts/setup.sh";
    CommandResult bash = RunCommand(
        environment + "timeout -s KILL 60 bash --norc --noprofile -c " +
            Quoted("source /usr/share/bash-completion/bash_completion && "
                   "__load_completion tessaline-capture && complete -p tessaline-capture"),
        90);
    EXPECT_EQ(bash.status, 0) << bash.output;
    EXPECT_NE(bash.output.find("complete -F _tessaline_capture tessaline-capture"),
              std::string::npos)
        << bash.output;

    CommandResult fish =
        RunCommand(environment + "timeout -s KILL 60 fish -c " +
                       Quoted("complete -C " + Quoted("tessaline-capture --colour=")),
                   90);
    EXPECT_EQ(fish.status, 0) << fish.output;
    EXPECT_EQ(fish.output.rfind("--colour=16\t", 0), 0u) << fish.output;
    EXPECT_NE(fish.output.find("\n--colour=32\t"), std::string::npos) << fish.output;

    CommandResult zsh = RunCommand(
        environment + "timeout -s KILL 60 zsh -f -c " +
            Quoted("[[ ${fpath[(I)/usr/share/zsh/vendor-completions]} -gt 0 ]] || exit 3; "
                   "fpath=(" +
                   Quoted(*prefix + "/share/zsh/vendor-completions") +
                   " $fpath); autoload -Uz compinit; compinit -u -D; "
                   "print -r -- ${_comps[tessaline-capture]}"),
        90);
    EXPECT_EQ(zsh.status, 0) << "Debian's zsh looks in /usr/share/zsh/vendor-completions: "
                             << zsh.output;
    EXPECT_EQ(zsh.output, "_tessaline-capture\n");
}

TEST(Package, BuildsPassesLintianAndPlaysFromItsUnpackedTree) {
#ifndef TESSALINE_DISTRIBUTION_FLAGS
    GTEST_SKIP() << "the package is made from builds with the distribution's flags, not this one";
#endif
    const std::string build = TESSALINE_BINARY_DIR;
    CommandResult made = RunCommand("cmake --build '" + build + "' --target package");
    ASSERT_EQ(made.status, 0) << made.output;
    CommandResult arch = RunCommand("dpkg --print-architecture");
    ASSERT_EQ(arch.status, 0) << arch.output;
    const std::string deb = build + "/tessaline_" + TESSALINE_VERSION + "_" +
                            arch.output.substr(0, arch.output.find('\n')) + ".deb";
    ASSERT_TRUE(fs::is_regular_file(deb)) << made.output;

    auto field = [&](const std::string& name) {
        CommandResult result = RunCommand("dpkg-deb -f '" + deb + "' " + name);
        EXPECT_EQ(result.status, 0) << result.output;
        return result.output;
    };
    EXPECT_EQ(field("Package"), "tessaline\n");
    EXPECT_EQ(field("Section"), "games\n");
    EXPECT_EQ(field("Recommends"), "ffmpeg\n");
    EXPECT_NE(field("Maintainer").find('@'), std::string::npos);
    // Worked out from the programs' libraries, not written by hand.
    const std::string depends = field("Depends");
    for (const char* library :
         {"libc6", "libsdl2-2.0-0", "libsdl2-mixer-2.0-0", "libjpeg62-turbo"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    }
    const std::string description = field("Description");
    EXPECT_GT(std::count(description.begin(), description.end(), '\n'), 3) << description;

    ASSERT_EQ(RunCommand("command -v lintian").status, 0)
        << "lintian is missing: run scripts/setup.sh";
    // No tag at all, down to the pedantic and experimental ones, but those
    // packaging/lintian-overrides gives a reason for (not shown). A tag is
    // a line "X: tessaline: tag ..."; lintian's own note about running as
    // root is none.
    CommandResult lint =
        RunCommand("lintian --display-info --display-experimental --pedantic '" + deb + "'");
    for (const std::string& line : LinesOf(lint.output)) {
        EXPECT_FALSE(line.size() > 2 && std::isupper(static_cast<unsigned char>(line[0])) &&
                     line[1] == ':' && line[2] == ' ')
            << line;
    }

    // Unpacked into a scratch root, never installed on the machine.
    std::string root = MakeScratchDir("package");
    CommandResult unpacked = RunCommand("dpkg -x '" + deb + "' '" + root + "'");
    ASSERT_EQ(unpacked.status, 0) << unpacked.output;
    for (const char* path :
         {"usr/bin/tessaline", "usr/bin/tessaline-capture", "usr/bin/tessaline-bench",
          "usr/bin/tessaline-inspect", "usr/bin/tessaline-data",
          "usr/share/tessaline/bsp/qorldm1.bsp", "usr/share/tessaline/music/velt2002.mp3",
          "usr/share/applications/tessaline.desktop",
          "usr/share/icons/hicolor/256x256/apps/tessaline.png", "usr/share/doc/tessaline/copyright",
          "usr/share/doc/tessaline/changelog.gz", "usr/share/man/man6/tessaline.6.gz",
          "usr/share/man/man1/tessaline-capture.1.gz", "usr/share/man/man1/tessaline-bench.1.gz",
          "usr/share/man/man1/tessaline-inspect.1.gz", "usr/share/man/man1/tessaline-data.1.gz",
          "usr/share/bash-completion/completions/tessaline",
          "usr/share/bash-completion/completions/tessaline-capture",
          "usr/share/metainfo/org.example.tessaline.metainfo.xml"}) {
        EXPECT_TRUE(fs::is_regular_file(root + "/" + path)) << path;
    }

    // Its AppStream entry and the desktop entry it launches, as software
    // centres read them from the installed tree.
    CommandResult tree =
        RunCommand("appstreamcli validate-tree --no-net --pedantic --no-color '" + root + "'");
    EXPECT_EQ(tree.status, 0) << tree.output;
    EXPECT_EQ(LinesOf(tree.output), (std::vector<std::string>{"✔ Validation was successful."}))
        << tree.output;

    // The programs are hardened as the distribution builds its own (lintian
    // checks most of it too): position-independent, stack protector,
    // fortified functions, read-only relocations bound at load. Not the
    // control flow protection, which this distribution's build flags leave
    // to the compiler's default.
    ASSERT_EQ(RunCommand("command -v hardening-check").status, 0)
        << "hardening-check (devscripts) is missing: run scripts/setup.sh";
    std::string programs;
    for (const char* program : {"tessaline", "tessaline-capture", "tessaline-bench",
                                "tessaline-inspect", "tessaline-data"}) {
        programs += " '" + root + "/usr/bin/" + program + "'";
    }
    CommandResult hardened = RunCommand("hardening-check --nocfprotection" + programs);
    EXPECT_EQ(hardened.status, 0) << hardened.output;

    // Every file and folder is root's, of the source's time (the commit's),
    // whenever the package was made.
    CommandResult epoch =
        RunCommand("cmake -DTESSALINE_SOURCE_DIR='" + std::string(TESSALINE_SOURCE_DIR) + "' -P '" +
                   TESSALINE_SOURCE_DIR + "/cmake/source_date_epoch.cmake'");
    ASSERT_EQ(epoch.status, 0) << epoch.output;
    CommandResult when = RunCommand(
        "date -u -d @" + epoch.output.substr(0, epoch.output.find('\n')) + " '+%Y-%m-%d %H:%M:%S'");
    ASSERT_EQ(when.status, 0) << when.output;
    const std::string time = when.output.substr(0, when.output.find('\n'));
    CommandResult listing = RunCommand("dpkg-deb --fsys-tarfile '" + deb +
                                       "' | tar -tv --numeric-owner --full-time --utc");
    ASSERT_EQ(listing.status, 0) << listing.output;
    std::vector<std::string> members = LinesOf(listing.output);
    EXPECT_FALSE(members.empty());
    for (const std::string& member : members) {
        EXPECT_NE(member.find(" 0/0 "), std::string::npos) << member;
        EXPECT_NE(member.find(" " + time + " ./"), std::string::npos) << member << " at " << time;
    }
    std::vector<uint8_t> bytes = ReadFileBytes(root + "/usr/share/applications/tessaline.desktop");
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("\nExec=\"/usr/bin/tessaline\"\n"),
              std::string::npos);

    // The unpacked program finds the unpacked data from another folder.
    std::string elsewhere = root + "/elsewhere";
    fs::create_directories(elsewhere);
    CommandResult played = RunProgramFor(root + "/usr/bin/tessaline", elsewhere, 4);
    EXPECT_EQ(played.status, 0) << played.output;
    EXPECT_EQ(played.output.find("Error"), std::string::npos) << played.output;
    fs::remove_all(root);
}

} // namespace

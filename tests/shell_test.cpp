// The shell: the sequencer under a controlled clock, FatalError, the whole
// loop in-process, and the built programs run as a user would run them, also
// with something other than a regular file in place of a data file.
#include "image/image.h"
#include "platform/audio.h"
#include "platform/data_file.h"
#include "platform/system.h"
#include "platform/window.h"
#include "shell/data_folder.h"
#include "shell/demo.h"
#include "shell/display.h"
#include "shell/display_choice.h"
#include "shell/fatal.h"
#include "shell/frame_rate.h"
#include "shell/option_table.h"
#include "shell/picture_options.h"
#include "shell/picture_size.h"
#include "shell/sequencer.h"
#include "shell/sha256.h"
#include "shell/word_list.h"
#include "support/files.h"
#include "support/scene_fixtures.h"
#include "support/test_display.h"

#include <gtest/gtest.h>

#include "platform/gl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A counter the test moves by hand; frequency 4 ticks per second, so every
// step is an exact binary fraction of a second.
int64_t ManualTicks;
int64_t ReadManualCounter() {
    return ManualTicks;
}
int64_t ReadManualFrequency() {
    return 4;
}

std::vector<std::string> Log;
int EndTicksSpent; // ticks the end operation of row 0 takes

template <int Row> void LogStart() {
    Log.push_back("start" + std::to_string(Row));
}
template <int Row> void LogEnd() {
    Log.push_back("end" + std::to_string(Row));
    if (Row == 0) {
        ManualTicks += EndTicksSpent;
    }
}
template <int Row> void LogFrame(float dt) {
    Log.push_back("frame" + std::to_string(Row) + "@" + std::to_string(SceneTime) + "/" +
                  std::to_string(dt));
}
void LoadNothing() {}
void QuitInFrame(float) {
    Log.push_back("quit");
    QuitRequested = 1;
}

class Sequencer : public ::testing::Test {
  protected:
    void SetUp() override {
        Log.clear();
        EndTicksSpent = 0;
        ManualTicks = 0;
        ScenePosition = 0;
        SceneTime = 0.0f;
        QuitRequested = 0;
        SceneTable[0] = {LoadNothing, LogStart<0>, LogFrame<0>, LogEnd<0>, 1.0f};
        SceneTable[1] = {LoadNothing, LogStart<1>, LogFrame<1>, LogEnd<1>, 0.5f};
        SceneTable[2] = {LoadNothing, LogStart<2>, LogFrame<2>, LogEnd<2>, 0.5f};
        SceneTable[3] = {LoadNothing, LogStart<3>, LogFrame<3>, LogEnd<3>, 0.5f};
        SetCounterSource(ReadManualCounter, ReadManualFrequency);
        StartClock();
    }
    void TearDown() override { SetCounterSource(nullptr, nullptr); }

    // One pass of the loop after ticks quarter-seconds.
    void Pass(int ticks) {
        ManualTicks += ticks;
        RunFrame();
    }
};

TEST_F(Sequencer, ReachingTheDurationExactlyEndsTheSceneWithoutAFrame) {
    Pass(2); // 0.5 s
    Pass(2); // 1.0 s: the duration itself
    EXPECT_EQ(Log, (std::vector<std::string>{"frame0@0.500000/0.500000", "end0", "start1"}));
    EXPECT_EQ(ScenePosition, 1);
    EXPECT_EQ(SceneTime, 0.0f);
}

TEST_F(Sequencer, ALongFrameEndsOneSceneAPassAndSkipsNone) {
    Pass(40); // ten seconds at once
    Pass(1);
    Pass(40);
    Pass(40);
    EXPECT_EQ(Log, (std::vector<std::string>{"end0", "start1", "frame1@0.250000/0.250000", "end1",
                                             "start2", "end2", "start3"}));
    EXPECT_EQ(QuitRequested, 0);
    Pass(40);
    EXPECT_EQ(Log.back(), "end3");
    EXPECT_EQ(ScenePosition, 4);
    EXPECT_EQ(QuitRequested, 1); // in the same pass as the last end
}

TEST_F(Sequencer, AQuitFromAFrameSkipsTheEndOperation) {
    SceneTable[0].frame = QuitInFrame;
    Pass(1);
    EXPECT_EQ(QuitRequested, 1);
    EXPECT_EQ(Log, std::vector<std::string>{"quit"});
    EXPECT_EQ(ScenePosition, 0);
}

TEST_F(Sequencer, TimeSpentEndingAndStartingCountsInTheNextScene) {
    EndTicksSpent = 1;
    SceneTable[1].duration = 2.0f;
    Pass(4);
    Pass(1);
    EXPECT_EQ(Log.back(), "frame1@0.500000/0.500000");
}

TEST_F(Sequencer, SetupLoadsEveryRowThenStartsTheFirst) {
    // SetupScenes fills the real table: check its durations and that the
    // first row started without touching the clock.
    OpenTestDisplay();
    const std::string dir = MakeScratchDir("setup");
    WriteSceneFixtures(dir);
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ScenePosition = 0;
    SetupScenes();
    std::filesystem::current_path(home);
    const float durations[SceneCount] = {23.0f, 24.75f, 24.0f, 100.0f};
    for (int row = 0; row < SceneCount; ++row) {
        EXPECT_EQ(SceneTable[row].duration, durations[row]) << row;
        EXPECT_NE(SceneTable[row].end, nullptr) << row;
    }
    EXPECT_EQ(ScenePosition, 0);
}

TEST(FatalErrorDeathTest, CutsLongMessagesAndExitsWithStatusOne) {
    std::string longText(3000, 'x');
    // A plain pattern: GoogleTest's own regular expressions on Windows have
    // no counted repeats.
    EXPECT_EXIT(FatalError("%s", longText.c_str()), ::testing::ExitedWithCode(1),
                "Error: " + std::string(1023, 'x') + "\n");
    EXPECT_EXIT(FatalError("Error opening %s", "textures/none.tga"), ::testing::ExitedWithCode(1),
                "Error opening textures/none.tga");
}

TEST(DriverDeathTest, WithoutMultitextureOrFramebuffersTheShowStopsWithItsMessage) {
    // A fresh process for each case, where the driver hides one extension:
    // Mesa does so on request (a variable the program itself never reads).
#ifdef _WIN32
    GTEST_SKIP() << "under Wine, Mesa reads the variables Wine started with";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetTestVariable("MESA_EXTENSION_OVERRIDE", "-GL_ARB_multitexture");
            OpenDisplay(true);
            LoadMultitexture();
        },
        ::testing::ExitedWithCode(1), "Error: no multitexture extension");
    // Without the framebuffer extension Mesa also falls back to OpenGL 2.1,
    // so the picture has neither.
    EXPECT_EXIT(
        {
            SetTestVariable("MESA_EXTENSION_OVERRIDE", "-GL_ARB_framebuffer_object");
            OpenDisplay(true);
        },
        ::testing::ExitedWithCode(1), "Error: Mode 640x480 16 bits \\+ 16-Zbuffer not found");
}

TEST(PacingDeathTest, HeadlessRunsNeverWaitAndAShownWindowWaitsForTheRefresh) {
    // A fresh process each, since the display opens once per process; the
    // exit status carries the swap interval the start-up left.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OpenDisplay(true);
            std::exit(ReadSwapInterval() == 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            OpenDisplay(false);
            std::exit(ReadSwapInterval() != 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Driver, VersionStringsAreReadWithOrWithoutAPrefix) {
    struct Case {
        const char* version;
        int major;
        int minor;
        bool atLeast;
    };
    const Case cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 3, 0, true},
        {"2.1 Mesa 22.3.6", 3, 0, false},
        {"3.0", 3, 0, true},
        {"1.2.1", 1, 3, false},
        {"1.10", 1, 3, true},
        {"OpenGL ES 3.0 (WebGL 2.0)", 3, 0, true},
        {"OpenGL ES 2.0", 3, 0, false},
        {"", 1, 0, false},
        {nullptr, 1, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlVersionAtLeast(c.version, c.major, c.minor), c.atLeast)
            << (c.version ? c.version : "none");
    }
}

TEST(Driver, ExtensionsAreFoundByWholeNameInTheDriversOwnList) {
    struct Case {
        const char* list;
        bool found;
    };
    const Case cases[] = {
        {"GL_ARB_multitexture", true},
        {"GL_EXT_abgr GL_ARB_multitexture GL_EXT_bgra", true},
        {"GL_EXT_abgr GL_ARB_multitexture", true},
        {"GL_ARB_multitexture_extra GL_EXT_bgra", false},
        {"GL_XGL_ARB_multitexture", false},
        {"GL_EXT_abgr GL_ARB_multitexture_extra GL_ARB_multitexture ", true},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListHasWord(c.list, "GL_ARB_multitexture"), c.found)
            << (c.list ? c.list : "none");
    }
    // SDL's own helper answers no when a variable of the extension's name
    // says 0; the driver's list is what counts here.
    OpenTestDisplay();
    SetTestVariable("GL_ARB_multitexture", "0");
    EXPECT_TRUE(HasGlExtension("GL_ARB_multitexture"));
    ClearTestVariable("GL_ARB_multitexture");
    EXPECT_FALSE(HasGlExtension("GL_ARB_no_such_extension"));
}

TEST(Multitexture, EnableAndDisableLeaveTheStatedUnits) {
    OpenTestDisplay();
    LoadMultitexture();
    EnableMultitexture();
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE1_ARB);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    DisableMultitexture();
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    ActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    ActiveTextureARB(GL_TEXTURE0_ARB);
}

TEST(PictureSize, WidthsScalesAndDisplayHeights) {
    // Width 4H/3 to the nearest even number; at 480 lines nothing scales.
    const int32_t widths[][2] = {{480, 640},   {481, 642},   {482, 642},  {720, 960},
                                 {1080, 1440}, {2160, 2880}, {4320, 5760}};
    for (const auto& [height, width] : widths) {
        EXPECT_EQ(PictureWidthFor(height), width) << height;
    }
    EXPECT_EQ(ScalePixels(128, PixelMeasure::Picture), 128);
    EXPECT_EQ(ScalePixels(123.456f, PixelMeasure::SwitchOff), 123.456f);
    SetPictureHeight(1080);
    EXPECT_EQ(PicturePixelWidth(), 1440);
    EXPECT_EQ(ScalePixels(64, PixelMeasure::Picture), 144);
    EXPECT_EQ(ScalePixels(1.5f, PixelMeasure::Outline), 3.375f);
    SetPictureHeight(720);
    EXPECT_EQ(ScalePixels(1, PixelMeasure::CubeView), 1); // rounded down
    SetPictureHeight(480);

    // --hd: the 4:3 area presenting fills, kept within 480 to 4320 lines.
    const int32_t displays[][3] = {{1920, 1080, 1080}, {1024, 768, 768},   {2560, 1080, 1080},
                                   {1080, 1920, 810},  {800, 600, 600},    {320, 240, 480},
                                   {7680, 4320, 4320}, {15360, 8640, 4320}};
    for (const auto& [width, height, lines] : displays) {
        EXPECT_EQ(PictureHeightForDisplay(width, height), lines) << width << " x " << height;
        EXPECT_EQ(PictureHeightForDisplay(width, height),
                  std::clamp(PlacePicture(width, height, 640, 480).height, 480, 4320));
    }
}

// A table with one option of every form, for the parser's tests.
struct EveryForm {
    bool flag = false;
    int32_t whole = 5;
    int32_t colour = 16;
    std::string frame = "4:3";
    double seconds = 0.0;
    std::vector<double> times;
    float point[3] = {};
    std::string file;
    PictureOptions picture;
};

static ProgramOptions EveryFormTable(EveryForm* values) {
    ProgramOptions table;
    table.program = "every-form";
    table.operands = "FILE...";
    table.maxOperands = 2;
    auto add = [&table](const char* name, const char* value, OptionForm form, OptionTarget target) {
        Option option;
        option.name = name;
        option.value = value;
        option.form = form;
        option.target = target;
        option.help = "does a thing";
        table.options.push_back(option);
        return &table.options.back();
    };
    add("--flag", "", OptionForm::Flag, &values->flag)->excludes = "--file";
    Option* whole = add("--whole", "N", OptionForm::Whole, &values->whole);
    whole->low = 1;
    whole->high = 8;
    whole->unit = "frames";
    add("--colour", "", OptionForm::Choice, &values->colour)->choices = "16 32";
    add("--frame", "", OptionForm::Choice, &values->frame)->choices = "4:3 16:9";
    add("--seconds", "S", OptionForm::Seconds, &values->seconds);
    add("--times", "T,...", OptionForm::SecondsList, &values->times)->needs = "--file";
    add("--point", "X,Y,Z", OptionForm::Point, values->point);
    add("--file", "FILE", OptionForm::File, &values->file);
    AddPictureOptions(&table, "--height --hd", &values->picture);
    return table;
}

TEST(DisplayChoice, TheShowOpensOnTheDisplayAskedCentredOrOverAllOfIt) {
    // A laptop's panel as the primary, a projector to its right, a monitor
    // to its left and above (negative desktop coordinates).
    const std::vector<DisplayInfo> displays = {{"eDP-1", 0, 0, 1366, 768},
                                               {"HDMI-1", 1366, 0, 1920, 1080},
                                               {"DP-2", -1024, -200, 1024, 768}};
    struct Case {
        int32_t number;
        bool fullScreen;
        int width;
        int height;
        WindowRect place;
    };
    const Case cases[] = {
        {1, false, 640, 480, {363, 144, 640, 480}},
        {1, true, 640, 480, {0, 0, 1366, 768}},
        {2, false, 640, 480, {1366 + 640, 300, 640, 480}},
        {2, false, 1440, 1080, {1366 + 240, 0, 1440, 1080}},
        {2, true, 640, 480, {1366, 0, 1920, 1080}},
        {3, false, 641, 481, {-1024 + 512 - 320, -200 + 384 - 240, 641, 481}},
        {3, true, 640, 480, {-1024, -200, 1024, 768}},
    };
    for (const Case& c : cases) {
        const int index = FindDisplayIndex(c.number, displays);
        ASSERT_EQ(index, c.number - 1);
        const WindowRect place = PlaceShowWindow(displays[index], c.fullScreen, c.width, c.height);
        EXPECT_EQ(std::vector<int>({place.x, place.y, place.width, place.height}),
                  std::vector<int>({c.place.x, c.place.y, c.place.width, c.place.height}))
            << c.number << (c.fullScreen ? " full screen" : " window");
    }
    // 1024 x 768 with 640 x 480: the window's place by integer halves.
    const WindowRect small = PlaceShowWindow({"", 0, 0, 1024, 768}, false, 640, 480);
    EXPECT_EQ(small.x, 192);
    EXPECT_EQ(small.y, 144);

    for (int32_t number : {0, 4, 9}) {
        EXPECT_EQ(FindDisplayIndex(number, displays), -1) << number;
    }
    EXPECT_EQ(DescribeMissingDisplay(9, displays), "There is no display 9. The system has these:\n"
                                                   "  1: eDP-1, 1366 x 768 at 0, 0 (primary)\n"
                                                   "  2: HDMI-1, 1920 x 1080 at 1366, 0\n"
                                                   "  3: DP-2, 1024 x 768 at -1024, -200");
    EXPECT_EQ(DescribeMissingDisplay(2, {{"", 0, 0, 800, 600}}),
              "There is no display 2. The system has one:\n  1: (no name), 800 x 600 at 0, 0 "
              "(primary)");
}

TEST(OptionTable, ReadsEveryFormAndSaysWhyAValueIsBad) {
    struct Case {
        std::vector<const char*> arguments;
        ParseResult result;
        const char* error; // a part of the message
    };
    const Case cases[] = {
        {{"--whole", "8", "--flag", "a", "b"}, ParseResult::Run, ""},
        {{"--whole=3", "--seconds=.5", "--", "--file"}, ParseResult::Run, ""},
        {{"--whole", "0"}, ParseResult::Bad, "bad value for --whole: \"0\" (1 to 8 frames)"},
        {{"--whole", "+3"}, ParseResult::Bad, "(1 to 8 frames)"},
        {{"--whole", " 3"}, ParseResult::Bad, "(1 to 8 frames)"},
        {{"--whole", "3x"}, ParseResult::Bad, "(1 to 8 frames)"},
        {{"--whole", "99999999999999999999"}, ParseResult::Bad, "(1 to 8 frames)"},
        {{"--whole"}, ParseResult::Bad, "--whole needs a value"},
        {{"--flag=1"}, ParseResult::Bad, "--flag takes no value"},
        {{"--colour", "24"}, ParseResult::Bad, "(16 or 32)"},
        {{"--colour", "16 32"}, ParseResult::Bad, "(16 or 32)"},
        {{"--frame", "21:9"}, ParseResult::Bad, "(4:3 or 16:9)"},
        {{"--seconds", "-1"}, ParseResult::Bad, "(seconds, 0 to 86400)"},
        {{"--seconds", "nan"}, ParseResult::Bad, "(seconds, 0 to 86400)"},
        {{"--seconds", "86401"}, ParseResult::Bad, "(seconds, 0 to 86400)"},
        {{"--seconds", "0x1p7"}, ParseResult::Bad, "(seconds, 0 to 86400)"},
        {{"--seconds", "1e2"}, ParseResult::Bad, "(seconds, 0 to 86400)"},
        {{"--seconds", "1.5."}, ParseResult::Bad, "(seconds, 0 to 86400)"},
        {{"--seconds", "."}, ParseResult::Bad, "(seconds, 0 to 86400)"},
        {{"--times", "1,0x10", "--file", "f"}, ParseResult::Bad, "bad value for --times"},
        {{"--times", "1,,2", "--file", "f"}, ParseResult::Bad, "bad value for --times"},
        {{"--times", "1,2"}, ParseResult::Bad, "--times needs --file"},
        {{"--point", "1,2"}, ParseResult::Bad, "(three numbers X,Y,Z)"},
        {{"--point", "1,2,3,4"}, ParseResult::Bad, "(three numbers X,Y,Z)"},
        {{"--file", ""}, ParseResult::Bad, "(a name, not empty)"},
        {{"--flag", "--file", "f"}, ParseResult::Bad, "--flag and --file exclude each other"},
        {{"--hd", "--height", "960"}, ParseResult::Bad, "--hd and --height exclude each other"},
        {{"--height", "479"}, ParseResult::Bad, "(480 to 4320 lines)"},
        {{"--supersample", "2"}, ParseResult::Bad, "unknown option --supersample"},
        {{"--whol", "2"}, ParseResult::Bad, "unknown option --whol"},
        {{"a", "b", "c"}, ParseResult::Bad, "too many arguments"},
        {{"--whole", "9", "--help"}, ParseResult::Bad, "(1 to 8 frames)"},
        {{"--help", "--whole", "9"}, ParseResult::Help, ""},
        {{"-h"}, ParseResult::Help, ""},
        // --version, like --help, is answered whatever follows, and before
        // the rules of operands and needs are checked.
        {{"--version", "--whole", "9"}, ParseResult::Version, ""},
        {{"a", "b", "c", "--times", "1", "--version"}, ParseResult::Version, ""},
        {{"--whole", "9", "--version"}, ParseResult::Bad, "(1 to 8 frames)"},
        {{"--version=1"}, ParseResult::Bad, "--version takes no value"},
        {{"--", "--version"}, ParseResult::Run, ""},
        // Control characters are shown escaped, never sent to the terminal.
        {{"--colour", "\x1b[2J"}, ParseResult::Bad, "bad value for --colour: \"\\x1b[2J\""},
        {{"--whole", "1\n2"}, ParseResult::Bad, "bad value for --whole: \"1\\n2\""},
        {{"--whole=\t\x7f"}, ParseResult::Bad, "bad value for --whole: \"\\t\\x7f\""},
        {{"--a\x1b]0;x\x07"}, ParseResult::Bad, "unknown option --a\\x1b]0;x\\x07"},
        {{"--flag=\r"}, ParseResult::Bad, "--flag takes no value"},
    };
    for (const Case& c : cases) {
        EveryForm values;
        ProgramOptions table = EveryFormTable(&values);
        AddVersionOption(&table);
        std::vector<const char*> argv = {"every-form"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ParsedOptions parsed;
        const std::string line = c.arguments.empty() ? "" : c.arguments[0];
        EXPECT_EQ(ParseOptions(table, static_cast<int>(argv.size()), argv.data(), &parsed),
                  c.result)
            << line << " " << parsed.error;
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << line << ": " << parsed.error;
        EXPECT_TRUE(std::none_of(parsed.error.begin(), parsed.error.end(), [](char k) {
            return k >= 0 && k < 0x20;
        })) << parsed.error;
    }

    // What a good command line fills.
    EveryForm values;
    const ProgramOptions table = EveryFormTable(&values);
    const char* argv[] = {"every-form", "--colour",  "32",      "--frame", "16:9",       "--times",
                          "1.5,0,3",    "--file",    "a b.png", "--point", "1,-2.5,3e2", "--height",
                          "1080",       "--seconds", "2.25",    "x"};
    ParsedOptions parsed;
    ASSERT_EQ(ParseOptions(table, 16, argv, &parsed), ParseResult::Run) << parsed.error;
    EXPECT_EQ(values.colour, 32);
    EXPECT_EQ(values.frame, "16:9");
    EXPECT_EQ(values.times, (std::vector<double>{1.5, 0.0, 3.0}));
    EXPECT_EQ(values.file, "a b.png");
    EXPECT_EQ(values.point[1], -2.5f);
    EXPECT_EQ(values.point[2], 300.0f);
    EXPECT_EQ(values.picture.height, 1080);
    EXPECT_EQ(values.seconds, 2.25);
    EXPECT_EQ(parsed.operands, std::vector<std::string>{"x"});
    EXPECT_TRUE(OptionGiven(parsed, "--height"));
    EXPECT_FALSE(OptionGiven(parsed, "--hd"));
}

TEST(OptionTable, HelpKeepsItsColumnsAndNamesRangesDefaultsAndRules) {
    EveryForm values;
    const std::string help = FormatHelp(EveryFormTable(&values));
    EXPECT_EQ(help.rfind("usage: every-form [options] FILE...\n", 0), 0u) << help;
    for (const char* line : {
             "  --flag            does a thing (not with --file)\n",
             "  --whole N         does a thing (1 to 8; default 5)\n",
             "  --colour 16|32    does a thing (default 16)\n",
             "  --frame 4:3|16:9  does a thing (default 4:3)\n",
             "  --times T,...     does a thing (needs --file)\n",
             "  --height H        draw H lines, 4H/3 pixels wide (480 to 4320; default 480)\n",
             "  --help            print this text and exit\n",
         }) {
        EXPECT_NE(help.find(line), std::string::npos) << line << help;
    }
    // No line runs past 79 characters; a long one carries on in the column.
    size_t begin = 0;
    while (begin < help.size()) {
        const size_t end = help.find('\n', begin);
        EXPECT_LE(end - begin, 79u) << help.substr(begin, end - begin);
        begin = end + 1;
    }
    EXPECT_NE(
        help.find("  --hd              draw at the height the picture fills on the display: 768\n"
                  "                    lines on"),
        std::string::npos)
        << help;
}

TEST(PictureDeathTest, HdDrawsAtTheDesktopsHeightAndDeepColourHasEightBitChannels) {
    // A fresh process each: the display opens once per process. SDL's
    // off-screen driver has a 1024 x 768 desktop.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetPictureFollowsDisplay(true);
            OpenDisplay(true);
            GLint viewport[4] = {};
            glGetIntegerv(GL_VIEWPORT, viewport);
            std::exit(PicturePixelHeight() == 768 && viewport[2] == 1024 && viewport[3] == 768 ? 0
                                                                                               : 2);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            SetPictureHeight(720);
            SetPictureColourBits(32);
            OpenDisplay(true);
            glClearColor(0.5f, 0.25f, 0.125f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            uint8_t pixel[3] = {};
            glReadPixels(959, 719, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
            GLint depthBits = 0;
            glGetIntegerv(GL_DEPTH_BITS, &depthBits);
            // 8-bit channels keep 128, 64 and 32 (5-6-5 gives 132, 65, 33).
            std::exit(pixel[0] == 128 && pixel[1] == 64 && pixel[2] == 32 && depthBits == 24 ? 0
                                                                                             : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Picture, HoldsSixteenBitColourAndKeepsItsContentsAcrossPresents) {
    OpenTestDisplay();
    glViewport(0, 0, 640, 480);
    glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(DeviceContext);
    std::vector<uint8_t> pixel = ReadPictureRgb(639, 479, 1, 1);
    // 5-6-5 bits: 0.5 and 0.25 come back as 130 and 66, not 128 and 64.
    EXPECT_EQ(pixel, (std::vector<uint8_t>{255, 130, 66}));
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ(depthBits, 16);
}

// Fills the picture with a known pattern: red 255 on odd columns, green 255
// on odd rows (single-pixel lines that cross into single-pixel checks), blue
// the same everywhere so that the picture's area shows against the bars.
void DrawLinePattern() {
    std::vector<uint8_t> pattern;
    for (int y = 0; y < 480; y++) {
        for (int x = 0; x < 640; x++) {
            pattern.insert(pattern.end(), {static_cast<uint8_t>(x % 2 * 255),
                                           static_cast<uint8_t>(y % 2 * 255), 128});
        }
    }
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 0, 480, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2i(0, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(640, 480, GL_RGB, GL_UNSIGNED_BYTE, pattern.data());
}

TEST(Picture, IsShownInWholeBlocksCentredBetweenBlackBars) {
    OpenTestDisplay();
    DrawLinePattern();
    const uint8_t blue = ReadPictureRgb(0, 0, 1, 1)[2]; // 128 as 5 bits hold it
    // Each window's 4:3 area and bars, worked out by hand: the largest 4:3
    // area that fits, centred, the odd pixel going to the right or top bar.
    struct Case {
        int width;
        int height;
        int areaWidth;
        int areaHeight;
        int left;
        int bottom;
    };
    const Case cases[] = {
        {640, 480, 640, 480, 0, 0},       {1280, 720, 960, 720, 160, 0},
        {1920, 1080, 1440, 1080, 240, 0}, {2560, 1440, 1920, 1440, 320, 0},
        {1366, 768, 1024, 768, 171, 0},   {1367, 768, 1024, 768, 171, 0},
        {800, 700, 800, 600, 0, 50},      {800, 601, 800, 600, 0, 0},
    };
    // Once in one shader pass (what Mesa's drivers give), once with the two
    // blits that contexts without shaders use.
    for (bool twoBlits : {false, true}) {
        PresentWithTwoBlits(twoBlits);
        EXPECT_EQ(PresentsInOnePass(), !twoBlits);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                         (twoBlits ? ", two blits" : ", one pass"));
            const int w = c.width;
            const int h = c.height;
            std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
            ASSERT_TRUE(ReadPresentedPicture(w, h, rgb.data()));
            auto at = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; };
            const int areaWidth = c.areaWidth;
            const int areaHeight = c.areaHeight;
            const int left = c.left;
            const int bottom = c.bottom;
            const double scale = areaWidth / 640.0;
            const bool whole = areaWidth % 640 == 0;

            // Along rows for red (columns), along columns for green (rows): a
            // window pixel whose centre lies half a pixel or more inside a picture
            // pixel's block shows that pixel exactly, so each edge blends one
            // window pixel at most; at a whole scale every pixel does. The bars
            // are black and the area's every pixel carries the blue.
            auto expectLine = [&](int count, int start, int channel, auto pixel) {
                for (int i = 0; i < count; i++) {
                    const uint8_t* p = pixel(i);
                    if (i < start || i >= start + (channel == 0 ? areaWidth : areaHeight)) {
                        ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << "bar pixel " << i;
                        continue;
                    }
                    ASSERT_EQ(p[2], blue) << "area pixel " << i;
                    const double centre = i - start + 0.5;
                    const int source = static_cast<int>(centre / scale);
                    const double edge = std::round(centre / scale) * scale;
                    if (whole || std::abs(centre - edge) >= 0.5) {
                        ASSERT_EQ(p[channel], source % 2 * 255) << "pixel " << i;
                    }
                }
            };
            for (int y : {bottom, h / 2, bottom + areaHeight - 1}) {
                expectLine(w, left, 0, [&](int x) { return at(x, y); });
            }
            for (int x : {left, w / 2, left + areaWidth - 1}) {
                expectLine(h, bottom, 1, [&](int y) { return at(x, y); });
            }
        }
    }
    PresentWithTwoBlits(false);
}

std::string BinaryPath() {
    return std::string(TESSALINE_BINARY_DIR) + "/tessaline";
}

// The built program in a folder holding a short soundtrack and small scene files.
class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_SHELL();
        dir = MakeScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteToneMp3(dir + "/music/velt2002.mp3", 3.0f);
        WriteSceneFixtures(dir);
    }
    CommandResult Run(const std::string& environment, const std::string& after = "") {
        return RunCommand("cd " + dir + " && " + environment + " timeout -s KILL 60 " +
                          BinaryPath() + after);
    }
    std::string dir;
};

TEST_F(Program, MissingSoundtrackIsFatalBeforeAnyFrame) {
    std::filesystem::remove(dir + "/music/velt2002.mp3");
    CommandResult result = Run("SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Can't create stream"), std::string::npos) << result.output;
}

// Data files that open but cannot be used: the show's own message first,
// then after a blank line the file, its folder and why; the MP3 decoder's
// notes on what it skipped never reach the terminal.
TEST_F(Program, UnusableFilesAreNamedWithWhy) {
    std::vector<uint8_t> junk(5000);
    uint32_t seed = 36;
    for (uint8_t& byte : junk) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    const std::vector<uint8_t> mesh = ReadFileBytes(dir + "/objects/cat.3dg");
    ASSERT_GT(mesh.size(), 100u);
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        const char* message;
        std::string why;
    };
    const Case cases[] = {
        {"music/velt2002.mp3", {}, "Can't create stream", "is empty"},
        {"music/velt2002.mp3", junk, "Can't create stream", "holds no MPEG audio frames"},
        {"objects/cat.3dg", std::vector<uint8_t>(mesh.begin(), mesh.begin() + 100),
         "Error loading 3DG",
         "is cut short: its counts ask for " + std::to_string(mesh.size()) +
             " bytes, it holds 100"},
        {"objects/cat.3dg",
         {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "Error loading 3DG",
         "is damaged: triangle 0 names vertex 9, outside its 1 vertices"},
    };
    for (const Case& c : cases) {
        SetUp();
        WriteFileBytes(dir + "/" + c.file, c.bytes);
        CommandResult result = Run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy");
        const std::string expected = std::string("tessaline: ") + c.message + "\n\n" + c.file +
                                     " in " + std::filesystem::canonical(dir).string() + " " +
                                     c.why + "\n";
        EXPECT_EQ(result.status, 1) << c.file << "\n" << result.output;
        EXPECT_NE(result.output.find(expected), std::string::npos) << expected << result.output;
        EXPECT_EQ(result.output.find("Note:"), std::string::npos) << result.output;
    }
}

TEST_F(Program, SoundOutputThatCannotOpenIsFatal) {
    CommandResult result = Run("SDL_AUDIODRIVER=no-such-driver");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Can't initialize digital sound system"), std::string::npos)
        << result.output;
}

TEST_F(Program, CloseRequestEndsTheShowAndTheSoundIsNotSilent) {
    // SDL turns SIGTERM into a quit request, as a window manager's close
    // would be; the disk driver records what would have been heard.
    CommandResult result = Run("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + dir + "/sound.raw",
                               " & pid=$!; sleep 3; kill -TERM $pid; wait $pid");
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<uint8_t> sound = ReadFileBytes(dir + "/sound.raw");
    ASSERT_GT(sound.size(), 44100u);
    size_t loud = 0;
    for (size_t i = 0; i + 1 < sound.size(); i += 2) {
        int16_t sample = static_cast<int16_t>(sound[i] | (sound[i + 1] << 8));
        loud += sample > 1000 || sample < -1000;
    }
    EXPECT_GT(loud, sound.size() / 20);
}

// Shell text that starts a private X server on a display number it finds
// free (Xvfb writes the number it took once it accepts clients), leaving its
// process in $xpid and its name in $xdisplay. Tests running side by side
// never share one.
std::string StartPrivateX() {
    return "xfile=$(mktemp); Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp "
           "9>\"$xfile\" & xpid=$!; for i in $(seq 100); do [ -s \"$xfile\" ] && break; "
           "sleep 0.1; done; xdisplay=:$(head -n 1 \"$xfile\"); rm -f \"$xfile\"; ";
}

TEST_F(Program, EscapeInARealWindowEndsTheShowAtOnce) {
    if (RunCommand("command -v Xvfb && command -v xdotool").status != 0) {
        GTEST_SKIP() << "Xvfb or xdotool missing";
    }
    // A private X server for this test alone; the program gets it as its
    // display, every other test stays headless.
    std::string script =
        StartPrivateX() +
        "DISPLAY=$xdisplay SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout -s KILL 60 " +
        BinaryPath() + " & pid=$!; sleep 3; DISPLAY=$xdisplay" +
        " timeout -s KILL 30 xdotool search --sync --name 'Tessaline Demo' windowfocus --sync key "
        "Escape; " +
        "wait $pid; status=$?; kill $xpid; exit $status";
    CommandResult result = RunCommand("cd " + dir + " && (" + script + ")");
    EXPECT_EQ(result.status, 0) << result.output;
}

// The error box under Xvfb, played by a stand-in for zenity (SDL's box
// program) that stays up as long as the program that opened it lives, as a
// box nobody answers would: SIGTERM and SIGHUP end a program waiting on its
// load failure's box, with 128 + n; a display that is not there is a
// command-line mistake, told on standard error with no box.
TEST_F(Program, ErrorBoxNeverOutlivesAnInterruptionAndCommandLineMistakesShowNone) {
    if (RunCommand("command -v Xvfb").status != 0) {
        GTEST_SKIP() << "Xvfb missing";
    }
    const std::string bin = dir + "/bin";
    const std::string box = dir + "/box.txt";
    std::filesystem::create_directories(bin);
    {
        std::ofstream zenity(bin + "/zenity");
        zenity << "#!/bin/sh\necho \"$@\" > '" << box
               << "'\nwhile kill -0 $PPID 2>/dev/null; do sleep 0.1; done\n";
    }
    std::filesystem::permissions(bin + "/zenity", std::filesystem::perms::owner_all);
    std::filesystem::remove(dir + "/objects/cat.3dg");
    struct Case {
        const char* what;
        const char* arguments;
        const char* signal; // sent once the box is up; "" for none
        int status;
        bool boxShown;
        const char* message;
    };
    const Case cases[] = {
        {"SIGTERM during the box", "", "TERM", 143, true, "Error loading 3DG"},
        {"SIGHUP during the box", "", "HUP", 129, true, "Error loading 3DG"},
        {"no display 5", " --display 5", "", 1, false, "There is no display 5."},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(box);
        const std::string signal = *c.signal == '\0' ? std::string()
                                                     : "for i in $(seq 200); do [ -s '" + box +
                                                           "' ] && break; sleep 0.1; done; kill -" +
                                                           c.signal + " $pid; ";
        const std::string script =
            StartPrivateX() + "PATH='" + bin + "':$PATH DISPLAY=$xdisplay" +
            " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout -s KILL 60 " + BinaryPath() +
            c.arguments + " & pid=$!; " + signal + "wait $pid; status=$?; kill $xpid; exit $status";
        CommandResult result = RunCommand("cd " + dir + " && (" + script + ")", 120);
        EXPECT_EQ(result.status, c.status) << c.what << "\n" << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << c.what << result.output;
        EXPECT_EQ(std::filesystem::exists(box), c.boxShown) << c.what;
    }
}

// --presenter in a real window: Space holds the picture (two screenshots a
// second apart are the same) and resumes it (the next one differs); the
// jump keys run and Escape still ends the show.
TEST_F(Program, PresenterKeysInARealWindowPauseAndResume) {
    if (RunCommand("command -v Xvfb && command -v xdotool && command -v ffmpeg").status != 0) {
        GTEST_SKIP() << "Xvfb, xdotool or ffmpeg missing";
    }
    auto shot = [&](const char* name) {
        return "timeout -s KILL 30 ffmpeg -v error -y -f x11grab -draw_mouse 0 -video_size "
               "1024x768 -i $xdisplay -frames:v 1 -f rawvideo -pix_fmt rgb24 '" +
               dir + "/" + name + ".rgb'; ";
    };
    const std::string script =
        StartPrivateX() +
        "export DISPLAY=$xdisplay SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy; cd '" + dir +
        "'; timeout -s KILL 60 " + BinaryPath() + " --window --presenter & pid=$!; " +
        "w=$(timeout -s KILL 30 xdotool search --sync --name 'Tessaline Demo' | head -n 1); "
        "sleep 4; xdotool key --window $w space; sleep 0.5; " +
        shot("paused1") + "sleep 1; " + shot("paused2") +
        "xdotool key --window $w space; sleep 1; " + shot("resumed") +
        "xdotool key --window $w Right Right Left Home; sleep 0.5; "
        "xdotool key --window $w Escape; wait $pid; status=$?; kill $xpid; exit $status";
    CommandResult result = RunCommand("(" + script + ")", 120);
    EXPECT_EQ(result.status, 0) << result.output;
    const std::vector<uint8_t> paused1 = ReadFileBytes(dir + "/paused1.rgb");
    const std::vector<uint8_t> paused2 = ReadFileBytes(dir + "/paused2.rgb");
    const std::vector<uint8_t> resumed = ReadFileBytes(dir + "/resumed.rgb");
    ASSERT_EQ(paused1.size(), 1024u * 768 * 3);
    EXPECT_TRUE(paused1 == paused2);
    EXPECT_TRUE(paused2 != resumed);
}

// --window on a real X server: a window whose inside is the picture's size,
// centred, not full screen; resized, the picture keeps its shape between
// black bars; Escape ends it. --display with a number the server lacks ends
// with the list of its displays. (Xvfb shows SDL one display, so the choice
// itself is held by DisplayChoice's table.)
TEST(RealWindow, IsCentredResizableAndEndsWithEscape) {
    SKIP_WITHOUT_SHELL();
    const std::string data = std::string(TESSALINE_BINARY_DIR) + "/data";
    if (!std::filesystem::exists(data + "/music/velt2002.mp3")) {
        GTEST_SKIP() << "no show data in the build yet";
    }
    if (RunCommand("command -v Xvfb && command -v xdotool && command -v xwininfo && "
                   "command -v ffmpeg")
            .status != 0) {
        GTEST_SKIP() << "Xvfb, xdotool, xwininfo or ffmpeg missing";
    }
    const std::string dir = MakeScratchDir("real-window");
    // Three screenshots a second apart, as raw RGB of the whole screen.
    const std::string shots =
        "for i in 1 2 3; do timeout -s KILL 30 ffmpeg -v error -y -f x11grab -draw_mouse 0 "
        "-video_size 1024x768 -i $xdisplay -frames:v 1 -f rawvideo -pix_fmt rgb24 '" +
        dir + "/shot'$i.rgb; sleep 1; done; ";
    const std::string script =
        StartPrivateX() +
        "export DISPLAY=$xdisplay SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy; cd '" + data +
        "'; timeout -s KILL 90 " + BinaryPath() + " --window & pid=$!; " +
        "w=$(timeout -s KILL 30 xdotool search --sync --name 'Tessaline Demo' | head -n 1); "
        "sleep 2; echo \"first: $(xwininfo -id $w | tr -s ' ' | tr '\\n' ' ')\"; "
        "xdotool windowmove $w 0 0; xdotool windowsize $w 1000 600; sleep 2; "
        "echo \"resized: $(xwininfo -id $w | tr -s ' ' | tr '\\n' ' ')\"; " +
        shots + "xdotool key --window $w Escape; wait $pid; status=$?; " + "timeout -s KILL 30 " +
        BinaryPath() + " --display 9; echo \"display 9: $?\"; " + "kill $xpid; exit $status";
    CommandResult result = RunCommand("(" + script + ")", 240);
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string& out = result.output;
    // First placed in the middle of the 1024 x 768 screen, inside 640 x 480.
    const size_t first = out.find("first:");
    const size_t resized = out.find("resized:");
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(resized, std::string::npos) << out;
    const std::string before = out.substr(first, resized - first);
    for (const char* field : {"Absolute upper-left X: 192 ", "Absolute upper-left Y: 144 ",
                              "Width: 640 ", "Height: 480 "}) {
        EXPECT_NE(before.find(field), std::string::npos) << field << " in " << before;
    }
    const std::string after = out.substr(resized);
    for (const char* field : {"Width: 1000 ", "Height: 600 "}) {
        EXPECT_NE(after.find(field), std::string::npos) << field << " in " << after;
    }
    // In 1000 x 600 the picture is 800 x 600 from x = 100: nothing lit
    // outside it, and it shows.
    size_t litInside = 0;
    size_t litOutside = 0;
    for (int i = 1; i <= 3; ++i) {
        const std::vector<uint8_t> rgb = ReadFileBytes(dir + "/shot" + std::to_string(i) + ".rgb");
        ASSERT_EQ(rgb.size(), 1024u * 768 * 3) << "screenshot " << i;
        for (int y = 0; y < 768; ++y) {
            for (int x = 0; x < 1024; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * 1024 + x) * 3];
                if (std::max({p[0], p[1], p[2]}) > 40) {
                    const bool inside = x >= 100 && x < 900 && y < 600;
                    (inside ? litInside : litOutside) += 1;
                }
            }
        }
    }
    EXPECT_GT(litInside, 1000u);
    EXPECT_EQ(litOutside, 0u);
    EXPECT_NE(out.find("There is no display 9. The system has one:\n  1: "), std::string::npos)
        << out;
    EXPECT_NE(out.find("display 9: 1"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

// True while process pid exists and has not ended (a process that has ended
// but is not yet reaped counts as ended). Linux only, through /proc.
bool ProcessRuns(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
        return false;
    }
    const size_t state = line.rfind(')') + 2;
    return state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

// The tests' own way to run programs turns a command that never ends into a
// failure: at its time limit the command's whole process group is killed (a
// program it started in the background too), what it printed is kept, and
// the result says it ran out of time.
TEST(TestCommands, ACommandStillRunningAtItsLimitIsKilledWithItsGroup) {
    SKIP_WITHOUT_SHELL();
    const std::string dir = MakeScratchDir("time-limit");
    const auto start = std::chrono::steady_clock::now();
    const CommandResult result =
        RunCommand("echo started; sleep 120 & echo $! >" + dir + "/pid; sleep 120; echo never", 1);
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, CommandTimedOut);
    EXPECT_EQ(result.output, "started\nthe command was killed: it timed out after 1 s");
    // The limit holds whatever the command does (its sleeps last 120 s).
    EXPECT_LT(spent, std::chrono::seconds(60));
    std::ifstream pidFile(dir + "/pid");
    int background = 0;
    ASSERT_TRUE(pidFile >> background);
    for (int wait = 0; wait < 100 && ProcessRuns(background); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(ProcessRuns(background)) << "the background sleep " << background;

    const CommandResult quick = RunCommand("echo done; exit 3", 1);
    EXPECT_EQ(quick.status, 3);
    EXPECT_EQ(quick.output, "done\n");
}

// A copy of the show's data in the build (a link to each of its files) with
// one file replaced by what make puts at the path it is given.
std::string ShowDataWith(const std::string& copy, const std::string& file,
                         const std::function<void(const std::string&)>& make) {
    const std::filesystem::path data = std::string(TESSALINE_BINARY_DIR) + "/data";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        const std::filesystem::path target = copy / std::filesystem::relative(entry.path(), data);
        if (entry.is_directory()) {
            std::filesystem::create_directories(target);
        } else {
            std::filesystem::create_symlink(entry.path(), target);
        }
    }
    std::filesystem::remove(copy + "/" + file);
    make(copy + "/" + file);
    return copy;
}

// A FIFO, a folder or a device where the show expects a texture, its level or
// its music ends the player, the capture and the bench with the show's
// message for that file and status 1, at once (the time limit only turns a
// wait into a failure: opening a FIFO the ordinary way waits for a writer
// forever). Nothing here reads or writes the FIFOs.
TEST(DataFiles, AnythingButARegularFileEndsEveryProgramWithTheShowsMessage) {
    SKIP_WITHOUT_SHELL();
    if (!std::filesystem::exists(std::string(TESSALINE_BINARY_DIR) + "/data/bsp/qorldm1.bsp")) {
        GTEST_SKIP() << "no show data in the build yet";
    }
    const std::string dir = MakeScratchDir("data-files");
    const auto fifo = [](const std::string& path) { MakeFifo(path); };
    const auto folder = [](const std::string& path) { std::filesystem::create_directory(path); };
    const auto endless = [](const std::string& path) {
        std::filesystem::create_symlink("/dev/zero", path);
    };
    struct Case {
        const char* what;
        const char* file;
        std::function<void(const std::string&)> make;
        const char* message; // the show's own
        const char* refusal; // what follows the file and its folder
    };
    const Case cases[] = {
        {"a FIFO for a texture", "textures/001H.tga", fifo, "Error opening textures/001H.tga",
         "is not a regular file"},
        {"a FIFO for the level", "bsp/qorldm1.bsp", fifo,
         "Error opening bsp/qorldm1.bsp: Invalid argument", "is not a regular file"},
        {"a FIFO for the music", "music/velt2002.mp3", fifo, "Can't create stream",
         "is not a regular file"},
        {"a folder for the level", "bsp/qorldm1.bsp", folder,
         "Error opening bsp/qorldm1.bsp: Is a directory", "is a folder, not a file"},
        {"a device for the music", "music/velt2002.mp3", endless, "Can't create stream",
         "is not a regular file"},
    };
    const std::string bin = TESSALINE_BINARY_DIR;
    const std::string env = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ";
    int copies = 0;
    for (const Case& c : cases) {
        const std::string data = ShowDataWith(dir + "/" + std::to_string(++copies), c.file, c.make);
        const struct {
            const char* name;
            std::string command;
        } programs[] = {
            {"tessaline", "cd " + data + " && " + env + bin + "/tessaline"},
            {"tessaline-capture", env + bin + "/tessaline-capture --quiet --fps 5 --to 1 --png " +
                                      dir + "/frames --data " + data},
            {"tessaline-bench", env + bin + "/tessaline-bench --frames 1 --scene 0 --data " + data},
        };
        for (const auto& program : programs) {
            const CommandResult result = RunCommand(program.command, 60);
            const std::string expected = std::string(program.name) + ": " + c.message + "\n\n" +
                                         c.file + " in " + data + " " + c.refusal + "\n";
            EXPECT_EQ(result.status, 1) << c.what << ": " << program.command << "\n"
                                        << result.output;
            EXPECT_NE(result.output.find(expected), std::string::npos)
                << c.what << ": " << program.command << "\n"
                << result.output;
        }
    }
}

// What follows the show's message when a data file was refused: the file,
// the folder it was looked for in (for a name relative to it) and why; nothing
// once a file has opened since.
TEST(DataFiles, ARefusedFileIsToldWithTheFolderItWasLookedForIn) {
    const std::string dir = MakeScratchDir("refused");
    WriteFileBytes(dir + "/textures/here.tga", {1});
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const std::string folder = std::filesystem::current_path().string();
    const struct {
        std::string path;
        std::string told;
    } cases[] = {
        {"music/velt2002.mp3", "music/velt2002.mp3 was not found in " + folder},
        {"textures", "textures in " + folder + " is a folder, not a file"},
        {dir + "/none.tga", dir + "/none.tga was not found"},
        {"textures/here.tga", ""},
    };
    for (const auto& c : cases) {
        FILE* file = OpenDataFile(c.path.c_str());
        if (file != nullptr) {
            std::fclose(file);
        }
        EXPECT_EQ(DescribeRefusedDataFile(), c.told) << c.path;
    }
    std::filesystem::current_path(home);
}

// The folder the player plays: its working directory when that holds one of
// the show's files under the show's own name, else the data installed with
// it. Folders of the show's folder names in another case or with other
// files (a profile's Music, another program's Textures) do not count.
TEST(DataFolder, IsTheWorkingFolderOnlyWhenItHoldsOneOfTheShowsFilesByName) {
    const std::string root = MakeScratchDir("data-folder");
    const std::string program = root + "/prefix/bin/tessaline";
#ifdef _WIN32
    // Windows' zip keeps the data beside the program.
    const std::string installed = root + "/prefix/bin";
#else
    const std::string installed = root + "/prefix/share/tessaline";
#endif
    std::filesystem::create_directories(root + "/prefix/bin");
    for (const std::string& name : ShowFileNames()) {
        WriteFileBytes(installed + "/" + name, {1});
    }
    struct Case {
        const char* what;
        std::vector<const char*> files; // an entry ending in / is a folder
        bool played;                    // the working folder is played
    };
    const Case cases[] = {
        {"a whole set", {}, true},
        {"only the soundtrack", {"music/velt2002.mp3"}, true},
        {"only the first picture", {"textures/001H.tga"}, true},
        {"only the level", {"bsp/qorldm1.bsp"}, true},
        {"only a skybox side", {"skybox/space1up.tga"}, true},
        {"a profile", {"Music/", "Pictures/", "Documents/", "Videos/"}, false},
        {"a profile's Music holding the soundtrack's name", {"Music/velt2002.mp3"}, false},
        {"another program's Textures", {"Textures/001H.tga", "Textures/wall.tga"}, false},
        {"a name in another case", {"music/Velt2002.mp3", "bsp/QORLDM1.BSP"}, false},
        {"empty folders of the show's names", {"textures/", "music/", "bsp/"}, false},
        {"songs in a music folder", {"music/song.mp3", "objects/chair.obj"}, false},
        {"a file where the folder belongs", {"music"}, false},
        {"nothing", {}, false},
    };
    int made = 0;
    for (const Case& c : cases) {
        const std::string dir = root + "/" + std::to_string(++made);
        std::filesystem::create_directories(dir);
        if (std::string(c.what) == "a whole set") {
            for (const std::string& name : ShowFileNames()) {
                WriteFileBytes(dir + "/" + name, {1});
            }
        }
        for (const std::string file : c.files) {
            if (file.back() == '/') {
                std::filesystem::create_directories(dir + "/" + file);
            } else {
                WriteFileBytes(dir + "/" + file, {1});
            }
        }
        EXPECT_EQ(HoldsShowFile(dir), c.played) << c.what;
        // The installed folder comes normalized (on Windows with its own
        // separators and a final one for "."): compared as folders.
        const auto folder = [](const std::string& path) {
            const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
            return normal.has_filename() ? normal : normal.parent_path();
        };
        EXPECT_EQ(folder(ChooseDataFolder(dir, program)), folder(c.played ? dir : installed))
            << c.what;
    }
    // Without installed data (a program run from its build tree) nothing moves.
    const std::string profile = root + "/6";
    EXPECT_EQ(ChooseDataFolder(profile, root + "/elsewhere/tessaline"), profile);
    EXPECT_EQ(ChooseDataFolder(profile, ""), profile);
}

// The list of the show's files is the list of what the data tool writes.
TEST(DataFolder, TheShowsFilesAreTheFilesOfItsData) {
    const std::filesystem::path data = std::string(TESSALINE_BINARY_DIR) + "/data";
    if (!std::filesystem::exists(data / "bsp/qorldm1.bsp")) {
        GTEST_SKIP() << "no show data in the build yet";
    }
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        if (entry.is_regular_file()) {
            written.push_back(std::filesystem::relative(entry.path(), data).generic_string());
        }
    }
    std::vector<std::string> named = ShowFileNames();
    std::sort(written.begin(), written.end());
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, written);
}

// ---- Where the music's first sound is heard

// The player's decoder, through the sound output the player opens.
DecodedMusic DecodeAsThePlayerDoes(const std::string& path) {
    DecodedMusic music;
    EXPECT_TRUE(OpenAudioOutput(44100)) << "no sound output (SDL_AUDIODRIVER=dummy)";
    EXPECT_TRUE(DecodeMusicFile(path.c_str(), &music)) << path;
    CloseAudio();
    EXPECT_EQ(music.rate, 44100);
    EXPECT_EQ(music.channels, 2);
    return music;
}

// Within 2 ms the picture and the sound are heard as one.
constexpr int64_t SoundTolerance = 88;

// The generator writes the soundtrack's first note 2,632 samples (59.7 ms)
// into the track; the show's clock counts from the music's start, so the
// decoder must put it there too (a decoder that plays the info frame and
// keeps the encoder delay puts it 2,257 samples late).
TEST(MusicDecoder, TheSoundtracksFirstSoundIsWhereTheGeneratorWroteIt) {
    ASSERT_TRUE(std::filesystem::exists(PathFromText(TESSALINE_SOUNDTRACK)))
        << TESSALINE_SOUNDTRACK << ": build the native tree first";
    DecodedMusic music = DecodeAsThePlayerDoes(TESSALINE_SOUNDTRACK);
    int64_t first = FindFirstSound(music, FirstSoundThreshold);
    EXPECT_NEAR(static_cast<double>(first), 2632.0, SoundTolerance);
}

// A viewer's MP3 lands where its info frame says: the declared encoder
// delay (LAME's own or longer) is skipped and the padding dropped; without
// an info frame nothing is declared, and the encoder's and the decoder's
// delays (529 samples) stay in front of the sound.
TEST(MusicDecoder, AFilesSoundLandsWhereItsInfoFrameSays) {
    struct Case {
        const char* name;
        ToneMp3Layout layout;
    };
    const Case cases[] = {
        {"LAME's own delay and padding", {1.0f, 3000, 0, 0, true}},
        {"a longer delay and padding declared", {1.5f, 1000, 1700, 2300, true}},
        {"no leading silence", {0.5f, 0, 300, 0, true}},
        {"no info frame", {1.0f, 3000, 0, 0, false}},
    };
    const std::string dir = MakeScratchDir("music-decoder");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/tone.mp3";
        WrittenToneMp3 written = WriteLaidOutToneMp3(path, c.layout);
        DecodedMusic music = DecodeAsThePlayerDoes(path);
        int64_t frames = static_cast<int64_t>(music.samples.size()) / 2;
        int64_t first = FindFirstSound(music, FirstSoundThreshold);
        if (c.layout.infoFrame) {
            EXPECT_EQ(frames, written.declared);
            EXPECT_NEAR(static_cast<double>(first), c.layout.leadingSilence, SoundTolerance);
        } else {
            EXPECT_NEAR(static_cast<double>(first),
                        c.layout.leadingSilence + written.lameDelay + 529, SoundTolerance);
        }
    }
}

// The whole loop in-process: the real start-up and the four scenes on small
// files, driven by a virtual clock of a quarter second per pass.
int PresentedFrames;
void CountPresent(void*) {
    ++PresentedFrames;
}

// Plays the show with the scene fixtures on a virtual clock of passesPerSecond
// passes a second, the sound lagging the picture by offsetMs, to a tone of
// musicSeconds; the frames presented.
int32_t PlayFixtureShow(int32_t offsetMs, float musicSeconds = 1.0f, int64_t passesPerSecond = 4) {
    std::string dir = MakeScratchDir("loop");
    WriteToneMp3(dir + "/music/velt2002.mp3", musicSeconds);
    WriteSceneFixtures(dir);
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ShutdownDisplay();
    ScenePosition = 0;
    SceneTime = 0.0f;
    PresentedFrames = 0;
    UseVirtualClock(passesPerSecond, 1);
    SetPresentHook(CountPresent, nullptr);
    SetAudioOffset(offsetMs);
    EXPECT_EQ(RunDemo(true), 0);
    SetAudioOffset(0);
    SetPresentHook(nullptr, nullptr);
    SetCounterSource(nullptr, nullptr);
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
    return PresentedFrames;
}

TEST(Loop, PlaysAllFourRowsOnAVirtualClockAndEnds) {
    PlayFixtureShow(0);
    // The level scene ends the show itself after its switch-off, about 53.6 s
    // in. Before it: 91, 98 and 95 framed passes (each row frames while its
    // clock is below its duration, the pass that reaches it draws nothing).
    EXPECT_EQ(ScenePosition, 3);
    EXPECT_GE(PresentedFrames, 91 + 98 + 95 + 4 * 53);
    EXPECT_LE(PresentedFrames, 91 + 98 + 95 + 4 * 55);
}

// --audio-offset: a positive offset starts the clock that far into the
// first scene (the picture leads: at 0.5 s, two passes of 0.25 s fewer); a
// negative one lets the music play that long before the clock starts, and
// then every frame is as without it.
TEST(Loop, AnAudioOffsetMovesTheClockAgainstTheMusic) {
    const int32_t plain = PlayFixtureShow(0);
    EXPECT_EQ(PlayFixtureShow(500), plain - 2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PlayFixtureShow(-300), plain);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

// The presenter's keys and --loop: a script stands in for the keyboard.
// Each step lets that many passes run, then checks what it checks and
// hands the loop its key.
struct KeyStep {
    int32_t passes;
    PlatformEventKind key;
    std::function<void()> check;
};
std::vector<KeyStep> KeyScript;
size_t NextKeyStep;
int32_t PassesWaited;

bool PollKeyScript(PlatformEvent* event) {
    if (NextKeyStep >= KeyScript.size()) {
        return false;
    }
    const KeyStep& step = KeyScript[NextKeyStep];
    if (PassesWaited < step.passes) {
        ++PassesWaited;
        return false;
    }
    PassesWaited = 0;
    ++NextKeyStep;
    if (step.check) {
        step.check();
    }
    event->kind = step.key;
    return true;
}

// Plays the fixture show to a 30 s tone with the keys of script, the
// presenter's keys taken or not.
void PlayWithKeys(bool presenter, std::vector<KeyStep> script) {
    KeyScript = std::move(script);
    NextKeyStep = 0;
    PassesWaited = 0;
    SetEventSource(PollKeyScript);
    SetPresenterKeys(presenter);
    PlayFixtureShow(0, 30.0f);
    SetPresenterKeys(false);
    SetEventSource(nullptr);
    EXPECT_EQ(NextKeyStep, KeyScript.size()) << "the show ended before its last key";
}

// The music's place in seconds, within the time the test takes to run.
void ExpectMusicAt(double seconds) {
    const MusicStreamState music = ReadMusicStreamState();
    EXPECT_TRUE(music.playing);
    EXPECT_GE(music.position, seconds - 0.01);
    EXPECT_LT(music.position, seconds + 1.0);
}

TEST(Presenter, SpacePausesPictureAndSoundAndTheKeysMoveBetweenRows) {
    using K = PlatformEventKind;
    float held = 0.0f;
    const double row1 = 23.0; // the titles' duration
    PlayWithKeys(true, {
                           {8, K::Pause, [&] { held = SceneTime; }},
                           {5, K::Pause,
                            [&] {
                                EXPECT_EQ(SceneTime, held); // no time passes while paused
                                EXPECT_TRUE(ReadMusicStreamState().paused);
                            }},
                           {4, K::Next,
                            [&] {
                                EXPECT_EQ(SceneTime, held + 1.0f); // from where it stopped
                                EXPECT_FALSE(ReadMusicStreamState().paused);
                            }},
                           {0, K::Previous,
                            [&] {
                                EXPECT_EQ(ScenePosition, 1);
                                EXPECT_EQ(SceneTime, 0.0f);
                                ExpectMusicAt(RowStartTime(1));
                                EXPECT_EQ(RowStartTime(1), row1);
                            }},
                           // Within 2 s of row 0's start: row 0 again; then to row 1.
                           {1, K::Next,
                            [&] {
                                EXPECT_EQ(ScenePosition, 0);
                                EXPECT_EQ(SceneTime, 0.25f);
                                ExpectMusicAt(0.0);
                            }},
                           // Past 2 s into row 1: Page Up starts row 1 again.
                           {12, K::Previous, [&] { EXPECT_EQ(SceneTime, 3.0f); }},
                           {0, K::Next,
                            [&] {
                                EXPECT_EQ(ScenePosition, 1);
                                EXPECT_EQ(SceneTime, 0.0f);
                                ExpectMusicAt(row1);
                            }},
                           {2, K::Start, [&] { EXPECT_EQ(ScenePosition, 2); }},
                           {2, K::Escape,
                            [&] {
                                EXPECT_EQ(ScenePosition, 0);
                                EXPECT_EQ(SceneTime, 0.5f);
                            }},
                       });
}

// A digest of the picture as the last frame left it.
std::string PictureDigest() {
    std::vector<uint8_t> rgb(static_cast<size_t>(PicturePixelWidth()) * PicturePixelHeight() * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, PicturePixelWidth(), PicturePixelHeight(), GL_RGB, GL_UNSIGNED_BYTE,
                 rgb.data());
    Sha256 hash;
    StartSha256(&hash);
    AddSha256(&hash, rgb.data(), rgb.size());
    return FinishSha256(&hash);
}

// A row gone back to starts as in a fresh run: the same frames. The swirl
// at 15 s (its particles' random colours, its shrinking radius) after Page Up
// from the level; the titles at 7.5 s (flying letters) and 13 s (banners)
// after Home from the level.
TEST(Presenter, RowsGoneBackToPlayTheFramesOfAFreshRun) {
    using K = PlatformEventKind;
    std::string fresh[3];
    std::string again[3];
    PlayWithKeys(true, {
                           {30, K::Other, [&] { fresh[0] = PictureDigest(); }},
                           {22, K::Next, [&] { fresh[1] = PictureDigest(); }},
                           {4, K::Next, nullptr},
                           {60, K::Next, [&] { fresh[2] = PictureDigest(); }},
                           {4, K::Previous, nullptr},
                           {60, K::Next, [&] { again[2] = PictureDigest(); }},
                           {60, K::Start, nullptr},
                           {30, K::Other, [&] { again[0] = PictureDigest(); }},
                           {22, K::Escape, [&] { again[1] = PictureDigest(); }},
                       });
    EXPECT_NE(fresh[0], fresh[1]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i], fresh[i]) << i;
    }
}

TEST(Presenter, WithoutTheOptionTheKeysDoNothing) {
    using K = PlatformEventKind;
    PlayWithKeys(false, {
                            {8, K::Pause, nullptr},
                            {4, K::Next,
                             [] {
                                 EXPECT_EQ(SceneTime, 3.0f);
                                 EXPECT_FALSE(ReadMusicStreamState().paused);
                             }},
                            {0, K::Start, nullptr},
                            {0, K::Previous, nullptr},
                            {2, K::Escape,
                             [] {
                                 EXPECT_EQ(ScenePosition, 0);
                                 EXPECT_EQ(SceneTime, 3.5f);
                             }},
                        });
}

// Resident memory of this process, in kilobytes (0 where unknown).
int64_t ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            int64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
    }
    return 0;
}

// --loop: the show begins again each time the level's switch-off ends it,
// and only Escape ends it; every beginning loads the same and frees what
// the last run held.
int32_t LoopsSeen;
int32_t LastRow;
int64_t ResidentAfter[2];
int32_t TexturesAfter[2];
bool PollLoopWatch(PlatformEvent* event) {
    if (LastRow == SceneCount - 1 && ScenePosition == 0) {
        ++LoopsSeen;
        if (LoopsSeen == 2 || LoopsSeen == 20) {
            ResidentAfter[LoopsSeen / 20] = ResidentKilobytes();
            TexturesAfter[LoopsSeen / 20] = TextureTable.count;
        }
    }
    LastRow = ScenePosition;
    if (LoopsSeen == 20) {
        event->kind = PlatformEventKind::Escape;
        return true;
    }
    return false;
}

TEST(Loop, LoopingPlaysTheShowAgainWithoutGrowing) {
    LoopsSeen = 0;
    LastRow = 0;
    SetEventSource(PollLoopWatch);
    SetLoopShow(true);
    PlayFixtureShow(0, 1.0f, 1);
    SetLoopShow(false);
    SetEventSource(nullptr);
    EXPECT_EQ(LoopsSeen, 20);
    EXPECT_EQ(TexturesAfter[1], TexturesAfter[0]);
    // Measured: 122,240 kB after loop 2 and 122,284 kB after loop 20; the
    // same run without deleting the textures grows by 4.6 MB. 2 MB covers
    // the allocator's noise. AddressSanitizer holds freed memory back (its
    // quarantine, up to 256 MB) so that late uses are caught: there the
    // resident size tells nothing, and the normal build measures it.
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LE(ResidentAfter[1], ResidentAfter[0] + 2048) << ResidentAfter[0];
#endif
}

} // namespace

TEST(FrameRate, ReadsWholeAndFractionalRatesStrictly) {
    struct Case {
        const char* text;
        bool good;
        int64_t frames;
        int64_t seconds;
    };
    const Case cases[] = {
        {"60", true, 60, 1},
        {"60000/1001", true, 60000, 1001},
        {"30000/1001", true, 30000, 1001},
        {"24000/1001", true, 24000, 1001},
        {"25", true, 25, 1},
        {"1", true, 1, 1},
        {"1000", true, 1000, 1},
        {"1000000/1000", true, 1000000, 1000},
        {"50/2", true, 50, 2}, // kept as written
        {"1001/1001", true, 1001, 1001},
        {"0", false, 0, 0},
        {"1001", false, 0, 0},     // over 1000 a second
        {"999/1000", false, 0, 0}, // under 1 a second
        {"60/0", false, 0, 0},
        {"0/1", false, 0, 0},
        {"060", false, 0, 0},
        {"+60", false, 0, 0},
        {"-60", false, 0, 0},
        {" 60", false, 0, 0},
        {"60 ", false, 0, 0},
        {"60/", false, 0, 0},
        {"/60", false, 0, 0},
        {"60//1", false, 0, 0},
        {"60/1/1", false, 0, 0},
        {"59.94", false, 0, 0},
        {"2000000/2000", false, 0, 0}, // parts at most a million
        {"99999999999999999999", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        FrameRate rate{7, 7};
        EXPECT_EQ(ReadFrameRate(c.text, &rate), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(rate.frames, c.frames) << c.text;
            EXPECT_EQ(rate.seconds, c.seconds) << c.text;
        } else {
            EXPECT_EQ(rate.frames, 7) << c.text; // untouched
        }
    }
    EXPECT_EQ(FormatFrameRate({60, 1}), "60");
    EXPECT_EQ(FormatFrameRate({60000, 1001}), "60000/1001");
}

// Frame n is the show at n D / N seconds exactly, however far into the run.
TEST(FrameRate, FramesTimesAndSamplesAreExact) {
    const FrameRate ntsc{60000, 1001};
    struct TimeCase {
        double seconds;
        FrameRate rate;
        int64_t frame;
    };
    const TimeCase times[] = {
        {0.1, {30, 1}, 3},        // lands on a frame: not the next one
        {0.1001, {30, 1}, 4},     // just after it
        {0.0, ntsc, 0},           // the first frame
        {20.0, ntsc, 1199},       // 1198 is 19.9867 s, 1199 is 20.0033 s
        {125.508716, ntsc, 7523}, // 7523 * 1001 / 60000 = 125.5087166..
        {125.508717, ntsc, 7524},
        {22.5, {10, 1}, 225},           // as the fixtures ask
        {1.0, {24000, 1001}, 24},       // 24 is 1.001 s
        {86400.0, {1000, 1}, 86400000}, // a day at the top rate
    };
    for (const TimeCase& c : times) {
        EXPECT_EQ(FrameAtOrAfter(c.seconds, c.rate), c.frame)
            << c.seconds << " s at " << FormatFrameRate(c.rate);
    }
    // 7523 frames at 59.94: exactly 7530523 / 60000 s, no drift.
    EXPECT_EQ(FormatFrameTime(7523, ntsc), "125.508717 s (7530523/60000 s)");
    EXPECT_EQ(FormatFrameTime(1200, ntsc), "20.020000 s");
    EXPECT_EQ(FormatFrameTime(3, {30, 1}), "0.100000 s");
    EXPECT_EQ(FormatFrameTime(1, {3, 1}), "0.333333 s (1/3 s)");
    EXPECT_DOUBLE_EQ(FrameSeconds(7523, ntsc), 7530523.0 / 60000.0);
    // Samples at 44,100 Hz: the first at or after the frame's time.
    EXPECT_EQ(FrameSample(1200, ntsc), 882882);  // 20.02 s exactly
    EXPECT_EQ(FrameSample(7523, ntsc), 5534935); // ceil(5534934.405)
    EXPECT_EQ(FrameSample(1, {60, 1}), 735);     // exactly 735
    EXPECT_EQ(FrameSample(1, ntsc), 736);        // ceil(735.735)
    // A span's samples are its end's less its start's: spans that meet
    // share none and lose none.
    EXPECT_EQ(FrameSample(1799, ntsc) - FrameSample(1200, ntsc),
              (FrameSample(1799, ntsc) - FrameSample(1500, ntsc)) +
                  (FrameSample(1500, ntsc) - FrameSample(1200, ntsc)));
}

// The test vectors of FIPS 180-2's examples and the NIST set, around the
// block's edges: 55 bytes still take the length in their block, 56 do not,
// 64 fill one exactly; and a long message fed in odd pieces.
TEST(Sha256, MatchesTheStandardTestVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", // 56 bytes
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu", // 112 bytes: two blocks and padding
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HashText(c.message), c.digest) << c.message.size() << " bytes";
    }
    // A million 'a's, fed in pieces of 7 that straddle every block's edge.
    Sha256 hash;
    StartSha256(&hash);
    const std::string piece(7, 'a');
    for (int i = 0; i < 1000000 / 7; ++i) {
        AddSha256(&hash, piece.data(), piece.size());
    }
    AddSha256(&hash, piece.data(), 1000000 % 7);
    EXPECT_EQ(FinishSha256(&hash),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

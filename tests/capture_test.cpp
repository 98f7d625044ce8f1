// The capture and benchmark tools, run in-process on rows of the test's own:
// each row clears to its own colour and draws a bar that moves with
// SceneTime, so a picture tells both the row and the moment. Also the fixedgl
// layer that the web build and tessaline-capture-gles draw through: its
// mipmaps beside desktop GLU's, and its frames beside the native ones.
#include "bsp/bsp_file.h"
#include "fixedgl/mipmaps.h"
#include "shell/demo.h"
#include "shell/fatal.h"
#include "shell/frame_rate.h"
#include "shell/sequencer.h"
#include "shell/sha256.h"
#include "support/files.h"
#include "tools/bench/bench.h"
#include "tools/bench/large_level.h"
#include "tools/bench/plot.h"
#include "image/palette.h"
#include "support/bsp_builder.h"
#include "platform/interrupt.h"
#include "platform/process.h"
#include "tools/capture/capture.h"
#include "tools/capture/flash_count.h"
#include "tools/capture/frame_writer.h"
#include "tools/capture/picture_layout.h"
#include "tools/capture/picture_reader.h"
#include "tools/capture/recording_notes.h"
#include "tools/capture/video_encoder.h"
#include "shell/picture_size.h"
#include "support/test_display.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <png.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every key of the bench's JSON is a plain lower-case identifier with
// underscores (keys are the strings followed by a colon).
void ExpectPlainJsonKeys(const std::string& json) {
    size_t keys = 0;
    for (size_t at = json.find('"'); at != std::string::npos; at = json.find('"', at)) {
        size_t end = json.find('"', at + 1);
        ASSERT_NE(end, std::string::npos);
        std::string word = json.substr(at + 1, end - at - 1);
        if (json.compare(end + 1, 1, ":") == 0) {
            ++keys;
            EXPECT_FALSE(word.empty());
            for (char c : word) {
                EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
                    << "key \"" << word << "\"";
            }
        }
        at = end + 1;
    }
    EXPECT_GT(keys, 20u);
}

const uint8_t RowColours[SceneCount][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

void LoadNothing() {}
void StartNothing() {}
void EndNothing() {}

template <int Row> void DrawRow(float) {
    glViewport(0, 0, 640, 480);
    glClearColor(RowColours[Row][0] / 255.0f, RowColours[Row][1] / 255.0f,
                 RowColours[Row][2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A black bar sweeping the picture once a second, away from the corner
    // the tests read.
    float x = std::fmod(SceneTime, 1.0f) * 1.8f - 0.9f;
    glColor3f(0, 0, 0);
    glBegin(GL_QUADS);
    glVertex2f(x, -0.5f);
    glVertex2f(x + 0.1f, -0.5f);
    glVertex2f(x + 0.1f, 0.5f);
    glVertex2f(x, 0.5f);
    glEnd();
    glFlush();
    SwapBuffers(DeviceContext);
}

// The show's durations with the test's rows.
void FillTestRows() {
    SceneTable[0] = {LoadNothing, StartNothing, DrawRow<0>, EndNothing, 23.0f};
    SceneTable[1] = {LoadNothing, StartNothing, DrawRow<1>, EndNothing, 24.75f};
    SceneTable[2] = {LoadNothing, StartNothing, DrawRow<2>, EndNothing, 24.0f};
    SceneTable[3] = {LoadNothing, StartNothing, DrawRow<3>, EndNothing, 100.0f};
}

// A row that fills the whole picture with fresh noise every frame, so that
// any loss or colour conversion on the way to a file shows.
uint32_t NoiseSeed = 1;
void DrawNoise(float) {
    std::vector<uint8_t> pixels(640 * 480 * 3);
    for (uint8_t& value : pixels) {
        NoiseSeed = NoiseSeed * 1664525u + 1013904223u;
        value = static_cast<uint8_t>(NoiseSeed >> 24);
    }
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRasterPos2f(-1.0f, -1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(640, 480, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glFlush();
    SwapBuffers(DeviceContext);
}

void FillNoiseRows() {
    FillTestRows();
    SceneTable[0].frame = DrawNoise;
    SceneTable[1].frame = DrawNoise;
}

// Bands of saturated and middle colours across the picture, wide enough
// that a matrix other than the one encoded shows everywhere, not only at
// their edges.
const uint8_t BandColours[8][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},   {255, 255, 0},
                                   {0, 255, 255}, {255, 0, 255}, {255, 128, 0}, {96, 160, 224}};

void DrawBands(float) {
    glViewport(0, 0, 640, 480);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    for (int band = 0; band < 8; ++band) {
        const float left = band * 0.25f - 1.0f;
        glColor3ub(BandColours[band][0], BandColours[band][1], BandColours[band][2]);
        glVertex2f(left, -1.0f);
        glVertex2f(left + 0.25f, -1.0f);
        glVertex2f(left + 0.25f, 1.0f);
        glVertex2f(left, 1.0f);
    }
    glEnd();
    glFlush();
    SwapBuffers(DeviceContext);
}

void FillBandRows() {
    FillTestRows();
    SceneTable[0].frame = DrawBands;
}

// A stand-in for ffmpeg that reads a few frames' bytes, then quits with a
// message, as an encoder that fails mid-way does.
const char DyingEncoder[] = "#!/bin/sh\n"
                            "head -c 2000000 >/dev/null\n"
                            "echo 'the encoder gave up' >&2\n"
                            "exit 1\n";

void FailLoadingTheObject() {
    FatalError("Error opening %s", "objects/cat.3dg");
}

void FailStartingRowOne() {
    FatalError("Error loading skybox");
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // top row first
};

Picture ReadPng(const std::string& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return picture;
}

// The width, height and frame count ffprobe finds in a video's picture.
std::string ProbeVideoSize(const std::string& path) {
    CommandResult probe = RunCommand("ffprobe -v error -select_streams v -count_frames "
                                     "-show_entries stream=codec_name,width,height,nb_read_frames "
                                     "-of csv=p=0 " +
                                     path);
    EXPECT_EQ(probe.status, 0) << probe.output;
    return probe.output;
}

// The top-left pixel: the row's clear colour (the bar never reaches it).
std::vector<uint8_t> CornerColour(const std::string& path) {
    Picture picture = ReadPng(path);
    if (picture.rgb.size() < 3) {
        return {};
    }
    return {picture.rgb[0], picture.rgb[1], picture.rgb[2]};
}

std::vector<uint8_t> RowColour(int row) {
    return {RowColours[row][0], RowColours[row][1], RowColours[row][2]};
}

// The name --png gives a frame: its number, six digits.
std::string FrameName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.png", frame);
    return name;
}

std::set<std::string> FileNames(const std::string& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class Capture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = MakeScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        WriteToneMp3(dir + "/music/velt2002.mp3", 1.0f);
        SetSceneTableFiller(FillTestRows);
        options.dataDir = dir;
        options.fps = {5, 1};
        options.progress = false;
    }
    void TearDown() override { SetSceneTableFiller(nullptr); }

    std::string dir;
    CaptureOptions options;
};

TEST_F(Capture, FramesAreNumberedByShowTimeAndTwoRunsWriteTheSameBytes) {
    options.from = 22.0;
    options.to = 24.0;
    options.pngDir = dir + "/first";
    ASSERT_EQ(RunCapture(options), 0);
    options.pngDir = dir + "/second";
    ASSERT_EQ(RunCapture(options), 0);

    std::set<std::string> expected;
    for (int frame = 110; frame < 120; ++frame) {
        expected.insert(FrameName(frame));
    }
    EXPECT_EQ(FileNames(dir + "/first"), expected);
    for (const std::string& name : expected) {
        EXPECT_EQ(ReadFileBytes(dir + "/first/" + name), ReadFileBytes(dir + "/second/" + name))
            << name;
    }
    Picture first = ReadPng(dir + "/first/000110.png");
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 480);
    // The bar moves: neighbouring frames are different pictures.
    EXPECT_NE(first.rgb, ReadPng(dir + "/first/000111.png").rgb);
    EXPECT_EQ(CornerColour(dir + "/first/000110.png"), RowColour(0));
    EXPECT_EQ(CornerColour(dir + "/first/000119.png"), RowColour(1));
}

TEST_F(Capture, APassThatChangesSceneRepeatsThePictureBefore) {
    // One second a row at 4 fps: exact quarter seconds, so row 0 draws in
    // passes 1 to 3, pass 4 ends it and starts row 1, and so on; the pass
    // that ends row 3 ends the show.
    SetSceneTableFiller([] {
        FillTestRows();
        for (SceneEntry& row : SceneTable) {
            row.duration = 1.0f;
        }
    });
    options.fps = {4, 1};
    options.pngDir = dir + "/frames";
    ASSERT_EQ(RunCapture(options), 0);
    std::set<std::string> names = FileNames(options.pngDir);
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(*names.rbegin(), "000015.png");
    auto frame = [&](int number) { return options.pngDir + "/" + FrameName(number); };
    for (int change : {4, 8, 12}) {
        EXPECT_EQ(ReadPng(frame(change)).rgb, ReadPng(frame(change - 1)).rgb) << change;
        EXPECT_EQ(CornerColour(frame(change)), RowColour(change / 4 - 1)) << change;
        EXPECT_EQ(CornerColour(frame(change + 1)), RowColour(change / 4)) << change;
    }
    EXPECT_EQ(CornerColour(frame(0)), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_NE(ReadFileBytes(frame(1)), ReadFileBytes(frame(2)));

    // A span that starts on a change pass still gets the picture before it,
    // though no frame before the span is written.
    std::vector<uint8_t> whole = ReadPng(frame(8)).rgb;
    options.pngDir = dir + "/span";
    options.from = 2.0;
    options.to = 2.5;
    ASSERT_EQ(RunCapture(options), 0);
    EXPECT_EQ(FileNames(options.pngDir), (std::set<std::string>{FrameName(8), FrameName(9)}));
    EXPECT_EQ(ReadPng(options.pngDir + "/" + FrameName(8)).rgb, whole);
    EXPECT_EQ(CornerColour(options.pngDir + "/" + FrameName(9)), RowColour(2));
}

TEST_F(Capture, AtWritesOneFileATimeFromTheRightScene) {
    options.pngDir = dir + "/at";
    options.at = {22.8, 23.4, 0.0, 23.4, 0.1};
    ASSERT_EQ(RunCapture(options), 0);
    EXPECT_EQ(FileNames(dir + "/at"),
              (std::set<std::string>{"0.000.png", "0.100.png", "22.800.png", "23.400.png"}));
    // Frame 0 comes before the first pass: the untouched black picture.
    EXPECT_EQ(CornerColour(dir + "/at/0.000.png"), (std::vector<uint8_t>{0, 0, 0}));
    // 0.1 s at 5 fps is the frame at 0.2 s, the first one drawn.
    EXPECT_EQ(CornerColour(dir + "/at/0.100.png"), RowColour(0));
    EXPECT_EQ(CornerColour(dir + "/at/22.800.png"), RowColour(0));
    // Two frames after the scene change: the object scene's row.
    EXPECT_EQ(CornerColour(dir + "/at/23.400.png"), RowColour(1));
}

namespace {

// Row 2's drawing, which SIGTERM interrupts.
void InterruptRowTwo(float dt) {
    std::raise(SIGTERM);
    DrawRow<2>(dt);
}

} // namespace

// An --at frame is written whole under its name when it is drawn, whether
// reads go straight to memory or wait in the driver's buffers: an
// interruption later in the show leaves it there and counts it.
TEST_F(Capture, AnAtFrameIsWrittenWhenDrawnAndOutlivesALaterInterruption) {
    CatchInterruptions();
    SetSceneTableFiller([] {
        FillTestRows();
        SceneTable[2].frame = InterruptRowTwo;
    });
    options.at = {0.2, 60.0};
    for (const bool direct : {false, true}) {
        options.pngDir = dir + (direct ? "/direct" : "/buffered");
        ReadPicturesDirectly(direct);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunCapture(options), 128 + SIGTERM) << direct;
        const std::string message = ::testing::internal::GetCapturedStderr();
        ClearInterrupt();
        ReadPicturesDirectly(false);
        EXPECT_NE(message.find(": 1 whole frame written to " + options.pngDir), std::string::npos)
            << message;
        EXPECT_EQ(FileNames(options.pngDir), std::set<std::string>{"0.200.png"});
        EXPECT_EQ(CornerColour(options.pngDir + "/0.200.png"), RowColour(0));
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, SIG_DFL);
    }
}

TEST_F(Capture, TimesAfterTheShowAreRefusedBeforeItPlays) {
    // The test rows last 171.75 s; at 1 fps the show's frames are 0 to 171,
    // those before its end.
    options.fps = {1, 1};
    options.pngDir = dir + "/at";
    const std::string end = "171.750 s";
    struct Case {
        std::vector<double> at;
        double from;
        double to;
        std::string message;
    };
    const Case cases[] = {
        {{10.0, 500.0}, 0.0, -1.0, "no frame at 500.000 s: the show ends at " + end},
        {{}, 172.0, -1.0, "--from 172.000 s lies past the show's end at " + end},
        {{}, 10.0, 172.5, "--to 172.500 s lies past the show's end at " + end},
        // Two frames whose times are written alike: one would be lost.
        {{9.9996, 10.0004},
         0.0,
         -1.0,
         "--at asks for frames 10 and 11, both named 10.000.png: give times at least a "
         "millisecond apart"},
    };
    for (const Case& c : cases) {
        options.at = c.at;
        options.from = c.from;
        options.to = c.to;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunCapture(options), 1);
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // Refused before the first frame: not even the folder was made.
        EXPECT_FALSE(fs::exists(options.pngDir)) << c.message;
    }
    // The last frame of the show is still there to ask for.
    options.at = {171.0};
    options.from = 0.0;
    options.to = -1.0;
    EXPECT_EQ(RunCapture(options), 0);
    EXPECT_EQ(FileNames(options.pngDir), std::set<std::string>{"171.000.png"});
    options.at.clear();
    options.from = 170.0;
    options.to = 172.0;
    options.pngDir = dir + "/span";
    EXPECT_EQ(RunCapture(options), 0);
    EXPECT_EQ(FileNames(options.pngDir), (std::set<std::string>{FrameName(170), FrameName(171)}));
}

// The show ends at one moment of show time at every rate: the rows up to
// the level's, 52 s of the level, then its switch-off (0.2975 s to a line,
// 0.795 s to a dot, 0.5 s of the dot), 125.3425 s in all. Only the table is
// read: each time is refused before anything loads.
TEST_F(Capture, TheShowEndsAtTheSameMomentAtEveryRate) {
    SetSceneTableFiller(nullptr);
    options.pngDir = dir + "/at";
    struct Case {
        const char* rate;
        double last; // the last frame's time, before the end
    };
    const Case cases[] = {{"1", 125.0},      {"2", 125.0},
                          {"7", 877.0 / 7},  {"60", 7520 / 60.0},
                          {"1000", 125.342}, {"60000/1001", 7513 * 1001 / 60000.0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ReadFrameRate(c.rate, &options.fps)) << c.rate;
        options.at = {c.last, 200.0};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunCapture(options), 1) << c.rate;
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(message, "tessaline-capture: no frame at 200.000 s: the show ends at 125.343 s\n")
            << c.rate;
        // A frame past the last is refused too.
        options.at = {FrameSeconds(FrameAtOrAfter(c.last, options.fps) + 1, options.fps)};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunCapture(options), 1) << c.rate;
        message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("the show ends at 125.343 s"), std::string::npos) << c.rate;
        EXPECT_FALSE(fs::exists(options.pngDir)) << c.rate;
    }
}

TEST_F(Capture, VideoLastsTheSpanAndCarriesTheSoundtrack) {
    WriteToneMp3(dir + "/music/velt2002.mp3", 26.0f);
    options.fps = {10, 1};
    options.from = 22.5;
    options.to = 24.5;
    options.scale = 2;
    options.videoPath = dir + "/show.mp4";
    ASSERT_EQ(RunCapture(options), 0);
    CommandResult probe =
        RunCommand("ffprobe -v error -show_entries format=duration:stream=codec_type,width,height,"
                   "nb_frames -of default=noprint_wrappers=1 " +
                   options.videoPath);
    ASSERT_EQ(probe.status, 0) << probe.output;
    EXPECT_NE(probe.output.find("codec_type=audio"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("width=1280\nheight=960"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("nb_frames=20\n"), std::string::npos) << probe.output;
    size_t at = probe.output.find("duration=");
    ASSERT_NE(at, std::string::npos) << probe.output;
    EXPECT_NEAR(std::stod(probe.output.substr(at + 9)), 2.0, 0.1);
    EXPECT_FALSE(fs::exists(options.videoPath + ".part.mp4"));
}

TEST_F(Capture, ArchivalVideoDecodesToTheExactFramesWithLosslessSound) {
    WriteToneMp3(dir + "/music/velt2002.mp3", 26.0f);
    SetSceneTableFiller(FillNoiseRows);
    options.fps = {10, 1};
    options.from = 22.5;
    options.to = 23.5; // across the change of row
    options.pngDir = dir + "/frames";
    options.videoPath = dir + "/show.mkv";
    ASSERT_EQ(RunCapture(options), 0);

    CommandResult probe =
        RunCommand("ffprobe -v error -show_entries format=duration:stream=codec_name,width,height "
                   "-of default=noprint_wrappers=1 " +
                   options.videoPath);
    ASSERT_EQ(probe.status, 0) << probe.output;
    EXPECT_NE(probe.output.find("codec_name=ffv1\nwidth=640\nheight=480"), std::string::npos)
        << probe.output;
    EXPECT_NE(probe.output.find("codec_name=flac"), std::string::npos) << probe.output;
    size_t at = probe.output.find("duration=");
    ASSERT_NE(at, std::string::npos) << probe.output;
    EXPECT_NEAR(std::stod(probe.output.substr(at + 9)), 1.0, 0.05);
    EXPECT_FALSE(fs::exists(options.videoPath + ".part.mkv"));

    std::string raw = dir + "/decoded.rgb";
    CommandResult decode = RunCommand("ffmpeg -v error -i " + options.videoPath +
                                      " -f rawvideo -pix_fmt rgb24 " + raw);
    ASSERT_EQ(decode.status, 0) << decode.output;
    std::vector<uint8_t> decoded = ReadFileBytes(raw);
    const size_t frameBytes = 640 * 480 * 3;
    ASSERT_EQ(decoded.size(), 10 * frameBytes);
    for (int frame = 0; frame < 10; ++frame) {
        Picture picture = ReadPng(options.pngDir + "/" + FrameName(225 + frame));
        ASSERT_EQ(picture.rgb.size(), frameBytes) << frame;
        EXPECT_TRUE(std::equal(picture.rgb.begin(), picture.rgb.end(),
                               decoded.begin() + frame * frameBytes))
            << "frame " << 225 + frame << " differs";
    }
    // Noise pictures: consecutive frames differ, so none was dropped or repeated.
    EXPECT_FALSE(
        std::equal(decoded.begin(), decoded.begin() + frameBytes, decoded.begin() + frameBytes));
}

// The text chunks of a PNG file, by keyword.
// Reads the chunks before the pixels into info; false when libpng refused
// the file. libpng leaves this frame by longjmp: only C objects live here.
bool ReadPngInfo(FILE* file, png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    return true;
}

std::map<std::string, std::string> ReadPngTexts(const std::string& path) {
    std::map<std::string, std::string> texts;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return texts;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (ReadPngInfo(file, png, info)) {
        png_textp text = nullptr;
        int count = png_get_text(png, info, &text, nullptr);
        for (int i = 0; i < count; ++i) {
            texts[text[i].key] = std::string(text[i].text, text[i].text_length);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return texts;
}

// The data digest of a run whose show read only the music of dir.
std::string MusicOnlyDigest(const std::string& dir) {
    const std::vector<uint8_t> music = ReadFileBytes(dir + "/music/velt2002.mp3");
    return HashText(HashText(std::string(music.begin(), music.end())) + "  music/velt2002.mp3\n");
}

// What ffprobe prints for entries of path, one "key=value" a line.
std::string Probe(const std::string& entries, const std::string& path) {
    CommandResult probe =
        RunCommand("ffprobe -v error " + entries + " -of default=noprint_wrappers=1 " + path);
    EXPECT_EQ(probe.status, 0) << probe.output;
    return probe.output;
}

// The value of key in ffprobe's output, or "".
std::string ProbedValue(const std::string& output, const std::string& key) {
    const size_t at = output.find(key + "=");
    if (at == std::string::npos) {
        return "";
    }
    const size_t begin = at + key.size() + 1;
    return output.substr(begin, output.find('\n', begin) - begin);
}

// At 59.94 frames a second, frame k is the show at k * 1001 / 60000 s: the
// span from 20 to 30 s holds frames 1199 (20.0033 s) to 1798 (29.9967 s),
// and the sound exactly the samples from the first's to the one after the
// last's. The MP4 states the rate as a fraction, has its index first and a
// key frame at least every 2 s, and names what made it.
TEST_F(Capture, AnNtscRateKeepsExactFramesSamplesAndKeyFrameSpacing) {
    WriteToneMp3(dir + "/music/velt2002.mp3", 31.0f);
    ASSERT_TRUE(ReadFrameRate("60000/1001", &options.fps));
    options.from = 20.0;
    options.to = 30.0;
    options.videoPath = dir + "/show.mp4";
    ASSERT_EQ(RunCapture(options), 0);

    const std::string video =
        Probe("-select_streams v -count_packets -show_entries stream=r_frame_rate,nb_read_packets",
              options.videoPath);
    EXPECT_EQ(ProbedValue(video, "r_frame_rate"), "60000/1001") << video;
    EXPECT_EQ(ProbedValue(video, "nb_read_packets"), "600") << video;
    const FrameRate ntsc{60000, 1001};
    const std::string sound =
        Probe("-select_streams a -show_entries stream=time_base,duration_ts", options.videoPath);
    EXPECT_EQ(ProbedValue(sound, "time_base"), "1/44100") << sound;
    EXPECT_EQ(ProbedValue(sound, "duration_ts"),
              std::to_string(FrameSample(1799, ntsc) - FrameSample(1199, ntsc)))
        << sound;

    // Key frames by their time stamps (1/60000 s): the first at 0, then no
    // more than 2 s apart, to the last frame.
    const std::string keys =
        Probe("-select_streams v -skip_frame nokey -show_entries frame=pts", options.videoPath);
    std::vector<long> stamps;
    for (size_t at = keys.find("pts="); at != std::string::npos; at = keys.find("pts=", at + 1)) {
        stamps.push_back(std::stol(keys.substr(at + 4)));
    }
    ASSERT_FALSE(stamps.empty());
    EXPECT_EQ(stamps.front(), 0);
    stamps.push_back(600 * 1001);
    for (size_t i = 1; i < stamps.size(); ++i) {
        EXPECT_LE(stamps[i] - stamps[i - 1], 2 * 60000) << "key frame " << i;
    }

    std::vector<uint8_t> bytes = ReadFileBytes(options.videoPath);
    std::string text(bytes.begin(), bytes.end());
    ASSERT_NE(text.find("mdat"), std::string::npos);
    EXPECT_LT(text.find("moov"), text.find("mdat"));
    const std::string tags = Probe("-show_entries format_tags", options.videoPath);
    EXPECT_EQ(ProbedValue(tags, "TAG:comment"),
              CaptureSoftware() +
                  "; options: --fps 60000/1001 --from 20 --to 30 --height 480 --colour 16 "
                  "--crf 18; data SHA-256: " +
                  MusicOnlyDigest(dir))
        << tags;
}

// Every PNG names the program, the options, its own show time and the
// digest of the data read; another data file gives another digest.
// Rows whose lengths are no whole number of frames: each pass that changes
// scene takes a frame's time, so the loop plays on past the rows' end (here
// 171.5 s, where at 1 fps the loop's last frame is at 172 s). The frames
// written are those before the end, and the sound stops there.
TEST_F(Capture, FramesAndSoundStopAtTheShowsEnd) {
    WriteToneMp3(dir + "/music/velt2002.mp3", 2.0f);
    SetSceneTableFiller([] {
        FillTestRows();
        SceneTable[0].duration = 23.25f;
        SceneTable[1].duration = 24.25f;
    });
    options.fps = {1, 1};
    options.from = 170.0;
    options.pngDir = dir + "/frames";
    options.videoPath = dir + "/show.mp4";
    ASSERT_EQ(RunCapture(options), 0);
    EXPECT_EQ(FileNames(options.pngDir), (std::set<std::string>{FrameName(170), FrameName(171)}));
    const std::string sound =
        Probe("-select_streams a -show_entries stream=time_base,duration_ts", options.videoPath);
    EXPECT_EQ(ProbedValue(sound, "time_base"), "1/44100") << sound;
    EXPECT_EQ(ProbedValue(sound, "duration_ts"), std::to_string(44100 * 3 / 2)) << sound;
}

TEST_F(Capture, EveryPictureNamesItsShowTimeAndTheDataThatMadeIt) {
    options.from = 22.0;
    options.to = 22.4;
    options.pngDir = dir + "/first";
    ASSERT_EQ(RunCapture(options), 0);
    const std::string digest = MusicOnlyDigest(dir);
    std::map<std::string, std::string> first = ReadPngTexts(options.pngDir + "/000110.png");
    EXPECT_EQ(first["Show time"], "22.000000 s");
    EXPECT_EQ(first["Data SHA-256"], digest);
    EXPECT_EQ(first["Options"], "--fps 5 --from 22 --to 22.4 --height 480 --colour 16");
    EXPECT_EQ(first["Software"].rfind("tessaline-capture ", 0), 0u) << first["Software"];
    EXPECT_EQ(ReadPngTexts(options.pngDir + "/000111.png")["Show time"], "22.200000 s");

    // A third of a second is no whole number of microseconds.
    options.fps = {3, 1};
    options.from = 0.3;
    options.to = 0.5;
    options.pngDir = dir + "/thirds";
    ASSERT_EQ(RunCapture(options), 0);
    EXPECT_EQ(ReadPngTexts(options.pngDir + "/000001.png")["Show time"], "0.333333 s (1/3 s)");

    WriteToneMp3(dir + "/music/velt2002.mp3", 2.0f);
    options.pngDir = dir + "/second";
    ASSERT_EQ(RunCapture(options), 0);
    const std::string changed = ReadPngTexts(options.pngDir + "/000001.png")["Data SHA-256"];
    EXPECT_NE(changed, digest);
    EXPECT_EQ(changed, MusicOnlyDigest(dir));
}

// A chapter for every scene, starting at the first frame that shows it:
// checked against the frames' own colours. A span that starts inside a
// scene opens with that scene's chapter.
TEST_F(Capture, ChaptersStartAtTheFirstFrameOfEachScene) {
    WriteToneMp3(dir + "/music/velt2002.mp3", 2.0f);
    options.fps = {2, 1};
    options.pngDir = dir + "/frames";
    options.videoPath = dir + "/show.mp4";
    ASSERT_EQ(RunCapture(options), 0);
    const std::string chapters = Probe("-show_chapters", options.videoPath);
    const char* const titles[] = {"Opening titles", "Mirrored object", "Light swirl",
                                  "Level flythrough"};
    std::vector<int> starts;
    for (size_t at = chapters.find("start_time="); at != std::string::npos;
         at = chapters.find("start_time=", at + 1)) {
        starts.push_back(static_cast<int>(std::lround(std::stod(chapters.substr(at + 11)) * 2)));
    }
    ASSERT_EQ(starts.size(), 4u) << chapters;
    for (int row = 0; row < 4; ++row) {
        EXPECT_NE(chapters.find(std::string("TAG:title=") + titles[row]), std::string::npos)
            << chapters;
        if (row > 0) {
            EXPECT_EQ(CornerColour(options.pngDir + "/" + FrameName(starts[row])), RowColour(row))
                << titles[row];
            EXPECT_EQ(CornerColour(options.pngDir + "/" + FrameName(starts[row] - 1)),
                      RowColour(row - 1))
                << titles[row];
        }
    }
    EXPECT_EQ(starts[0], 0);

    options.pngDir.clear();
    options.from = 30.0;
    options.to = 60.0;
    options.videoPath = dir + "/span.mkv";
    ASSERT_EQ(RunCapture(options), 0);
    const std::string span = Probe("-show_chapters", options.videoPath);
    char lightSwirl[32];
    std::snprintf(lightSwirl, sizeof lightSwirl, "%.6f", starts[2] / 2.0 - 30.0);
    // The span opens inside the object's scene and ends inside the swirl's.
    EXPECT_EQ(span.find("start_time=0.000000"), span.find("start_time="));
    EXPECT_NE(span.find(std::string("end_time=") + lightSwirl + "\nTAG:title=Mirrored object"),
              std::string::npos)
        << span;
    EXPECT_NE(span.find("end_time=30.000000\nTAG:title=Light swirl"), std::string::npos) << span;
}

// Matroska and MP4 alike: two runs with the same options give the same
// bytes (no date, no random id), and the tags read back, the exact frame
// rate among them (Matroska's own times are whole milliseconds).
TEST_F(Capture, TwoVideosOfTheSameSpanAreTheSameBytes) {
    WriteToneMp3(dir + "/music/velt2002.mp3", 26.0f);
    options.fps = {30000, 1001};
    options.from = 22.5;
    options.to = 23.5;
    for (const char* kind : {".mkv", ".mp4"}) {
        options.videoPath = dir + "/first" + kind;
        ASSERT_EQ(RunCapture(options), 0) << kind;
        options.videoPath = dir + "/second" + kind;
        ASSERT_EQ(RunCapture(options), 0) << kind;
        EXPECT_EQ(ReadFileBytes(dir + "/first" + kind), ReadFileBytes(options.videoPath)) << kind;
        const std::string tags = Probe("-show_entries format_tags", options.videoPath);
        EXPECT_NE(tags.find("title=Tessaline"), std::string::npos) << tags;
        EXPECT_NE(
            tags.find("options: --fps 30000/1001 --from 22.5 --to 23.5 --height 480 --colour 16"),
            std::string::npos)
            << tags;
        if (std::string(kind) == ".mkv") {
            EXPECT_NE(tags.find("TAG:FRAME_RATE=30000/1001"), std::string::npos) << tags;
        }
        EXPECT_NE(tags.find("data SHA-256: " + MusicOnlyDigest(dir)), std::string::npos) << tags;
    }
}

// The START and END times of an ffmetadata text's chapters, in its order.
std::vector<int64_t> ChapterTimes(const std::string& ffmetadata) {
    std::vector<int64_t> times;
    std::istringstream lines(ffmetadata);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("START=", 0) == 0 || line.rfind("END=", 0) == 0) {
            times.push_back(std::stoll(line.substr(line.find('=') + 1)));
        }
    }
    return times;
}

// Chapter times are whole milliseconds, each the first inside the frame it
// names (at 30 fps frame 91 starts at 3.0333 s: 3.034, not 3.033), the last
// ending at the first at or after the video's end.
TEST(VideoChapters, EachStartsAtTheFirstMillisecondInsideItsFrame) {
    struct Case {
        const char* rate;
        std::vector<int64_t> frames; // each chapter's first; the video's length last
        std::vector<int64_t> times;  // START, END of each, in milliseconds
    };
    const Case cases[] = {
        {"30", {0, 91, 150, 200}, {0, 3034, 3034, 5000, 5000, 6667}},
        {"60", {0, 1, 181, 200}, {0, 17, 17, 3017, 3017, 3334}},
        {"60000/1001", {0, 1, 1199, 1800}, {0, 17, 17, 20004, 20004, 30030}},
    };
    for (const Case& c : cases) {
        FrameRate rate;
        ASSERT_TRUE(ReadFrameRate(c.rate, &rate));
        VideoNotes notes;
        for (size_t i = 0; i + 1 < c.frames.size(); ++i) {
            notes.chapters.push_back({c.frames[i], "chapter " + std::to_string(i)});
        }
        const std::string text = MakeFfmetadata(notes, rate, c.frames.back());
        EXPECT_EQ(ChapterTimes(text), c.times) << c.rate << "\n" << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '['), 3) << text;
        EXPECT_NE(text.find("TIMEBASE=1/1000\n"), std::string::npos) << text;
    }
    // Every frame of a minute at each rate: its millisecond lies inside it.
    for (const char* name : {"30", "60", "60000/1001", "1000", "999"}) {
        FrameRate rate;
        ASSERT_TRUE(ReadFrameRate(name, &rate));
        for (int64_t frame = 1; frame < 60 * rate.frames / rate.seconds; ++frame) {
            VideoNotes notes;
            notes.chapters = {{0, "before"}, {frame, "at"}};
            const int64_t start = ChapterTimes(MakeFfmetadata(notes, rate, frame + 1))[2];
            // frame D / N <= start / 1000 < (frame + 1) D / N, in whole numbers.
            ASSERT_LE(frame * rate.seconds * 1000, start * rate.frames) << name << " " << frame;
            ASSERT_LT(start * rate.frames, (frame + 1) * rate.seconds * 1000)
                << name << " " << frame;
        }
    }
}

// The chapter of the scene change read back from real recordings, MP4 and
// Matroska alike, at common rates: it starts at the first whole millisecond
// inside the first frame that shows the new scene (found by its colour),
// counted from the recording's start.
TEST_F(Capture, ChapterTimesLieInsideTheirFirstFrameAtEveryRate) {
    struct Case {
        const char* rate;
        double from;
        int64_t firstFrame;  // the recording's
        int64_t sceneFrame;  // the first frame of the second row
        const char* seconds; // its chapter's start, as ffprobe prints it
    };
    // The second row first shows 4/30 = 8/60 = 0.13333 s (8 x 1001/60000 =
    // 0.13347 s) after the recording's start: its chapter starts at 0.134 s,
    // inside that frame, where rounding to the nearest would give 0.133 s,
    // inside the frame before.
    const Case cases[] = {
        {"30", 22.93, 688, 692, "0.134000"},
        {"60", 22.9, 1374, 1382, "0.134000"},
        {"60000/1001", 22.889, 1372, 1380, "0.134000"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ReadFrameRate(c.rate, &options.fps));
        options.from = c.from;
        options.to = c.from + 0.15;
        options.pngDir = dir + "/frames";
        fs::remove_all(options.pngDir);
        for (const char* kind : {".mp4", ".mkv"}) {
            options.videoPath = dir + "/show" + kind;
            ASSERT_EQ(RunCapture(options), 0) << c.rate << kind;
            EXPECT_EQ(CornerColour(options.pngDir + "/" + FrameName(c.firstFrame)), RowColour(0))
                << c.rate;
            EXPECT_EQ(CornerColour(options.pngDir + "/" + FrameName(c.sceneFrame - 1)),
                      RowColour(0))
                << c.rate;
            EXPECT_EQ(CornerColour(options.pngDir + "/" + FrameName(c.sceneFrame)), RowColour(1))
                << c.rate;
            const std::string chapters =
                Probe("-show_entries chapter=start_time:chapter_tags=title", options.videoPath);
            EXPECT_NE(chapters.find(std::string("start_time=") + c.seconds +
                                    "\nTAG:title=Mirrored object"),
                      std::string::npos)
                << c.rate << kind << "\n"
                << chapters;
        }
    }
}

// PSNR in decibels of decoded (RGB, top row first, scale times the PNG's
// size) against the PNG enlarged scale times, each pixel a block.
double PictureSnr(const uint8_t* decoded, const Picture& png, int scale) {
    double squares = 0.0;
    const int width = png.width * scale;
    const int height = png.height * scale;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                const double difference =
                    double(decoded[(size_t(y) * width + x) * 3 + channel]) -
                    double(png.rgb[(size_t(y / scale) * png.width + x / scale) * 3 + channel]);
                squares += difference * difference;
            }
        }
    }
    const double mean = squares / (double(width) * height * 3);
    return mean == 0.0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// Every video states the colours it holds and holds them so: decoded as a
// player does, honouring the tags, each frame is close to its PNG, and
// decoded with the other matrix it is not. H.264 below 720 lines is BT.601
// as SMPTE 170M states it, from 720 lines BT.709 (here 480 drawn lines
// enlarged twice), both in limited range; the archival copy is sRGB, its
// RGB exact. Both tracks are default ones.
TEST_F(Capture, EveryVideoStatesTheColoursItHoldsAndBothTracksAreDefault) {
    SetSceneTableFiller(FillBandRows);
    options.from = 0.2; // frames 1 and 2 (frame 0 is black)
    options.to = 0.6;
    options.pngDir = dir + "/frames";
    struct Case {
        const char* name;
        int scale;
        const char* space;
        const char* primaries;
        const char* transfer;
        const char* range;
        const char* otherMatrix; // for swscale's in_color_matrix; none for RGB
        double snr;              // in dB: at least, and the other matrix 10 below
    };
    // Measured with Debian's ffmpeg 5.1 (x264 ultrafast, CRF 18): 47.9 dB at
    // 480 lines and 46.2 dB at 960, against 25.2 and 27.9 dB decoded with
    // the other matrix.
    const Case cases[] = {
        {"sd.mp4", 1, "smpte170m", "smpte170m", "smpte170m", "tv", "bt709", 44.0},
        {"hd.mp4", 2, "bt709", "bt709", "bt709", "tv", "bt601", 44.0},
        {"archive.mkv", 1, "gbr", "bt709", "iec61966-2-1", "pc", nullptr, INFINITY},
    };
    for (const Case& c : cases) {
        options.scale = c.scale;
        options.videoPath = dir + "/" + c.name;
        ASSERT_EQ(RunCapture(options), 0) << c.name;
        const std::string colours =
            Probe("-select_streams v -show_entries "
                  "stream=width,height,color_space,color_primaries,color_transfer,color_range",
                  options.videoPath);
        EXPECT_EQ(ProbedValue(colours, "height"), std::to_string(480 * c.scale)) << colours;
        EXPECT_EQ(ProbedValue(colours, "color_space"), c.space) << c.name;
        EXPECT_EQ(ProbedValue(colours, "color_primaries"), c.primaries) << c.name;
        EXPECT_EQ(ProbedValue(colours, "color_transfer"), c.transfer) << c.name;
        EXPECT_EQ(ProbedValue(colours, "color_range"), c.range) << c.name;
        const std::string tracks =
            Probe("-show_entries stream=codec_type:stream_disposition=default", options.videoPath);
        EXPECT_NE(tracks.find("codec_type=video\nDISPOSITION:default=1\n"), std::string::npos)
            << c.name << "\n"
            << tracks;
        EXPECT_NE(tracks.find("codec_type=audio\nDISPOSITION:default=1\n"), std::string::npos)
            << c.name << "\n"
            << tracks;

        // As tagged, then (H.264) with the other matrix.
        std::vector<const char*> matrices = {nullptr};
        if (c.otherMatrix != nullptr) {
            matrices.push_back(c.otherMatrix);
        }
        for (const char* matrix : matrices) {
            const std::string raw = dir + "/decoded.rgb";
            const std::string filter =
                matrix == nullptr ? "" : std::string(" -vf scale=in_color_matrix=") + matrix;
            CommandResult decode = RunCommand("ffmpeg -v error -y -i " + options.videoPath +
                                              filter + " -f rawvideo -pix_fmt rgb24 " + raw);
            ASSERT_EQ(decode.status, 0) << decode.output;
            const std::vector<uint8_t> decoded = ReadFileBytes(raw);
            const size_t frameBytes = size_t(640 * c.scale) * 480 * c.scale * 3;
            ASSERT_EQ(decoded.size(), 2 * frameBytes) << c.name;
            for (int frame = 0; frame < 2; ++frame) {
                const Picture png = ReadPng(options.pngDir + "/" + FrameName(1 + frame));
                ASSERT_EQ(png.width, 640);
                const double snr = PictureSnr(decoded.data() + frame * frameBytes, png, c.scale);
                if (matrix == nullptr) {
                    EXPECT_GE(snr, c.snr) << c.name << " frame " << frame;
                } else {
                    EXPECT_LT(snr, c.snr - 10.0) << c.name << " as " << matrix;
                }
            }
        }
    }
}

// What stands under a frame's name and is no ordinary file is the user's:
// refused by name before the show plays, left as it is, nothing written.
TEST_F(Capture, AFrameNameThatIsNoOrdinaryFileIsRefusedBeforeTheShowPlays) {
    options.to = 4.0;
    options.pngDir = dir + "/frames";
    fs::create_directories(options.pngDir);
    const std::string fifo = options.pngDir + "/" + FrameName(1);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = options.pngDir + "/at-" + AtFrameName(2.0);
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        std::string path;
        std::vector<double> at;
        std::string reason;
    };
    const Case cases[] = {
        {fifo, {}, "it is a FIFO"},
        {options.pngDir + "/" + FrameName(2), {}, "it is a folder"},
        {socketPath, {2.0}, "it is a socket"},
    };
    for (const Case& c : cases) {
        fs::create_directories(options.pngDir + "/" + FrameName(2));
        options.at = c.at;
        if (!c.at.empty()) {
            // --at names its frames by their time alone: the socket takes
            // that name here.
            fs::rename(socketPath, options.pngDir + "/" + AtFrameName(2.0));
        }
        const std::string path = c.at.empty() ? c.path : options.pngDir + "/" + AtFrameName(2.0);
        const std::set<std::string> before = FileNames(options.pngDir);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunCapture(options), 1) << c.path;
        const std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(message, "tessaline-capture: can't write " + path + ": " + c.reason + "\n");
        EXPECT_EQ(FileNames(options.pngDir), before);
        if (c.path == fifo) {
            fs::remove(fifo);
        } else if (c.at.empty()) {
            fs::remove(options.pngDir + "/" + FrameName(2));
        }
    }
    close(listener);
}

// A name as long as the file system takes: the part files beside it are
// named short enough to be made.
TEST_F(Capture, AVideoWithTheLongestNameIsWritten) {
    options.to = 1.0;
    options.videoPath = dir + "/" + std::string(240, 'n') + ".mp4";
    ASSERT_EQ(RunCapture(options), 0);
    EXPECT_EQ(ProbeVideoSize(options.videoPath), "h264,640,480,5\n");
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
            << entry.path();
    }
}

// The capture replaces or removes only what it made: an output that is no
// ordinary file, or one of the show's own files, is refused before the show
// plays and left as it was; an existing video gives way to a whole video
// only; a user's file with the probe's old name is left alone.
TEST_F(Capture, OnlyWhatTheCaptureMadeIsEverReplacedOrRemoved) {
    options.to = 1.0;
    fs::create_directories(dir + "/folder");
    ASSERT_EQ(mkfifo((dir + "/fifo.mp4").c_str(), 0644), 0);
    // A copy of /dev/full's node: writing to it fails, removing it would
    // take a device from the user.
    const bool device = mknod((dir + "/device.mp4").c_str(), S_IFCHR | 0644, makedev(1, 7)) == 0;
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir + "/socket.mp4";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string music = dir + "/music/velt2002.mp3";
    const std::vector<uint8_t> musicBytes = ReadFileBytes(music);
    struct Case {
        std::string path;
        std::string reason;
    };
    std::vector<Case> cases = {
        {dir + "/folder", "it is a folder"},
        {dir + "/fifo.mp4", "it is a FIFO"},
        {socketPath, "it is a socket"},
        {music, "it is one of the show's own files"},
        {dir + "/music/../music/velt2002.mp3", "it is one of the show's own files"},
    };
    if (device) {
        cases.push_back({dir + "/device.mp4", "it is a device"});
    }
    for (const Case& c : cases) {
        options.videoPath = c.path;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunCapture(options), 1) << c.path;
        const std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("can't write the video " + c.path + ": " + c.reason),
                  std::string::npos)
            << message;
        EXPECT_TRUE(fs::exists(fs::symlink_status(c.path))) << c.path;
    }
    close(listener);
    EXPECT_TRUE(fs::is_directory(dir + "/folder"));
    EXPECT_TRUE(fs::is_fifo(dir + "/fifo.mp4"));
    EXPECT_EQ(ReadFileBytes(music), musicBytes);

    // An encoder that fails leaves the old video as it was; a whole one
    // takes its place.
    const std::string old = dir + "/old.mp4";
    WriteFileBytes(old, {'o', 'l', 'd'});
    WriteFileBytes(dir + "/.tessaline-capture-probe", {'m', 'i', 'n', 'e'});
    WriteFileBytes(dir + "/dying/ffmpeg",
                   std::vector<uint8_t>(DyingEncoder, DyingEncoder + sizeof DyingEncoder - 1));
    fs::permissions(dir + "/dying/ffmpeg", fs::perms::owner_all);
    const std::string path = std::getenv("PATH");
    SetTestVariable("PATH", dir + "/dying:" + path);
    options.videoPath = old;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunCapture(options), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the encoder gave up"),
              std::string::npos);
    SetTestVariable("PATH", path);
    EXPECT_EQ(ReadFileBytes(old), (std::vector<uint8_t>{'o', 'l', 'd'}));
    ASSERT_EQ(RunCapture(options), 0);
    EXPECT_EQ(ProbeVideoSize(old), "h264,640,480,5\n");
    EXPECT_EQ(ReadFileBytes(dir + "/.tessaline-capture-probe"),
              (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
            << entry.path();
    }
}

// A writer left without being finished stops and joins its thread: the
// program neither hangs nor ends, and every frame it wrote is whole.
TEST(FrameWriter, AWriterLeftUnfinishedStopsItsThread) {
    const std::string dir = MakeScratchDir("unfinished-writer");
    PictureLayout layout;
    layout.pixels = PixelLayout::Rgba8;
    layout.drawnWidth = layout.frameWidth = 64;
    layout.drawnHeight = layout.frameHeight = 48;
    const std::vector<uint8_t> picture(DrawnPictureBytes(layout), 200);
    {
        FrameWriter writer;
        StartFrameWriter(&writer, layout, nullptr, 60);
        for (int frame = 0; frame < 40; ++frame) {
            QueueFrame(&writer, picture.data(), dir + "/" + FrameName(frame), "", false);
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
        EXPECT_EQ(ReadPng(entry.path().string()).width, 64) << entry.path();
    }
}

namespace {

std::atomic<bool> WriteHeld{false};

// Holds the writer in its write for longer than any test waits.
void HoldTheWrite() {
    WriteHeld = true;
    std::this_thread::sleep_for(std::chrono::seconds(120));
}

} // namespace

// A worker held in one write past the write timeout can be neither joined
// nor left to outlive its record: the process ends there with a message,
// status 1 (128 + n once signal n came), and the part file it held removed.
TEST(FrameWriterDeathTest, AWriteThatNeverReturnsEndsTheProcessWithNothingHalfMade) {
    PictureLayout layout;
    layout.pixels = PixelLayout::Rgba8;
    layout.drawnWidth = layout.frameWidth = 64;
    layout.drawnHeight = layout.frameHeight = 48;
    const std::vector<uint8_t> picture(DrawnPictureBytes(layout), 200);
    struct Case {
        const char* what;
        int signal; // raised while the write is held; 0: none
        int status;
    };
    const Case cases[] = {{"finished", 0, 1}, {"interrupted", SIGTERM, 128 + SIGTERM}};
    for (const Case& c : cases) {
        const std::string dir = MakeScratchDir(std::string("stalled-writer-") + c.what);
        EXPECT_EXIT(
            {
                if (c.signal != 0) {
                    CatchInterruptions();
                }
                SetFrameWriteHook(HoldTheWrite);
                FrameWriter writer;
                StartFrameWriter(&writer, layout, nullptr, 1);
                QueueFrame(&writer, picture.data(), dir + "/" + FrameName(0), "", false);
                while (!WriteHeld) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                if (c.signal != 0) {
                    std::raise(c.signal);
                }
                std::string reason;
                FinishFrameWriter(&writer, &reason);
            },
            ::testing::ExitedWithCode(c.status), "writing frames made no progress for 1 s")
            << c.what;
        EXPECT_TRUE(fs::is_empty(dir)) << c.what;
    }
}

TEST_F(Capture, TheShowsOwnFailureEndsTheCaptureWithItsMessage) {
    SetSceneTableFiller([] {
        FillTestRows();
        SceneTable[1].load = FailLoadingTheObject;
    });
    EXPECT_EXIT(RunCapture(options), ::testing::ExitedWithCode(1),
                "Error: Error opening objects/cat.3dg");

    // A failure while recording leaves neither the video nor its parts.
    SetSceneTableFiller([] {
        FillTestRows();
        SceneTable[1].start = FailStartingRowOne;
    });
    options.from = 22.0;
    options.videoPath = dir + "/show.mp4";
    EXPECT_EXIT(RunCapture(options), ::testing::ExitedWithCode(1), "Error: Error loading skybox");
    EXPECT_FALSE(fs::exists(dir + "/show.mp4"));
    EXPECT_FALSE(fs::exists(dir + "/show.mp4.part.mp4"));
}

TEST(CaptureOptions, BadOptionsAreRefusedWithAReason) {
    const std::vector<std::vector<const char*>> cases = {
        {"--fps", "0"},
        {"--fps", "12x"},
        {"--from", "-1"},
        {"--from", "5", "--to", "3"},
        {"--to", "nan"},
        {"--scale", "9", "--video", "a.mp4"},
        {"--scale", "2"},
        {"--at", "1,,2", "--png", "p"},
        {"--at", "1"},
        {"--at", "1", "--png", "p", "--video", "a.mp4"},
        {"--flashes", "--at", "1", "--png", "p"},
        {"--bogus"},
        {"--png"},
        {"--crf", "20"},
        {"--crf", "52", "--video", "a.mp4"},
        {"--crf", "20", "--video", "a.MKV"},
        {"--height", "479"},
        {"--height", "5000"},
        {"--supersample", "9"},
        {"--frame", "21:9"},
        {"--hd"},
    };
    for (const std::vector<const char*>& arguments : cases) {
        std::vector<const char*> argv = {"tessaline-capture"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        CaptureOptions options;
        std::string error;
        EXPECT_EQ(ParseCaptureOptions(static_cast<int>(argv.size()), argv.data(), &options, &error),
                  ParseResult::Bad)
            << arguments[0];
        EXPECT_FALSE(error.empty());
    }
    std::vector<const char*> argv = {"tessaline-capture",
                                     "--fps",
                                     "30000/1001",
                                     "--from",
                                     "1.5",
                                     "--to",
                                     "2",
                                     "--png",
                                     "out",
                                     "--video",
                                     "a.mp4",
                                     "--scale",
                                     "3",
                                     "--quiet",
                                     "--crf",
                                     "23"};
    CaptureOptions options;
    std::string error;
    ASSERT_EQ(ParseCaptureOptions(static_cast<int>(argv.size()), argv.data(), &options, &error),
              ParseResult::Run)
        << error;
    EXPECT_EQ(options.fps.frames, 30000);
    EXPECT_EQ(options.fps.seconds, 1001);
    EXPECT_EQ(options.from, 1.5);
    EXPECT_EQ(options.to, 2.0);
    EXPECT_EQ(options.scale, 3);
    EXPECT_EQ(options.crf, 23);
    EXPECT_FALSE(options.progress);
}

TEST(Tools, BadOptionsEndWithStatusOneAndAMessage) {
    const std::string binaries = TESSALINE_BINARY_DIR;
    for (const std::string& command :
         {binaries + "/tessaline-capture --fps 0", binaries + "/tessaline-bench --scene 9",
          binaries + "/tessaline --height 479", binaries + "/tessaline --height 5000",
          binaries + "/tessaline-capture --supersample 9",
          binaries + "/tessaline-capture --height"
                     " 4321",
          binaries + "/tessaline-bench --height 100"}) {
        CommandResult result = RunCommand(command);
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_NE(result.output.find("bad value for"), std::string::npos) << result.output;
    }
}

TEST(Bench, ReportsEveryFieldForAllScenesOrOne) {
    std::string dir = MakeScratchDir("bench");
    WriteToneMp3(dir + "/music/velt2002.mp3", 1.0f);
    SetSceneTableFiller(FillTestRows);
    BenchOptions options;
    options.dataDir = dir;
    options.frames = 5;
    BenchReport report;
    ASSERT_TRUE(MeasureShow(options, std::chrono::steady_clock::now(), &report));

    EXPECT_GT(report.startup.displayMs, 0.0);
    EXPECT_GT(report.startup.musicMs, 0.0);
    EXPECT_GT(report.startup.firstFrameMs, 0.0);
    EXPECT_GE(report.startup.totalMs, report.startup.displayMs + report.startup.musicMs);
    EXPECT_EQ(report.floor.frames, 5);
    EXPECT_GT(report.floor.medianFps, 0.0);
    EXPECT_EQ(report.pictureFloor.frames, 5);
    EXPECT_GT(report.pictureFloor.medianMs, 0.0);
    EXPECT_EQ(report.pictureFloorFrameMs.size(), 5u);
    EXPECT_EQ(report.pictureWidth, 640);
    EXPECT_EQ(report.pictureHeight, 480);
    EXPECT_GT(report.windowWidth, 0);
    EXPECT_GT(report.windowHeight, 0);
    ASSERT_EQ(report.scenes.size(), 4u);
    for (int row = 0; row < SceneCount; ++row) {
        const SceneCost& scene = report.scenes[row];
        EXPECT_EQ(scene.row, row);
        EXPECT_EQ(scene.duration, SceneTable[row].duration);
        EXPECT_DOUBLE_EQ(scene.showStart, RowStartTime(row));
        EXPECT_GE(scene.cpuVsPictureFloor, 0.0);
        EXPECT_EQ(scene.stats.frames, 5);
        EXPECT_GT(scene.stats.medianMs, 0.0);
        EXPECT_GE(scene.stats.p99Ms, scene.stats.medianMs);
        EXPECT_GT(scene.stats.lowFps, 0.0);
        EXPECT_GT(scene.stats.meanFps, 0.0);
        EXPECT_GT(scene.vsFloor, 0.0);
        EXPECT_LE(scene.stats.p50Ms, scene.stats.p95Ms);
        EXPECT_LE(scene.stats.p95Ms, scene.stats.p99Ms);
        EXPECT_GE(scene.stats.cpuMs, 0.0);
        EXPECT_GE(scene.stats.minorFaults, 0.0);
        EXPECT_EQ(scene.frameMs.size(), 5u);
    }
    EXPECT_EQ(report.floorFrameMs.size(), 5u);
    EXPECT_GT(report.startup.cpuMs, 0.0);
    EXPECT_GT(report.peakRssKb, 0);

    std::string json = FormatBenchJson(report);
    std::string table = FormatBenchTable(report);
    for (const char* key : {"\"frames\": 5",
                            "\"warmup_frames\"",
                            "\"level_file\": null",
                            "\"display_ms\"",
                            "\"load_ms\"",
                            "\"titles\"",
                            "\"object\"",
                            "\"swirl\"",
                            "\"level\"",
                            "\"level_build_ms\"",
                            "\"start_ms\"",
                            "\"music_ms\"",
                            "\"first_frame_ms\"",
                            "\"total_ms\"",
                            "\"floor\"",
                            "\"median_ms\"",
                            "\"p99_ms\"",
                            "\"mean_ms\"",
                            "\"median_fps\"",
                            "\"low_fps\"",
                            "\"mean_fps\"",
                            "\"vs_floor\"",
                            "\"p99_vs_floor\"",
                            "\"scene_time_step\"",
                            "\"level\": null",
                            "\"peak_rss_kb\"",
                            "\"p50_ms\"",
                            "\"p95_ms\"",
                            "\"cpu_ms\"",
                            "\"minor_faults\"",
                            "\"picture_floor\"",
                            "\"window_width\"",
                            "\"window_height\"",
                            "\"scene_duration\"",
                            "\"cpu_vs_picture_floor\""}) {
        EXPECT_NE(json.find(key), std::string::npos) << key;
    }
    ExpectPlainJsonKeys(json);
    for (const char* label : {"display",    "load titles",
                              "load level", "start titles",
                              "music",      "first frame",
                              "total",      "floor",
                              "median fps", "1% low fps",
                              "mean fps",   "x floor",
                              "swirl",      "peak resident memory",
                              "p50 ms",     "p95 ms",
                              "cpu ms",     "faults",
                              "total cpu",  "pic floor",
                              "cpu x pic",  "presented into a window of"}) {
        EXPECT_NE(table.find(label), std::string::npos) << label;
    }

    options.scene = 2;
    BenchReport one;
    ASSERT_TRUE(MeasureShow(options, std::chrono::steady_clock::now(), &one));
    ASSERT_EQ(one.scenes.size(), 1u);
    EXPECT_EQ(one.scenes[0].name, "swirl");

    // --fps: frames at the rate's steps, no more than the scene lasts (a
    // 24 s row at 2 frames a second holds 47 framed passes: 10 to warm up, 37
    // measured of the 40 asked).
    const char* argv[] = {"tessaline-bench", "--fps", "60000/1001"};
    std::string error;
    ASSERT_EQ(ParseBenchOptions(3, argv, &options, &error), ParseResult::Run) << error;
    EXPECT_TRUE(options.fpsGiven);
    BenchReport paced;
    ASSERT_TRUE(MeasureShow(options, std::chrono::steady_clock::now(), &paced));
    ASSERT_EQ(paced.scenes.size(), 1u);
    EXPECT_FLOAT_EQ(paced.scenes[0].sceneTimeStep, 1001.0f / 60000.0f);
    EXPECT_EQ(paced.scenes[0].stats.frames, 5);
    options.fps = FrameRate{2, 1};
    options.frames = 40;
    BenchReport slow;
    ASSERT_TRUE(MeasureShow(options, std::chrono::steady_clock::now(), &slow));
    ASSERT_EQ(slow.scenes.size(), 1u);
    EXPECT_EQ(slow.scenes[0].stats.frames, 37);
    SetSceneTableFiller(nullptr);
}

TEST(Bench, MeasuresALevelFileFromOutsideItWithEveryCount) {
    std::string dir = MakeScratchDir("bench-level");
    Palette palette = GreyPalette();
    WriteFileBytes(dir + "/data/bsp/palette.lmp",
                   std::vector<uint8_t>(palette.rgb, palette.rgb + sizeof palette.rgb));
    LargeLevelShape shape;
    shape.rooms[0] = shape.rooms[1] = 3;
    shape.rooms[2] = 2;
    WriteFileBytes(dir + "/level.bsp", MakeLargeLevelFile(shape));
    // The level file is named from where the bench starts, not from --data.
    fs::path home = fs::current_path();
    fs::current_path(dir);
    std::vector<const char*> argv = {"tessaline-bench", "--data",   "data", "--level",
                                     "level.bsp",       "--frames", "3"};
    BenchOptions options;
    std::string error;
    ASSERT_EQ(ParseBenchOptions(static_cast<int>(argv.size()), argv.data(), &options, &error),
              ParseResult::Run)
        << error;
    BenchReport report;
    bool measured = MeasureShow(options, std::chrono::steady_clock::now(), &report);
    fs::current_path(home);
    ASSERT_TRUE(measured);

    EXPECT_EQ(report.levelFile, dir + "/level.bsp");
    // Read, load, textures, finer pictures, coordinates, lightmaps.
    ASSERT_EQ(report.startup.levelBuild.size(), 6u);
    ASSERT_EQ(report.scenes.size(), 1u);
    const SceneCost& view = report.scenes[0];
    EXPECT_EQ(view.name, "level view");
    EXPECT_EQ(view.stats.frames, 3);
    EXPECT_GT(view.p99VsFloor, 0.0);
    // The eye is outside the level's box (0 ... 768 across, 384 high) and
    // every room is in view: all 18 rooms' 80 faces are marked, and of each
    // pair of opposite walls the one facing the eye is drawn (both where
    // the eye lies between their planes).
    EXPECT_TRUE(report.eye[0] < 0.0f || report.eye[1] < 0.0f || report.eye[2] > 384.0f);
    const LevelFrameCounts& level = view.level;
    EXPECT_EQ(level.frames, 3);
    EXPECT_GE(level.leafsVisible.median, 18.0);
    EXPECT_EQ(level.facesMarked.median, 18.0 * 80.0);
    EXPECT_GE(level.facesDrawn.median, 18.0 * 40.0);
    EXPECT_LE(level.facesDrawn.median, 18.0 * 64.0);
    EXPECT_EQ(level.facesDrawn.max, level.facesDrawn.median);
    EXPECT_EQ(level.textureBinds.median, 8.0);
    EXPECT_GE(level.lightmapBinds.median, 2.0);
    EXPECT_LE(level.lightmapBinds.median, 8.0 * 3.0); // each page once per texture at most
    EXPECT_EQ(level.visibleSetRebuilds, 1);

    std::string json = FormatBenchJson(report);
    for (const char* key :
         {"\"level_file\": \"", "\"eye\": [", "\"row\": null", "\"name\": \"level view\"",
          "\"faces_drawn\": {\"median\": ", "\"lightmap_binds\": {\"median\"",
          "\"visible_set_rebuilds\": 1", "\"own_work_us\"", "\"own_work_rebuild_percent\"",
          "\"read_file\"", "\"load_bsp_file\"", "\"lightmaps\""}) {
        EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json;
    }
    EXPECT_EQ(json.find("\"load_ms\""), std::string::npos); // the show's own start-up
    ExpectPlainJsonKeys(json);
    std::string table = FormatBenchTable(report);
    for (const char* label :
         {"level file: ", "eye: ", "level view", "lightmap binds", "p99 x fl"}) {
        EXPECT_NE(table.find(label), std::string::npos) << label << "\n" << table;
    }
}

TEST(Bench, LevelOptionsAreCheckedTogether) {
    struct Case {
        std::vector<const char*> arguments;
        const char* error; // empty: accepted
    };
    const Case cases[] = {
        {{"--level", "a.bsp", "--eye", "1,-2.5,3e2"}, ""},
        {{"--eye", "1,2,3"}, "--eye needs --level"},
        {{"--level", "a.bsp", "--scene", "3"}, "--level and --scene exclude each other"},
        {{"--level", "a.bsp", "--eye", "1,2"}, "bad value for --eye"},
        {{"--level", "a.bsp", "--eye", "1,2,3,4"}, "bad value for --eye"},
        {{"--level", "a.bsp", "--eye", "1,x,3"}, "bad value for --eye"},
        {{"--level", ""}, "bad value for --level"},
        {{"--level"}, "--level needs a value"},
        {{"--level", "a.bsp", "--fps", "30"}, "--level and --fps exclude each other"},
        {{"--fps", "30/0"}, "bad value for --fps"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"tessaline-bench"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        BenchOptions options;
        std::string error;
        bool parsed = ParseBenchOptions(static_cast<int>(argv.size()), argv.data(), &options,
                                        &error) == ParseResult::Run;
        EXPECT_EQ(parsed, *c.error == '\0') << c.arguments[0] << " " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (parsed) {
            EXPECT_EQ(options.levelFile, "a.bsp");
            EXPECT_TRUE(options.eyeGiven);
            EXPECT_EQ(options.eye[1], -2.5f);
            EXPECT_EQ(options.eye[2], 300.0f);
        }
    }
}

TEST(SummarizeFrames, MedianPercentileAndMean) {
    std::vector<double> costs;
    for (int i = 1; i <= 200; ++i) {
        costs.push_back(i); // 1 ms .. 200 ms, shuffled order does not matter
    }
    FrameStats stats = SummarizeFrames(costs);
    EXPECT_EQ(stats.frames, 200);
    EXPECT_DOUBLE_EQ(stats.medianMs, 100.5);
    EXPECT_DOUBLE_EQ(stats.p99Ms, 198.0);
    EXPECT_DOUBLE_EQ(stats.p50Ms, 100.0);
    EXPECT_DOUBLE_EQ(stats.p95Ms, 190.0);
    EXPECT_DOUBLE_EQ(stats.meanMs, 100.5);
    EXPECT_DOUBLE_EQ(stats.lowFps, 1000.0 / 198.0);

    const std::vector<FrameCost> samples = {{2.0, 1.5, 10}, {4.0, 2.5, 30}};
    FrameStats both = SummarizeSamples(samples);
    EXPECT_DOUBLE_EQ(both.medianMs, 3.0);
    EXPECT_DOUBLE_EQ(both.cpuMs, 2.0);
    EXPECT_DOUBLE_EQ(both.minorFaults, 20.0);
}

// Whether text is one SVG element whose tags all close in order: a check
// of well-formedness small enough for a test.
static bool TagsBalance(const std::string& text) {
    std::vector<std::string> open;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        size_t end = text.find('>', at);
        if (end == std::string::npos) {
            return false;
        }
        std::string tag = text.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.empty()) {
            return false;
        }
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1)) {
                return false;
            }
            open.pop_back();
        } else if (tag.back() != '/') {
            open.push_back(tag.substr(0, tag.find(' ')));
        }
    }
    return open.empty();
}

// The numbers of an SVG attribute (name="…") from position at on.
std::vector<double> SvgNumbers(const std::string& svg, const std::string& name, size_t at) {
    const size_t begin = svg.find(name + "=\"", at) + name.size() + 2;
    const std::string text = svg.substr(begin, svg.find('"', begin) - begin);
    std::vector<double> numbers;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ' ')) {
        numbers.push_back(std::stod(part.substr(0, part.find(','))));
    }
    return numbers;
}

TEST(BenchPlot, DrawsEverySceneInItsSpanOfTheShowWithBothFloors) {
    BenchReport report;
    report.frames = 3;
    report.pictureWidth = 640;
    report.pictureHeight = 480;
    report.windowWidth = 1024;
    report.windowHeight = 768;
    report.floor.medianMs = 1.0;
    report.pictureFloor.medianMs = 0.5;
    double start = 0.0;
    for (const char* name : {"titles", "object", "a<b"}) {
        SceneCost scene;
        scene.name = name;
        scene.stats.frames = 3;
        scene.frameMs = {3.0, 5.5, 40.0};
        scene.duration = 20.0f;
        scene.showStart = start;
        scene.sceneTimeStep = 20.0f / static_cast<float>(BenchWarmupFrames + 3 + 1);
        report.scenes.push_back(scene);
        start += 20.0;
    }
    const std::string svg = FormatBenchPlot(report);
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_TRUE(TagsBalance(svg)) << svg;
    // Each scene's line lies within its own shaded span, in order.
    std::vector<size_t> spans;
    std::vector<size_t> lines;
    for (size_t at = 0; (at = svg.find("fill-opacity", at)) != std::string::npos; ++at) {
        spans.push_back(svg.rfind("<rect", at));
    }
    for (size_t at = 0; (at = svg.find("<polyline", at)) != std::string::npos; ++at) {
        lines.push_back(at);
    }
    ASSERT_EQ(spans.size(), report.scenes.size());
    ASSERT_EQ(lines.size(), report.scenes.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const double left = SvgNumbers(svg, "x", spans[i])[0];
        const double right = left + SvgNumbers(svg, "width", spans[i])[0];
        const std::vector<double> xs = SvgNumbers(svg, "points", lines[i]);
        ASSERT_EQ(xs.size(), 3u);
        EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
        EXPECT_GT(xs.front(), left) << i;
        EXPECT_LT(xs.back(), right) << i;
    }
    for (const char* label : {">titles<", ">object<", ">a&lt;b<", ">floor: clear, present",
                              "into the 1024 x 768 window", "one to one, 640 x 480",
                              "frame time, ms", "time in the show"}) {
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    }

    std::string dir = MakeScratchDir("bench-plot");
    ASSERT_EQ(WritePlot(dir + "/times.svg", svg), "");
    std::vector<uint8_t> bytes = ReadFileBytes(dir + "/times.svg");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), svg);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(BenchPlot, RefusesANameItCannotWrite) {
    std::string dir = MakeScratchDir("bench-plot-refused");
    fs::create_directory(dir + "/folder");
    fs::create_symlink(dir + "/elsewhere.svg", dir + "/link.svg");
    const std::pair<std::string, const char*> cases[] = {
        {dir + "/missing/times.svg", "No such file or directory"},
        {dir + "/folder", "it is a folder"},
        {dir + "/link.svg", "it is a symbolic link"},
    };
    for (const auto& [path, reason] : cases) {
        const std::string problem = CheckPlotPath(path);
        EXPECT_NE(problem.find("can't write the plot " + path + ": " + reason), std::string::npos)
            << problem;
        EXPECT_EQ(WritePlot(path, "<svg/>"), problem);
    }
    EXPECT_FALSE(fs::exists(dir + "/elsewhere.svg"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    // The tool refuses before it measures anything.
    CommandResult result = RunCommand(std::string(TESSALINE_BINARY_DIR) +
                                      "/tessaline-bench --plot " + dir + "/missing/times.svg");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("tessaline-bench: can't write the plot"), std::string::npos)
        << result.output;
}

// The real show through the built tool, once its data files exist in the
// build: the same moments twice give the same bytes, the first time read
// back through the driver's pixel buffers, the second directly. The last
// moment is the show's last frame, written after its context has gone.
TEST(RealShow, TwoCapturesOfTheSameMomentsAreIdentical) {
    const std::string binaries = TESSALINE_BINARY_DIR;
    if (!fs::exists(binaries + "/data/bsp/qorldm1.bsp")) {
        GTEST_SKIP() << "no show data in " << binaries << "/data yet";
    }
    std::string dir = MakeScratchDir("real-show");
    std::string command = "SDL_AUDIODRIVER=dummy " + binaries +
                          "/tessaline-capture --quiet --fps 5 --data " + binaries +
                          "/data --at 10,35,60,85,125 --png " + dir;
    CommandResult first = RunCommand(command + "/first");
    ASSERT_EQ(first.status, 0) << first.output;
    CommandResult second = RunCommand(command + "/second --direct-reads");
    ASSERT_EQ(second.status, 0) << second.output;
    for (const char* name :
         {"10.000.png", "35.000.png", "60.000.png", "85.000.png", "125.000.png"}) {
        std::vector<uint8_t> bytes = ReadFileBytes(dir + "/first/" + name);
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes, ReadFileBytes(dir + "/second/" + name)) << name;
    }
}

// The whole show at 5 frames a second: the progress line's total is the
// number of frames played (the level row ends the show long before its
// row's 100 s), from the first line on.
TEST(RealShow, ProgressCountsTheFramesTheShowPlays) {
    const std::string binaries = TESSALINE_BINARY_DIR;
    if (!fs::exists(binaries + "/data/bsp/qorldm1.bsp")) {
        GTEST_SKIP() << "no show data in " << binaries << "/data yet";
    }
    CommandResult run = RunCommand("SDL_AUDIODRIVER=dummy " + binaries +
                                   "/tessaline-capture --fps 5 --data " + binaries + "/data");
    ASSERT_EQ(run.status, 0) << run.output;
    std::set<long> totals;
    long lastFrame = -1;
    for (size_t at = run.output.find("frame "); at != std::string::npos;
         at = run.output.find("frame ", at + 1)) {
        long frame = 0;
        long total = 0;
        if (std::sscanf(run.output.c_str() + at, "frame %ld of %ld", &frame, &total) == 2) {
            totals.insert(total);
            lastFrame = frame;
        }
    }
    ASSERT_EQ(totals.size(), 1u) << run.output;
    EXPECT_EQ(lastFrame, *totals.begin());
    // 23 + 24.75 + 24 s of the first rows and about 53.6 s of the level's.
    EXPECT_NEAR(static_cast<double>(lastFrame), 5 * (71.75 + 53.6), 5.0);
    EXPECT_NE(run.output.find("capture: span of " + std::to_string(lastFrame) + " frames in "),
              std::string::npos)
        << run.output;
}

} // namespace

namespace {

// The flythrough of the real level: the level scene starts 71.75 s into the
// show and flies until 36 s of its own (from 34 s under a white fade).
constexpr double FlightStart = 72.0;
constexpr double FlightEnd = 71.75 + 36.0;

// The data folder of the build, or "" (the test skips) before the level.
std::string BuiltShowData() {
    std::string data = std::string(TESSALINE_BINARY_DIR) + "/data";
    return fs::exists(data + "/bsp/qorldm1.bsp") ? data : "";
}

// A copy of the show's data folder (links to every file) whose level has
// no visibility data: every leaf's offset -1, so every leaf is drawn.
std::string DataWithoutVisibility(const std::string& data) {
    std::string copy = MakeScratchDir("no-visibility");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data)) {
        fs::path target = copy / fs::relative(entry.path(), data);
        if (entry.is_directory()) {
            fs::create_directories(target);
        } else {
            fs::create_symlink(entry.path(), target);
        }
    }
    std::vector<uint8_t> level = ReadFileBytes(data + "/bsp/qorldm1.bsp");
    int32_t lump[2];
    std::memcpy(lump, level.data() + 4 + 8 * LumpLeafs, sizeof lump);
    for (int32_t at = lump[0]; at + 28 <= lump[0] + lump[1]; at += 28) {
        int32_t none = -1;
        std::memcpy(level.data() + at + 4, &none, 4);
    }
    fs::remove(copy + "/bsp/qorldm1.bsp");
    WriteFileBytes(copy + "/bsp/qorldm1.bsp", level);
    return copy;
}

// Captures the flythrough at 4 frames a second into a fresh folder.
std::string CaptureFlight(const std::string& data, const std::string& tag) {
    std::string dir = MakeScratchDir(tag);
    char span[64];
    std::snprintf(span, sizeof span, " --from %.2f --to %.2f", FlightStart, FlightEnd);
    CommandResult result =
        RunCommand("SDL_AUDIODRIVER=dummy " + std::string(TESSALINE_BINARY_DIR) +
                   "/tessaline-capture --quiet --fps 4 --data " + data + span + " --png " + dir);
    EXPECT_EQ(result.status, 0) << result.output;
    return dir;
}

TEST(RealShow, CullingTheLevelChangesNoPixelOfTheFlight) {
    std::string data = BuiltShowData();
    if (data.empty()) {
        GTEST_SKIP() << "no level in the build's data yet";
    }
    std::string culled = CaptureFlight(data, "flight-culled");
    std::string everything = CaptureFlight(DataWithoutVisibility(data), "flight-everything");
    std::set<std::string> names = FileNames(culled);
    ASSERT_GE(names.size(), 130u);
    EXPECT_EQ(names, FileNames(everything));
    int differing = 0;
    for (const std::string& name : names) {
        Picture a = ReadPng(culled + "/" + name);
        Picture b = ReadPng(everything + "/" + name);
        ASSERT_FALSE(a.rgb.empty()) << name;
        if (a.rgb != b.rgb) {
            ADD_FAILURE() << "frame " << name << " differs when every leaf is drawn";
            if (++differing == 5) {
                break;
            }
        }
    }
}

TEST(RealShow, NoPixelOfTheFlightStaysAtTheClearColour) {
    std::string data = BuiltShowData();
    if (data.empty()) {
        GTEST_SKIP() << "no level in the build's data yet";
    }
    std::string dir = CaptureFlight(data, "flight-gaps");
    std::set<std::string> names = FileNames(dir);
    ASSERT_GE(names.size(), 130u);
    for (const std::string& name : names) {
        Picture picture = ReadPng(dir + "/" + name);
        ASSERT_EQ(picture.rgb.size(), 640u * 480u * 3u) << name;
        int black = 0;
        int first = -1;
        for (size_t i = 0; i < picture.rgb.size(); i += 3) {
            if (picture.rgb[i] == 0 && picture.rgb[i + 1] == 0 && picture.rgb[i + 2] == 0) {
                first = first < 0 ? static_cast<int>(i / 3) : first;
                ++black;
            }
        }
        EXPECT_EQ(black, 0) << "frame " << name << ": first at x " << first % 640 << ", y "
                            << first / 640;
    }
}

} // namespace

// The fixedgl layer's mipmaps beside desktop GLU's. The layer's gl… entry
// points need an OpenGL ES context of their own and clash with the desktop
// library, so the test links its level builder (fixedgl/mipmaps.h), whose
// levels its gluBuild2DMipmaps hands to glTexImage2D one by one.
namespace {

// Random RGB texels from a fixed seed, so that every weight of the scaling
// shows in the bytes.
std::vector<uint8_t> MakeNoisePicture(int32_t width, int32_t height) {
    std::mt19937 random(static_cast<uint32_t>(width * 1000 + height));
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (uint8_t& byte : rgb) {
        byte = static_cast<uint8_t>(random() >> 24);
    }
    return rgb;
}

// The picture turned about its diagonal: texel (x, y) moves to (y, x).
std::vector<uint8_t> TurnPicture(const std::vector<uint8_t>& rgb, int32_t width, int32_t height) {
    std::vector<uint8_t> turned(rgb.size());
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            std::memcpy(&turned[(static_cast<size_t>(x) * height + y) * 3],
                        &rgb[(static_cast<size_t>(y) * width + x) * 3], 3);
        }
    }
    return turned;
}

// Desktop GLU's mipmaps of an RGB picture, read back level by level from the
// driver's texture.
std::vector<MipmapLevel> BuildGluLevels(const std::vector<uint8_t>& rgb, int32_t width,
                                        int32_t height) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, width, height, GL_RGB, GL_UNSIGNED_BYTE,
                                rgb.data()),
              0);
    std::vector<MipmapLevel> levels;
    for (GLint level = 0; level < 16; ++level) {
        GLint levelWidth = 0;
        GLint levelHeight = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &levelWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &levelHeight);
        if (levelWidth == 0 || levelHeight == 0) {
            break;
        }
        MipmapLevel read{levelWidth, levelHeight,
                         std::vector<uint8_t>(static_cast<size_t>(levelWidth) * levelHeight * 3)};
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, read.pixels.data());
        levels.push_back(std::move(read));
    }
    glDeleteTextures(1, &name);
    return levels;
}

// How many bytes of two equally long pictures differ (all when the lengths do).
size_t CountDifferentBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) {
        return std::max(a.size(), b.size());
    }
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        count += a[i] != b[i] ? 1 : 0;
    }
    return count;
}

// Opens the headless display for the test's length and hands it back after,
// so that later tests in the same program open their own.
struct DisplayForTest {
    DisplayForTest() { OpenDisplay(true); }
    ~DisplayForTest() { ShutdownDisplay(); }
};

// Every level's size and bytes match desktop GLU's for pictures whose sides
// are powers of two or not, down to one texel wide or high.
TEST(FixedGlMipmaps, LevelsMatchDesktopGluForAnySize) {
    DisplayForTest display;
    struct Case {
        int32_t width;
        int32_t height;
        int32_t levelWidth; // level 0, worked out by GLU's nearest power of two
        int32_t levelHeight;
    };
    const Case cases[] = {
        {64, 48, 64, 64}, // 48 lies exactly between 32 and 64: up
        {24, 40, 32, 32}, // 24 ties and goes up, 40 goes down
        {57, 23, 64, 16}, // GLU's own example
        {3, 5, 4, 4},     // magnified across, shrunk down
        {1, 40, 1, 32},   // one texel wide, shrunk
        {1, 24, 1, 32},   // one texel wide, magnified
        {40, 1, 32, 1},   // one texel high
        {64, 32, 64, 32}, // powers of two: kept byte for byte
        {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const std::vector<uint8_t> picture = MakeNoisePicture(c.width, c.height);
        const std::vector<MipmapLevel> layer =
            BuildMipmapLevels(picture.data(), 3, c.width, c.height, 4096);
        // Desktop GLU leaves the last row black when it scales the width
        // alone; the layer keeps the picture there, and is set beside GLU's
        // mipmaps of the turned picture, turned back.
        const bool widthAlone = c.levelWidth != c.width && c.levelHeight == c.height;
        std::vector<MipmapLevel> glu;
        if (widthAlone) {
            for (const MipmapLevel& level :
                 BuildGluLevels(TurnPicture(picture, c.width, c.height), c.height, c.width)) {
                glu.push_back({level.height, level.width,
                               TurnPicture(level.pixels, level.width, level.height)});
            }
        } else {
            glu = BuildGluLevels(picture, c.width, c.height);
        }
        ASSERT_FALSE(layer.empty());
        ASSERT_FALSE(glu.empty());
        EXPECT_EQ(layer[0].width, c.levelWidth);
        EXPECT_EQ(layer[0].height, c.levelHeight);
        EXPECT_EQ(glu[0].width, c.levelWidth);
        EXPECT_EQ(glu[0].height, c.levelHeight);
        ASSERT_EQ(layer.size(), glu.size());
        for (size_t i = 0; i < layer.size(); ++i) {
            EXPECT_EQ(layer[i].width, glu[i].width) << "level " << i;
            EXPECT_EQ(layer[i].height, glu[i].height) << "level " << i;
            EXPECT_EQ(CountDifferentBytes(layer[i].pixels, glu[i].pixels), 0u) << "level " << i;
        }
        if (c.levelWidth == c.width && c.levelHeight == c.height) {
            EXPECT_EQ(CountDifferentBytes(layer[0].pixels, picture), 0u);
        }
    }
}

// A picture larger than the driver's largest texture has both sides halved
// until it fits; an exact halving is the next mipmap level.
TEST(FixedGlMipmaps, APictureTooLargeIsHalvedUntilItFits) {
    const std::vector<uint8_t> odd = MakeNoisePicture(57, 23);
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (const MipmapLevel& level : BuildMipmapLevels(odd.data(), 3, 57, 23, 16)) {
        sizes.emplace_back(level.width, level.height);
    }
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    EXPECT_EQ(sizes, expected);

    const std::vector<uint8_t> even = MakeNoisePicture(64, 32);
    const std::vector<MipmapLevel> whole = BuildMipmapLevels(even.data(), 3, 64, 32, 4096);
    const std::vector<MipmapLevel> fitted = BuildMipmapLevels(even.data(), 3, 64, 32, 32);
    ASSERT_EQ(fitted.size() + 1, whole.size());
    for (size_t i = 0; i < fitted.size(); ++i) {
        EXPECT_EQ(fitted[i].width, whole[i + 1].width);
        EXPECT_EQ(fitted[i].height, whole[i + 1].height);
        EXPECT_EQ(CountDifferentBytes(fitted[i].pixels, whole[i + 1].pixels), 0u) << i;
    }
}

} // namespace

namespace {

// How far two pictures of the same size lie apart: the mean absolute
// difference per channel (0…255) and the share of pixels whose largest
// channel difference exceeds 48 (0…1), as the browser tests measure.
struct FrameDistance {
    double mean;
    double share;
};

FrameDistance MeasureDistance(const Picture& a, const Picture& b) {
    EXPECT_EQ(a.rgb.size(), b.rgb.size());
    const size_t size = std::min(a.rgb.size(), b.rgb.size());
    double total = 0.0;
    size_t far = 0;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        int largest = 0;
        for (size_t c = i; c < i + 3; ++c) {
            const int difference = std::abs(a.rgb[c] - b.rgb[c]);
            total += difference;
            largest = std::max(largest, difference);
        }
        far += largest > 48 ? 1 : 0;
    }
    return {size > 0 ? total / static_cast<double>(size) : 0.0,
            size > 0 ? static_cast<double>(far) / static_cast<double>(size / 3) : 0.0};
}

// Captures frames at times (seconds) at fps frames a second with one of the
// built capture tools; extra options go first. Returns the folder.
std::string CaptureAt(const std::string& tool, const std::string& extra, const std::string& times,
                      const std::string& tag, int fps = 5) {
    std::string dir = MakeScratchDir(tag);
    std::string command = "SDL_AUDIODRIVER=dummy ";
    command += std::string(TESSALINE_BINARY_DIR) + "/" + tool + extra;
    command += " --quiet --fps " + std::to_string(fps) + " --data " + BuiltShowData() + " --at " +
               times + " --png " + dir;
    CommandResult result = RunCommand(command);
    EXPECT_EQ(result.status, 0) << tool << extra << ": " << result.output;
    return dir;
}

} // namespace

// The file --at names the frame at the time written as text ("10.5").
std::string FrameNameAt(const char* time) {
    char name[32];
    std::snprintf(name, sizeof name, "%.3f.png", std::stod(time));
    return name;
}

// A data folder made with --detail 2 plays at the default height much as
// the default one does: texture filtering shows each finer picture at the
// size the default one shows, the level's finer textures cover their
// surfaces as its own do, and a folder with some pictures finer and others
// not plays too. Limits a little above the differences measured (README.md).
TEST(DetailedData, AtTheDefaultHeightLooksLikeTheDefaultData) {
    SKIP_WITHOUT_SHELL();
    if (BuiltShowData().empty()) {
        GTEST_SKIP() << "no show data in the build yet";
    }
#ifdef TESSALINE_SANITIZED
    GTEST_SKIP() << "compared in the normal build; the sanitizer build reads finer pictures in "
                    "the level's and the image readers' tests";
#endif
    const std::string detailed = MakeScratchDir("detail-data");
    const CommandResult made = RunCommand(
        std::string(TESSALINE_BINARY_DIR) + "/tessaline-data --detail 2 " + detailed, 300);
    ASSERT_EQ(made.status, 0) << made.output;
    struct Tolerance {
        const char* time;
        const char* scene;
        double mean;
        double share;
    };
    const Tolerance tolerances[] = {
        {"5", "titles, the logo", 1.6, 0.003}, {"10.5", "titles, the letters", 0.2, 0.0005},
        {"30", "object scene", 2.3, 0.0002},   {"55", "swirl", 0.8, 0.0003},
        {"85", "flythrough", 2.0, 0.0002},     {"116", "four feedback cubes", 0.5, 0.0002},
    };
    const std::string times = "5,10.5,30,55,85,116";
    auto capture = [&](const std::string& data, const std::string& tag) {
        const std::string dir = MakeScratchDir(tag);
        const CommandResult result =
            RunCommand("SDL_AUDIODRIVER=dummy " + std::string(TESSALINE_BINARY_DIR) +
                       "/tessaline-capture --quiet --fps 5 --data " + data + " --at " + times +
                       " --png " + dir);
        EXPECT_EQ(result.status, 0) << result.output;
        return dir;
    };
    const std::string plain = capture(BuiltShowData(), "detail-480-default");
    const std::string fine = capture(detailed, "detail-480-fine");
    for (const Tolerance& t : tolerances) {
        const std::string name = FrameNameAt(t.time);
        const FrameDistance d =
            MeasureDistance(ReadPng(plain + "/" + name), ReadPng(fine + "/" + name));
        std::printf("%s s (%s): mean %.3f, far %.4f %%\n", t.time, t.scene, d.mean, d.share * 100);
        EXPECT_LE(d.mean, t.mean) << t.time << " s, " << t.scene;
        EXPECT_LE(d.share, t.share) << t.time << " s, " << t.scene;
    }

    // The default folder with only the sky's and the level's pictures finer.
    const std::string mixed = MakeScratchDir("detail-mixed");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(BuiltShowData())) {
        const fs::path target = mixed / fs::relative(entry.path(), BuiltShowData());
        if (entry.is_directory()) {
            fs::create_directories(target);
        } else {
            fs::create_symlink(entry.path(), target);
        }
    }
    for (const char* face : {"ft", "bk", "lf", "rt", "up", "dn"}) {
        const std::string name = std::string("/skybox/space1") + face + ".tga";
        fs::remove(mixed + name);
        fs::create_symlink(detailed + name, mixed + name);
    }
    fs::create_directory_symlink(detailed + "/bsp/qorldm1", mixed + "/bsp/qorldm1");
    const std::string mixedFrames = capture(mixed, "detail-480-mixed");
    for (const char* time : {"55", "85"}) {
        const std::string name = FrameNameAt(time);
        const FrameDistance d =
            MeasureDistance(ReadPng(plain + "/" + name), ReadPng(mixedFrames + "/" + name));
        EXPECT_LE(d.mean, 2.0) << time << " s";
    }
}

#ifdef TESSALINE_GLES_CAPTURE
namespace {

// Frames drawn through the fixedgl layer on OpenGL ES against the native
// OpenGL ones, per scene, within tolerances set a few times above the
// differences measured with Mesa's llvmpipe (README.md); then with one
// effect left out the frame that shows it must fall outside them.
TEST(RealShow, TheGlesCaptureMatchesTheNativeOneAndCatchesALeftOutEffect) {
    if (BuiltShowData().empty()) {
        GTEST_SKIP() << "no show data in the build yet";
    }
    struct Tolerance {
        const char* time; // as --at takes it and the file is named
        const char* scene;
        double mean;
        double share;
    };
    const Tolerance tolerances[] = {
        {"5", "titles, the logo's outline", 0.5, 0.001},
        {"7", "titles", 0.5, 0.001},
        {"30", "object scene", 3.0, 0.001},
        {"55", "swirl", 1.5, 0.001},
        {"85", "flythrough", 1.0, 0.001},
        {"110", "feedback cubes", 0.5, 0.001},
        {"121.4", "feedback cubes", 0.5, 0.001},
        {"124.2", "switch-off", 0.5, 0.001},
    };
    std::string times;
    for (const Tolerance& t : tolerances) {
        if (!times.empty()) {
            times += ',';
        }
        times += t.time;
    }
    const std::string native = CaptureAt("tessaline-capture", "", times, "gles-native");
    const std::string gles = CaptureAt("tessaline-capture-gles", "", times, "gles-layer");
    auto distance = [&native](const std::string& folder, const Tolerance& t) {
        const std::string name = AtFrameName(std::stod(t.time));
        Picture expected = ReadPng(native + "/" + name);
        Picture actual = ReadPng(folder + "/" + name);
        EXPECT_FALSE(expected.rgb.empty()) << name;
        EXPECT_FALSE(actual.rgb.empty()) << folder << "/" << name;
        return MeasureDistance(expected, actual);
    };
    for (const Tolerance& t : tolerances) {
        const FrameDistance d = distance(gles, t);
        EXPECT_LE(d.mean, t.mean) << t.time << " s, " << t.scene;
        EXPECT_LE(d.share, t.share) << t.time << " s, " << t.scene;
    }

    struct Omission {
        const char* what;
        size_t row; // of tolerances: the frame that shows the effect
    };
    const Omission omissions[] = {{"lines", 0}, {"blend", 0},      {"unit1", 4},
                                  {"alpha", 0}, {"sphereflip", 2}, {"texcoordarray", 2}};
    for (const Omission& omission : omissions) {
        const Tolerance& t = tolerances[omission.row];
        const std::string folder =
            CaptureAt("tessaline-capture-gles", std::string(" --omit ") + omission.what, t.time,
                      std::string("gles-omit-") + omission.what);
        const FrameDistance d = distance(folder, t);
        EXPECT_TRUE(d.mean > t.mean || d.share > t.share)
            << "without " << omission.what << " at " << t.time << " s: mean " << d.mean
            << ", share " << d.share;
    }
}

} // namespace
#endif

namespace {

// A picture shrunk to width x height: each new pixel is the mean of the old
// pixels it covers, weighted by the area each covers (a box filter of any
// ratio, so 720 lines come down to 480 as exactly as 960 do).
Picture ShrinkByArea(const Picture& picture, int width, int height) {
    // Per axis, the weights of each old pixel in each new one.
    auto weights = [](int from, int to) {
        std::vector<std::vector<std::pair<int, double>>> table(to);
        const double step = static_cast<double>(from) / to;
        for (int i = 0; i < to; ++i) {
            const double begin = i * step;
            const double end = begin + step;
            for (int k = static_cast<int>(begin); k < from && k < end; ++k) {
                const double cover = std::min(end, k + 1.0) - std::max(begin, double(k));
                if (cover > 0.0) {
                    table[i].push_back({k, cover / step});
                }
            }
        }
        return table;
    };
    const auto across = weights(picture.width, width);
    const auto down = weights(picture.height, height);
    std::vector<double> rows(static_cast<size_t>(width) * picture.height * 3, 0.0);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (const auto& [k, w] : across[x]) {
                for (int c = 0; c < 3; ++c) {
                    rows[(static_cast<size_t>(y) * width + x) * 3 + c] +=
                        w * picture.rgb[(static_cast<size_t>(y) * picture.width + k) * 3 + c];
                }
            }
        }
    }
    Picture small{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                double sum = 0.0;
                for (const auto& [k, w] : down[y]) {
                    sum += w * rows[(static_cast<size_t>(k) * width + x) * 3 + c];
                }
                small.rgb[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
            }
        }
    }
    return small;
}

// Where a comparison looks, in 640 x 480 pixels: the whole frame, or only
// the pixels within band of the rectangle's edges (where an outline lies).
struct Region {
    int x0 = 0;
    int y0 = 0;
    int x1 = 640;
    int y1 = 480;
    int band = 0;
    bool Holds(int x, int y) const {
        const bool inside = x >= x0 - band && x < x1 + band && y >= y0 - band && y < y1 + band;
        const bool deep = x >= x0 + band && x < x1 - band && y >= y0 + band && y < y1 - band;
        return inside && (band == 0 || !deep);
    }
};

// One moment of the show compared between sizes, with the tolerance its
// frames keep when a larger picture is averaged down to 480 lines.
struct SizeTolerance {
    const char* time; // as --at takes it, at SizeFps
    const char* scene;
    Region region;
    double mean;  // mean difference per channel
    double share; // of pixels more than 48 apart in a channel
};

// Four frames a second: the switch-off's first frame then shows the picture
// squeezed to a band (at slower rates it is a line at once).
constexpr int SizeFps = 4;

// Measured (README.md): the titles differ by the veil's mipmap levels and
// the outline by its width, which at 480 lines is rounded to whole pixels;
// the rest by texture filtering and edges drawn finer. The four-cube frame's
// limit lies between the differences measured (3.00 at most) and those with
// the cubes' outlines or read-back corners left unscaled (3.52 and 4.84).
const SizeTolerance SizeTolerances[] = {
    {"5", "titles", {}, 4.0, 0.015},
    {"5", "titles, the logo's outline", {64, 112, 576, 368, 3}, 24.0, 0.40},
    {"30", "object scene", {}, 3.0, 0.005},
    {"55", "swirl", {}, 1.5, 0.001},
    {"85", "flythrough", {}, 2.0, 0.001},
    {"110", "feedback cubes, two", {}, 3.2, 0.009},
    {"116", "feedback cubes, four", {}, 3.25, 0.014},
    {"121.5", "feedback cubes, spinning", {}, 3.2, 0.011},
    {"123.75", "switch-off", {}, 0.5, 0.001},
};

std::string SizeTimes() {
    std::set<std::string> seen;
    std::string times;
    for (const SizeTolerance& t : SizeTolerances) {
        if (seen.insert(t.time).second) {
            if (!times.empty()) {
                times += ',';
            }
            times += t.time;
        }
    }
    return times;
}

FrameDistance SizeDistance(const std::string& small, const std::string& large,
                           const SizeTolerance& t) {
    const std::string name = AtFrameName(std::stod(t.time));
    const Picture expected = ReadPng(small + "/" + name);
    const Picture actual = ReadPng(large + "/" + name);
    EXPECT_EQ(expected.width, 640) << name;
    EXPECT_GT(actual.width, 0) << large << "/" << name;
    if (expected.width != 640 || actual.width == 0) {
        return {};
    }
    // Only the region's pixels count.
    Picture a{0, 0, {}};
    Picture b{0, 0, {}};
    const Picture shrunk = ShrinkByArea(actual, 640, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (t.region.Holds(x, y)) {
                const size_t at = (static_cast<size_t>(y) * 640 + x) * 3;
                a.rgb.insert(a.rgb.end(), expected.rgb.begin() + at, expected.rgb.begin() + at + 3);
                b.rgb.insert(b.rgb.end(), shrunk.rgb.begin() + at, shrunk.rgb.begin() + at + 3);
            }
        }
    }
    return MeasureDistance(a, b);
}

} // namespace

// A larger picture is the same show drawn finer: averaged down to 480 lines,
// each scene's frames stay close to the 480-line ones (README.md gives the
// measured differences). Each pixel-sized number left at its 480-line value
// in a larger picture falls outside those tolerances.
TEST(PictureSizes, LargerPicturesAveragedDownMatchThe480LineFrames) {
    if (BuiltShowData().empty()) {
        GTEST_SKIP() << "no show data in the build yet";
    }
#ifdef TESSALINE_SANITIZED
    GTEST_SKIP() << "compared in the normal build: the pictures are the same in both, and the "
                    "sanitizer build draws larger pictures in the supersampling test and the "
                    "level scene's sizes";
#endif
    const std::string times = SizeTimes();
    const std::string tool = "tessaline-capture";
    const std::string small = CaptureAt(tool, "", times, "size-480", SizeFps);
    for (const char* height : {"960", "720"}) {
        const std::string large = CaptureAt(tool, std::string(" --height ") + height, times,
                                            std::string("size-") + height, SizeFps);
        EXPECT_EQ(ReadPng(large + "/5.000.png").height, std::stoi(height));
        for (const SizeTolerance& t : SizeTolerances) {
            const FrameDistance d = SizeDistance(small, large, t);
            std::printf("%s lines, %s s (%s): mean %.3f, far %.4f %%\n", height, t.time, t.scene,
                        d.mean, d.share * 100.0);
            EXPECT_LE(d.mean, t.mean) << height << " lines, " << t.time << " s, " << t.scene;
            EXPECT_LE(d.share, t.share) << height << " lines, " << t.time << " s, " << t.scene;
        }
    }

    // The logo's outline alone, in the titles' frame; the cubes' views and the
    // switch-off's insets in one run, since neither shows in the other's
    // frame.
    const std::string outline =
        CaptureAt(tool, " --height 960 --unscaled outline", "5", "size-unscaled-outline", SizeFps);
    const std::string views = CaptureAt(tool, " --height 960 --unscaled cubes --unscaled switchoff",
                                        "110,123.75", "size-unscaled-views", SizeFps);
    // The cubes' outlines and the corners their images are read from show
    // most in the still four-cube segment.
    const std::string cubeOutlines = CaptureAt(tool, " --height 960 --unscaled cubeoutlines", "116",
                                               "size-unscaled-cube-outlines", SizeFps);
    const std::string cubeCorners = CaptureAt(tool, " --height 960 --unscaled cubecorners", "116",
                                              "size-unscaled-cube-corners", SizeFps);
    struct Unscaled {
        const char* measure;
        const std::string& folder;
        size_t row; // of SizeTolerances: the comparison that shows it
    };
    for (const Unscaled& u :
         {Unscaled{"outline", outline, 1}, Unscaled{"cubes", views, 5},
          Unscaled{"cubeoutlines", cubeOutlines, 6}, Unscaled{"cubecorners", cubeCorners, 6},
          Unscaled{"switchoff", views, 8}}) {
        const SizeTolerance& t = SizeTolerances[u.row];
        const FrameDistance d = SizeDistance(small, u.folder, t);
        std::printf("%s left unscaled, %s s: mean %.3f, far %.4f %%\n", u.measure, t.time, d.mean,
                    d.share * 100.0);
        EXPECT_TRUE(d.mean > t.mean || d.share > t.share)
            << u.measure << " left unscaled at " << t.time << " s: mean " << d.mean << ", share "
            << d.share;
    }
}

namespace {

// Runs the built capture on the show's data with options; returns its
// status and output.
CommandResult CaptureShow(const std::string& options) {
    return RunCommand("SDL_AUDIODRIVER=dummy " + std::string(TESSALINE_BINARY_DIR) +
                      "/tessaline-capture --quiet --data " + BuiltShowData() + " " + options);
}

} // namespace

// Supersampling draws twice the lines and averages each 2 x 2 block: the
// frames are exactly the 960-line frames averaged down. Deep colour keeps
// channel values that 5-6-5 cannot hold.
TEST(PictureSizes, SupersamplingAveragesTheLargerFramesAndDeepColourHasEightBits) {
    if (BuiltShowData().empty()) {
        GTEST_SKIP() << "no show data in the build yet";
    }
    const std::string tool = "tessaline-capture";
    const std::string large = CaptureAt(tool, " --height 960", "5,30", "ss-960", SizeFps);
    const std::string sampled = CaptureAt(tool, " --supersample 2", "5,30", "ss-2", SizeFps);
    for (const char* name : {"5.000.png", "30.000.png"}) {
        const Picture picture = ReadPng(sampled + "/" + name);
        ASSERT_EQ(picture.width, 640) << name;
        ASSERT_EQ(picture.height, 480) << name;
        EXPECT_TRUE(picture.rgb == ShrinkByArea(ReadPng(large + "/" + name), 640, 480).rgb) << name;
    }

    const std::string deep = CaptureAt(tool, " --colour 32", "30", "deep", SizeFps);
    const Picture picture = ReadPng(deep + "/30.000.png");
    ASSERT_EQ(picture.width, 640);
    // 5-6-5 widens red and blue to (v << 3) | (v >> 2) and green to
    // (v << 2) | (v >> 4): other values come from eight-bit channels only.
    std::set<int> fiveBit;
    for (int v = 0; v < 32; ++v) {
        fiveBit.insert((v << 3) | (v >> 2));
    }
    size_t beyond = 0;
    for (size_t i = 0; i < picture.rgb.size(); i += 3) {
        beyond += fiveBit.count(picture.rgb[i]) == 0 ? 1 : 0;
    }
    EXPECT_GT(beyond, picture.rgb.size() / 3 / 10);
}

// 2,160 lines to lossless video in a 16:9 frame whose sides are black and
// whose middle is the 4:3 picture; one frame of every scene at 4,320 lines.
// Few frames a second: every frame before a span is drawn too.
TEST(PictureSizes, RecordsAt2160And4320Lines) {
    if (BuiltShowData().empty()) {
        GTEST_SKIP() << "no show data in the build yet";
    }
#ifdef TESSALINE_SANITIZED
    GTEST_SKIP() << "recorded in the normal build; supersampling and framing run here";
#endif
    const std::string dir = MakeScratchDir("size-large");
    CommandResult cubes =
        CaptureShow("--fps 1 --from 110 --to 111 --height 2160 --frame 16:9 " +
                    std::string("--png ") + dir + "/cubes --video " + dir + "/cubes.mkv");
    ASSERT_EQ(cubes.status, 0) << cubes.output;
    EXPECT_EQ(ProbeVideoSize(dir + "/cubes.mkv"), "ffv1,3840,2160,1\n");
    const std::string raw = dir + "/cubes.rgb";
    CommandResult decode = RunCommand("ffmpeg -v error -i " + dir + "/cubes.mkv" +
                                      " -f rawvideo -pix_fmt rgb24 " + raw);
    ASSERT_EQ(decode.status, 0) << decode.output;
    const std::vector<uint8_t> decoded = ReadFileBytes(raw);
    const Picture written = ReadPng(dir + "/cubes/" + FrameName(110));
    ASSERT_EQ(written.width, 3840);
    EXPECT_TRUE(decoded == written.rgb);
    // Bars of (3840 - 2880) / 2 = 480 columns; the picture fills the rest.
    size_t barLit = 0;
    size_t pictureLit = 0;
    for (size_t i = 0; i < written.rgb.size(); i += 3) {
        const size_t column = (i / 3) % 3840;
        const bool lit = written.rgb[i] + written.rgb[i + 1] + written.rgb[i + 2] > 0;
        (column < 480 || column >= 3360 ? barLit : pictureLit) += lit ? 1 : 0;
    }
    EXPECT_EQ(barLit, 0u);
    EXPECT_GT(pictureLit, 2880u * 2160u / 2);

    const std::string huge =
        CaptureAt("tessaline-capture", " --height 4320", "5,30,55,85,110,124", "size-4320", 1);
    for (const char* name :
         {"5.000.png", "30.000.png", "55.000.png", "85.000.png", "110.000.png", "124.000.png"}) {
        const Picture picture = ReadPng(huge + "/" + name);
        EXPECT_EQ(picture.width, 5760) << name;
        EXPECT_EQ(picture.height, 4320) << name;
    }
}

// Ordinary mistakes and broken surroundings, for the capture, the bench and
// the player on the show's data: each ends with a message naming what failed
// and status 1, never a hang, a crash or a file reported as written. A size
// the driver refuses is refused before the large read-back buffers exist.
// A missing temporary folder is no failure: no temporary file is made. An
// encoder that takes nothing, or says it wrote a video it did not write,
// fails the capture; so does a full disk, with the system's own words.
TEST(Tools, EveryFailureEndsWithAMessageAndStatusOne) {
    const std::string data = BuiltShowData();
    if (data.empty()) {
        GTEST_SKIP() << "no show data in the build yet";
    }
    const std::string bin = TESSALINE_BINARY_DIR;
    const std::string dir = MakeScratchDir("failures");
    fs::create_directories(dir + "/empty");
    WriteFileBytes(dir + "/file", {1, 2, 3});
    // An encoder that takes a few frames and gives up.
    WriteFileBytes(dir + "/dying/ffmpeg",
                   std::vector<uint8_t>(DyingEncoder, DyingEncoder + sizeof DyingEncoder - 1));
    fs::permissions(dir + "/dying/ffmpeg", fs::perms::owner_all);
    // One that never reads its input, and one that reads it all, writes
    // nothing and reports success.
    auto script = [&](const std::string& folder, const std::string& text) {
        WriteFileBytes(dir + "/" + folder + "/ffmpeg",
                       std::vector<uint8_t>(text.begin(), text.end()));
        fs::permissions(dir + "/" + folder + "/ffmpeg", fs::perms::owner_all);
    };
    script("deaf", "#!/bin/sh\nexec sleep 600\n");
    script("idle", "#!/bin/sh\ncat >/dev/null\nexit 0\n");
    fs::create_directories(dir + "/no-tools");
    // A folder that is gone by the time the program starts in it.
    const std::string gone =
        "mkdir " + dir + "/gone && cd " + dir + "/gone && rmdir " + dir + "/gone && ";
    const std::string env = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ";
    const std::string capture = env + bin + "/tessaline-capture --quiet --fps 5 ";
    const std::string bench = env + bin + "/tessaline-bench --frames 1 --scene 0 ";
    const std::string player = env + bin + "/tessaline";
    // A full disk: files may grow to 512 bytes, and a write past that fails
    // (the signal it would raise is ignored, as a full disk raises none).
    const std::string full = "trap '' XFSZ; ulimit -f 1; ";
    // A really full disk where this process may mount a small one (root,
    // or a user namespace): what is left of the pictures is listed and
    // kept outside it.
    fs::create_directories(dir + "/tiny");
    std::string tiny;
    for (const char* unshare : {"unshare -m", "unshare -rm"}) {
        if (tiny.empty() &&
            RunCommand(std::string(unshare) + " mount -t tmpfs -o size=200k none " + dir + "/tiny")
                    .status == 0) {
            tiny = std::string(unshare) + " sh -c 'mount -t tmpfs -o size=200k none " + dir +
                   "/tiny && ";
        }
    }
    struct Case {
        const char* what;
        std::string command;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"capture, data folder missing",
         capture + "--data " + dir + "/none --png " + dir + "/a --to 1", 1,
         "can't open the data folder " + dir + "/none"},
        {"capture, data folder is a file", capture + "--data " + dir + "/file --to 1", 1,
         "can't open the data folder " + dir + "/file"},
        {"capture, data folder without the show",
         capture + "--data " + dir + "/empty --png " + dir + "/a --to 1", 1,
         "tessaline-capture: Error opening textures/001H.tga\n\ntextures/001H.tga was not found "
         "in " +
             dir + "/empty\n"},
        {"capture, output folder can't be made",
         capture + "--data " + data + " --png /proc/tessaline-frames --to 1", 1,
         "can't write in the folder /proc/tessaline-frames"},
        {"capture, video folder missing",
         capture + "--data " + data + " --video " + dir + "/none/show.mp4 --to 1", 1,
         "can't write the video " + dir + "/none/show.mp4"},
        {"capture, disk full with pictures",
         full + capture + "--data " + data + " --png " + dir + "/full --to 1", 1,
         "can't write " + dir + "/full/000000.png"},
        {"capture, disk full with a video",
         full + capture + "--data " + data + " --video " + dir + "/full.mp4 --to 1", 1,
         "could not write the video: Error writing trailer of " + dir + "/full.mp4."},
        {"capture, no ffmpeg",
         "PATH=" + dir + "/no-tools " + capture + "--data " + data + " --video " + dir +
             "/v.mp4 --to 1",
         1, "--video needs ffmpeg, and there is none on the PATH"},
        {"capture, ffmpeg dies mid-way",
         "PATH=" + dir + "/dying:$PATH " + capture + "--data " + data + " --video " + dir +
             "/v.mp4 --to 2",
         1, "the video encoder (ffmpeg) exited with status 1: the encoder gave up"},
        {"capture, working directory gone",
         gone + capture + "--data " + data + " --png " + dir + "/a --to 1", 1,
         "can't read the working directory"},
        {"capture, a size the driver refuses",
         capture + "--data " + data +
             " --height 4320 --supersample 4 --colour 32"
             " --png " +
             dir + "/huge --to 1",
         1, "tessaline-capture: Mode 23040x17280 32 bits + 24-Zbuffer not found"},
        {"capture, ffmpeg takes no picture",
         "PATH=" + dir + "/deaf:$PATH " + capture + "--data " + data + " --video " + dir +
             "/v.mp4 --write-timeout 2 --to 2",
         1, "the video encoder (ffmpeg) took no picture for 2 s"},
        {"capture, ffmpeg writes nothing and says it did",
         "PATH=" + dir + "/idle:$PATH " + capture + "--data " + data + " --video " + dir +
             "/v.mp4 --to 1",
         1, "the video encoder (ffmpeg) reported success but wrote no video"},
        {"capture, no temporary folder",
         "TMPDIR=" + dir + "/none " + capture + "--data " + data + " --video " + dir +
             "/tmp.mp4 --to 0.5",
         0, ""},
        {"bench, data folder missing", bench + "--data " + dir + "/none", 1,
         "can't open the data folder " + dir + "/none"},
        {"bench, data folder without the show", bench + "--data " + dir + "/empty", 1,
         "tessaline-bench: Error opening textures/001H.tga\n\ntextures/001H.tga was not found in " +
             dir + "/empty\n"},
        {"bench, working directory gone", gone + bench + "--data " + data, 1,
         "can't read the working directory"},
        {"bench, report can't be written", bench + "--data " + data + " >/dev/full", 1,
         "tessaline-bench: can't write the report: No space left on device"},
        {"player, no data", "cd " + dir + "/empty && " + player, 1,
         "tessaline: Error opening textures/001H.tga\n\ntextures/001H.tga was not found in " + dir +
             "/empty\n"},
        {"player, working directory gone", gone + player, 1,
         "tessaline: Error opening textures/001H.tga\n\ntextures/001H.tga was not found\n"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (!tiny.empty()) {
        all.push_back({"capture, full disk with pictures",
                       tiny + capture + "--data " + data + " --png " + dir +
                           "/tiny/frames --to 5; status=$?; ls -a " + dir + "/tiny/frames > " +
                           dir + "/tiny-frames; cp -r " + dir + "/tiny/frames " + dir +
                           "/tiny-copy; exit $status'",
                       1, "No space left on device"});
        all.push_back({"capture, full disk with a video",
                       tiny + capture + "--data " + data + " --video " + dir +
                           "/tiny/v.mp4 --to 5; status=$?; ls -a " + dir + "/tiny > " + dir +
                           "/tiny-video; exit $status'",
                       1, "No space left on device"});
    } else {
        std::fprintf(stderr, "note: no small disk can be mounted here; a file-size limit "
                             "stands for a full disk\n");
    }
    for (const Case& c : all) {
        const CommandResult result = RunCommand(c.command);
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos)
            << c.what << ": " << result.output;
        // The program names itself; the show's "Error" is never doubled.
        EXPECT_EQ(result.output.find("Error: Error"), std::string::npos) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(result.output, "") << c.what;
        }
        // The refused size allocated nothing of its size (23040 x 17280 x 4
        // bytes to read back): the show's own start-up is all there is.
        EXPECT_LT(result.peakMemoryKb, 600 * 1024) << c.what;
    }
    // Nothing half-written stands where a video was asked for.
    EXPECT_FALSE(fs::exists(dir + "/full.mp4"));
    EXPECT_FALSE(fs::exists(dir + "/v.mp4"));
    EXPECT_TRUE(fs::exists(dir + "/tmp.mp4"));
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
    }
    if (!tiny.empty()) {
        // The full disk kept the whole frames it had room for, and nothing
        // else: no cut picture, no part file, no video.
        const std::vector<uint8_t> listing = ReadFileBytes(dir + "/tiny-frames");
        const std::string frames(listing.begin(), listing.end());
        EXPECT_EQ(frames.find(".part"), std::string::npos) << frames;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir + "/tiny-copy")) {
            EXPECT_EQ(ReadPng(entry.path().string()).height, 480) << entry.path();
        }
        const std::vector<uint8_t> video = ReadFileBytes(dir + "/tiny-video");
        EXPECT_EQ(std::string(video.begin(), video.end()), ".\n..\n");
    }
}

namespace {

// How a tool run by InterruptTool ended.
struct InterruptedRun {
    int status = -1;      // exit status; 128 + N when a signal ended it
    double seconds = 0.0; // from the signal to the end
    std::string output;   // standard output and error
};

// Runs program with arguments, sends it signal once ready() holds (asked
// every 50 ms, for a minute at most), and waits for its end. A run that
// outlives the signal by 60 s is killed: the test then fails on its time.
InterruptedRun InterruptTool(const std::string& program, const std::vector<std::string>& arguments,
                             int signal, const std::function<bool()>& ready) {
    InterruptedRun run;
    ChildProcess child;
    std::string error;
    if (!StartChildProcess(&child, program, arguments, &error)) {
        ADD_FAILURE() << "can't start " << program << ": " << error;
        return run;
    }
    const auto started = std::chrono::steady_clock::now();
    while (!ready() && std::chrono::steady_clock::now() - started < std::chrono::minutes(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const pid_t pid = static_cast<pid_t>(child.process);
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, signal);
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
        while (!ended && std::chrono::steady_clock::now() - sent < std::chrono::minutes(1)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended) {
            kill(-pid, SIGKILL);
        }
    });
    const CommandEnd end = WaitForChild(&child, 120);
    ended = true;
    watchdog.join();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    run.status = WIFEXITED(end.status)     ? WEXITSTATUS(end.status)
                 : WIFSIGNALED(end.status) ? 128 + WTERMSIG(end.status)
                                           : -1;
    run.output = child.messageText;
    return run;
}

// Whether a file whose name starts with prefix is in dir.
bool HasFileStartingWith(const std::string& dir, const std::string& prefix) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the process pid still runs (a zombie waiting for its parent's
// reaper has ended).
bool ProcessRuns(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const size_t name = line.rfind(')');
    return name != std::string::npos && line.compare(name + 2, 1, "Z") != 0;
}

} // namespace

// Stand-ins for ffmpeg, in process: every wait for one has a deadline (one
// that takes every picture and never ends is stopped with its group, in
// either step), a signal that comes as the sound is added still ends the
// run with nothing named, and none inherits a file the capture holds open
// (the soundtrack).
TEST_F(Capture, EveryWaitForFfmpegEndsAndItInheritsOnlyItsStreams) {
    CatchInterruptions();
    const std::string pids = dir + "/ffmpeg-pids";
    const std::string fds = dir + "/ffmpeg-fds";
    // The output is the last argument; the sound step names "apad".
    const std::string writeOutput = "for last; do :; done; printf v > \"$last\"";
    struct Case {
        const char* what;
        std::string pictures; // the first step, after it has read every picture
        std::string sound;    // the second
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"never ends after the pictures", "sleep 1000", writeOutput, 1,
         "the video encoder (ffmpeg) wrote nothing for 1 s while finishing the video after its "
         "last picture; it was stopped"},
        {"never ends adding the sound", writeOutput, "sleep 1000", 1,
         "adding the soundtrack (ffmpeg) wrote nothing for 1 s; it was stopped"},
        // Stopped, the capture keeps the signal pending until this step has
        // ended with success; then it goes on (a process of its own session
        // outlives the group).
        {"a signal as the sound step ends", writeOutput,
         writeOutput + "; kill -STOP $PPID; kill -TERM $PPID; setsid sh -c 'sleep 0.3; kill "
                       "-CONT '$PPID </dev/null >/dev/null 2>&1 &",
         128 + SIGTERM, "interrupted by SIGTERM"},
        {"descriptors", "ls -l /proc/$$/fd > " + fds + "; " + writeOutput, writeOutput, 0, ""},
    };
    const std::string path = std::getenv("PATH");
    options.to = 1.0;
    options.writeTimeout = 1;
    for (const Case& c : cases) {
        const std::string script = "#!/bin/sh\necho $$ >> " + pids + "\ncase \"$*\" in\n*apad*) " +
                                   c.sound + ";;\n*) cat >/dev/null; " + c.pictures + ";;\nesac\n";
        WriteFileBytes(dir + "/stand-in/ffmpeg",
                       std::vector<uint8_t>(script.begin(), script.end()));
        fs::permissions(dir + "/stand-in/ffmpeg", fs::perms::owner_all);
        SetTestVariable("PATH", dir + "/stand-in:" + path);
        options.videoPath = dir + "/video.mp4";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunCapture(options), c.status) << c.what;
        const std::string message = ::testing::internal::GetCapturedStderr();
        ClearInterrupt();
        SetTestVariable("PATH", path);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(fs::exists(options.videoPath), c.status == 0) << c.what;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
                << c.what << ": " << entry.path();
        }
        fs::remove(options.videoPath);
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, SIG_DFL);
    }
    // Every stand-in has ended, its sleep with it.
    std::ifstream started(pids);
    int pid = 0;
    while (started >> pid) {
        EXPECT_FALSE(ProcessRuns(pid)) << "ffmpeg " << pid << " still runs";
    }
    // Only the standard streams: the shell's own descriptors (the script it
    // reads, a standard stream it set aside) are numbered from 10.
    const std::vector<uint8_t> listing = ReadFileBytes(fds);
    const std::string text(listing.begin(), listing.end());
    EXPECT_NE(text.find(" 2 -> "), std::string::npos) << text;
    EXPECT_EQ(text.find("velt2002"), std::string::npos) << text;
    for (int fd = 3; fd < 10; ++fd) {
        EXPECT_EQ(text.find(" " + std::to_string(fd) + " -> "), std::string::npos) << text;
    }
}

// SIGTERM, SIGINT and SIGHUP stop a capture at any moment — while it draws
// and ffmpeg encodes, while ffmpeg adds the sound, while an ffmpeg that
// takes nothing holds it up — within seconds: status 128 + N, one line that
// says so, nothing under the video's name, no part file, no ffmpeg left.
// The bench likewise ends without a report.
TEST(Tools, AnInterruptedCaptureEndsAtOnceWithNothingHalfMade) {
    SKIP_WITHOUT_SHELL();
    const std::string data = BuiltShowData();
    if (data.empty()) {
        GTEST_SKIP() << "no show data in the build yet";
    }
    const std::string ffmpeg = FindProgram("ffmpeg");
    ASSERT_FALSE(ffmpeg.empty());
    const std::string dir = MakeScratchDir("interrupted");
    const std::string pids = dir + "/ffmpeg-pids";
    // Stand-ins for ffmpeg that note their process ids: one that runs the
    // real ffmpeg, one that takes a long time to start adding the sound, one
    // that never reads its input.
    auto standIn = [&](const std::string& folder, const std::string& body) {
        const std::string script = "#!/bin/sh\necho $$ >> " + pids + "\n" + body;
        WriteFileBytes(dir + "/" + folder + "/ffmpeg",
                       std::vector<uint8_t>(script.begin(), script.end()));
        fs::permissions(dir + "/" + folder + "/ffmpeg", fs::perms::owner_all);
    };
    standIn("real", "exec '" + ffmpeg + "' \"$@\"\n");
    standIn("slow-sound", "case \"$*\" in *apad*) touch " + dir +
                              "/adding-sound; sleep 600;; esac\nexec '" + ffmpeg + "' \"$@\"\n");
    standIn("deaf", "touch " + dir + "/deaf-started\nexec sleep 600\n");
    const std::string path = std::getenv("PATH");
    SetTestVariable("SDL_VIDEODRIVER", "offscreen");
    SetTestVariable("SDL_AUDIODRIVER", "dummy");

    // Ready once name has been there for a second.
    auto aSecondAfter = [](std::function<bool()> seen) {
        auto since = std::make_shared<std::chrono::steady_clock::time_point>();
        return [seen, since]() {
            if (!seen()) {
                return false;
            }
            if (*since == std::chrono::steady_clock::time_point()) {
                *since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - *since > std::chrono::seconds(1);
        };
    };
    struct Case {
        const char* what;
        const char* encoder;
        std::string output; // a video's name, or a PNG folder
        std::vector<std::string> more;
        int signal;
        std::function<bool()> ready;
    };
    const Case cases[] = {
        {"H.264 while drawing", "real", dir + "/show.mp4", {}, SIGTERM, aSecondAfter([&] {
             return HasFileStartingWith(dir, "show.mp4.");
         })},
        {"archival while drawing", "real", dir + "/show.mkv", {}, SIGINT, aSecondAfter([&] {
             return HasFileStartingWith(dir, "show.mkv.");
         })},
        {"PNG frames while drawing", "real", dir + "/frames", {}, SIGHUP, aSecondAfter([&] {
             return fs::exists(dir + "/frames/000001.png");
         })},
        {"while the sound is added",
         "slow-sound",
         dir + "/sound.mp4",
         {"--to", "0.5"},
         SIGTERM,
         [&] { return fs::exists(dir + "/adding-sound"); }},
        {"while ffmpeg takes nothing", "deaf", dir + "/deaf.mp4", {}, SIGTERM, aSecondAfter([&] {
             return fs::exists(dir + "/deaf-started");
         })},
    };
    for (const Case& c : cases) {
        SetTestVariable("PATH", dir + "/" + c.encoder + ":" + path);
        const bool png = c.output.find(".mp4") == std::string::npos &&
                         c.output.find(".mkv") == std::string::npos;
        std::vector<std::string> arguments = {
            "--data", data, "--quiet", "--fps", "30", png ? "--png" : "--video", c.output};
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        const InterruptedRun run = InterruptTool(
            std::string(TESSALINE_BINARY_DIR) + "/tessaline-capture", arguments, c.signal, c.ready);
        SetTestVariable("PATH", path);
        EXPECT_EQ(run.status, 128 + c.signal) << c.what << ": " << run.output;
        EXPECT_LT(run.seconds, 5.0) << c.what;
        const std::string name = c.signal == SIGTERM  ? "SIGTERM"
                                 : c.signal == SIGINT ? "SIGINT"
                                                      : "SIGHUP";
        EXPECT_NE(run.output.find("tessaline-capture: interrupted by " + name + " at frame "),
                  std::string::npos)
            << c.what << ": " << run.output;
        if (png) {
            // Every frame in the folder is whole, and the line counts them.
            size_t frames = 0;
            for (const fs::directory_entry& entry : fs::directory_iterator(c.output)) {
                EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
                EXPECT_EQ(ReadPng(entry.path().string()).height, 480) << entry.path();
                ++frames;
            }
            EXPECT_NE(run.output.find(": " + std::to_string(frames) + " whole frames written to " +
                                      c.output),
                      std::string::npos)
                << run.output;
        } else {
            EXPECT_NE(run.output.find(": nothing written"), std::string::npos) << run.output;
            EXPECT_FALSE(HasFileStartingWith(dir, fs::path(c.output).filename().string()))
                << c.what;
        }
    }
    // The bench reports nothing of a measurement cut short.
    const InterruptedRun bench =
        InterruptTool(std::string(TESSALINE_BINARY_DIR) + "/tessaline-bench",
                      {"--data", data, "--frames", "100000", "--scene", "1"}, SIGINT,
                      aSecondAfter([] { return true; }));
    EXPECT_EQ(bench.status, 128 + SIGINT) << bench.output;
    EXPECT_LT(bench.seconds, 5.0);
    EXPECT_EQ(bench.output, "tessaline-bench: interrupted by SIGINT: no report\n");

    // Every ffmpeg that was started has ended.
    std::ifstream started(pids);
    int pid = 0;
    int count = 0;
    while (started >> pid) {
        EXPECT_FALSE(ProcessRuns(pid)) << "ffmpeg " << pid << " still runs";
        ++count;
    }
    EXPECT_EQ(count, 5); // twice where the sound is added, never for PNG frames
}

// Any allowed height records: H.264 takes even sides only, so a frame of odd
// height gains one black row at the bottom of the video (the PNG frames keep
// their own size), and a supersampled picture is written at the width the
// same height has without supersampling.
TEST_F(Capture, OddHeightsRecordToH264AndSupersamplingKeepsTheWidth) {
    options.picture.height = 481;
    options.to = 1.0;
    options.videoPath = dir + "/odd.mp4";
    ASSERT_EQ(RunCapture(options), 0);
    EXPECT_EQ(ProbeVideoSize(options.videoPath), "h264,642,482,5\n");

    options.videoPath.clear();
    options.picture.supersample = 3;
    options.pngDir = dir + "/supersampled";
    ASSERT_EQ(RunCapture(options), 0);
    const Picture picture = ReadPng(options.pngDir + "/" + FrameName(1));
    EXPECT_EQ(picture.width, 642);
    EXPECT_EQ(picture.height, 481);
}

// The capture reads 5-6-5 pictures as the driver's own words and widens them
// itself: for every 5-6-5 colour, the widened frame must hold what the
// driver's own 8-bit read of the same picture gives.
TEST(PictureLayout, WideningEvery565ColourMatchesTheDriversOwnRead) {
    OpenTestDisplay();
    ASSERT_EQ(PictureColourBits(), 16);
    constexpr int Side = 256; // 65,536 pixels: one of each colour
    std::vector<uint16_t> words(Side * Side);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<uint16_t>(i);
    }
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DITHER);
    glRasterPos2f(-1.0f, -1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(Side, Side, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, words.data());

    PictureLayout layout;
    layout.pixels = PixelLayout::Rgb565;
    layout.drawnWidth = layout.frameWidth = Side;
    layout.drawnHeight = layout.frameHeight = Side;
    std::vector<uint8_t> drawn(DrawnPictureBytes(layout));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Side, Side, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, drawn.data());
    ASSERT_EQ(std::memcmp(drawn.data(), words.data(), drawn.size()), 0)
        << "the picture does not hold every 5-6-5 colour";
    std::vector<uint8_t> frame(FramePictureBytes(layout));
    FinishPicture(layout, drawn.data(), frame.data());

    const std::vector<uint8_t> driver = ReadPictureRgb(0, 0, Side, Side); // bottom row first
    int wrong = 0;
    for (int y = 0; y < Side && wrong < 5; ++y) {
        for (int x = 0; x < Side; ++x) {
            const uint8_t* ours = &frame[(static_cast<size_t>(Side - 1 - y) * Side + x) * 3];
            const uint8_t* theirs = &driver[(static_cast<size_t>(y) * Side + x) * 3];
            if (std::memcmp(ours, theirs, 3) != 0 && ++wrong <= 5) {
                ADD_FAILURE() << "5-6-5 word " << words[static_cast<size_t>(y) * Side + x]
                              << ": widened to " << int(ours[0]) << "," << int(ours[1]) << ","
                              << int(ours[2]) << ", the driver reads " << int(theirs[0]) << ","
                              << int(theirs[1]) << "," << int(theirs[2]);
            }
        }
    }
}

// A row that draws nothing: its frames repeat the last picture drawn. At the
// show's end they are handed out after the context is gone, so the reader
// must have kept that picture from its pixel buffers.
void DrawNothing(float) {}

TEST_F(Capture, FramesAfterTheLastPictureRepeatItOnceTheContextIsGone) {
    SetSceneTableFiller([] {
        FillTestRows();
        SceneTable[3].frame = DrawNothing;
        SceneTable[3].duration = 1.0f;
    });
    options.from = 71.0;
    options.pngDir = dir + "/frames";
    ASSERT_EQ(RunCapture(options), 0);
    // Row 2 draws until 71.75 s; the frames from 72 s on are row 3's.
    const std::set<std::string> names = FileNames(options.pngDir);
    ASSERT_TRUE(names.count(FrameName(355)) && names.count(FrameName(363))) << names.size();
    for (const std::string& name : names) {
        EXPECT_EQ(CornerColour(options.pngDir + "/" + name), RowColour(2)) << name;
    }
}

namespace {

// A picture for the flash count: a grey background with a rectangle whose
// grey changes with the frame (its whole area, or a checkerboard of 16-pixel
// squares that swap).
struct FlashCase {
    const char* name;
    int32_t width = 640;
    int32_t height = 480;
    FrameRate rate{60, 1};
    int64_t firstFrame = 0; // the show frame of the first picture
    int32_t frames = 120;
    int32_t left = 0; // the rectangle that changes; 0 wide: the whole picture
    int32_t top = 0;
    int32_t rectWidth = 0;
    int32_t rectHeight = 0;
    uint8_t low = 0; // its two greys
    uint8_t high = 255;
    int32_t change = 6; // toggles between them every change frames; 0, -1: see below
    bool checkers = false;
    std::vector<int32_t> seconds = {5, 5}; // the most flashes in each second, from firstSecond
    int64_t firstSecond = 0;
};

// The rectangle's grey at frame in column x: low, then high after change
// frames, and so on; with change 0, a fade from low to high over 30 frames
// and back over 30, again and again; with change -1, high spreading over the
// picture from the left in 30 frames, a tenth of a window's width a frame,
// back to low at once at frame 40, every 60 frames.
uint8_t FlashGrey(const FlashCase& c, int32_t frame, int32_t x) {
    if (c.change == -1) {
        const int32_t phase = frame % 60;
        return phase < 40 && x * 30 < (phase + 1) * c.width ? c.high : c.low;
    }
    if (c.change == 0) {
        const int32_t phase = frame % 60;
        const int32_t up = phase <= 30 ? phase : 60 - phase;
        return static_cast<uint8_t>(c.low + (c.high - c.low) * up / 30);
    }
    return (frame / c.change) % 2 == 0 ? c.low : c.high;
}

} // namespace

// Relative luminance by the sRGB formula: white is 1, each channel weighs as
// the formula says, and the greys the cases below stand on.
TEST(FlashCount, LuminanceFollowsTheSrgbFormula) {
    EXPECT_EQ(ReadRelativeLuminance(0, 0, 0), 0);
    EXPECT_EQ(ReadRelativeLuminance(255, 255, 255), FlashLuminanceScale);
    EXPECT_EQ(ReadRelativeLuminance(255, 0, 0), 2126);
    EXPECT_EQ(ReadRelativeLuminance(0, 255, 0), 7152);
    EXPECT_EQ(ReadRelativeLuminance(0, 0, 255), 722);
    // 10/255 lies on the straight stretch: 10/255/12.92.
    EXPECT_EQ(ReadRelativeLuminance(10, 10, 10), 30);
    EXPECT_NEAR(ReadRelativeLuminance(238, 238, 238), 8550, 5);
    EXPECT_NEAR(ReadRelativeLuminance(230, 230, 230), 7913, 5);
    EXPECT_NEAR(ReadRelativeLuminance(79, 79, 79), 782, 5);
    EXPECT_NEAR(ReadRelativeLuminance(90, 90, 90), 1022, 5);
}

// Pictures made here, each row padded to four bytes as a driver packs them.
// A quarter of the 213 x 160 region at 640 x 480 is 8,520 pixels: 71 x 120
// is that, 70 x 121 (8,470) is not. Toggling every 10 frames at 60 fps
// changes 6 times a second, 3 flashes; every 6 frames 10 times, 5 flashes.
TEST(FlashCount, CountsFlashesOverAQuarterOfTheRegion) {
    const std::vector<FlashCase> cases = {
        {.name = "whole picture, every 10 frames", .change = 10, .seconds = {3, 3}},
        {.name = "whole picture, every 6 frames"},
        {.name = "30 fps, every 3 frames", .rate = {30, 1}, .frames = 60, .change = 3},
        {.name = "from 2.5 s", .firstFrame = 150, .frames = 90, .firstSecond = 2},
        {.name = "odd size", .width = 641, .height = 479},
        {.name = "a quarter of the region",
         .left = 100,
         .top = 100,
         .rectWidth = 71,
         .rectHeight = 120},
        {.name = "just under a quarter",
         .left = 100,
         .top = 100,
         .rectWidth = 70,
         .rectHeight = 121,
         .seconds = {0, 0}},
        {.name = "darker state at 0.79", .low = 230},
        {.name = "darker state at 0.85", .low = 238, .seconds = {0, 0}},
        {.name = "a change of 0.10", .high = 90},
        {.name = "a change of 0.08", .high = 79, .seconds = {0, 0}},
        {.name = "slow fade up and down", .change = 0, .seconds = {1, 1}},
        {.name = "white spreading over half a second, then cut", .change = -1, .seconds = {1, 1}},
        {.name = "checkerboard that inverts", .checkers = true},
    };
    for (const FlashCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t rectWidth = c.rectWidth > 0 ? c.rectWidth : c.width;
        const int32_t rectHeight = c.rectWidth > 0 ? c.rectHeight : c.height;
        const size_t rowBytes = (static_cast<size_t>(c.width) * 3 + 3) / 4 * 4;
        std::vector<uint8_t> rgb(rowBytes * static_cast<size_t>(c.height));
        FlashCount count;
        StartFlashCount(&count, c.width, c.height, c.rate, c.firstFrame);
        for (int32_t frame = 0; frame < c.frames; ++frame) {
            std::fill(rgb.begin(), rgb.end(), uint8_t{0});
            for (int32_t y = c.top; y < c.top + rectHeight; ++y) {
                for (int32_t x = c.left; x < c.left + rectWidth; ++x) {
                    const uint8_t grey = FlashGrey(c, frame, x);
                    const bool swapped = c.checkers && ((x / 16 + y / 16) % 2 == 1);
                    uint8_t* pixel = &rgb[static_cast<size_t>(y) * rowBytes + x * 3];
                    pixel[0] = pixel[1] = pixel[2] =
                        swapped ? static_cast<uint8_t>(c.low + c.high - grey) : grey;
                }
            }
            AddFlashFrame(&count, rgb.data(), rowBytes);
        }
        const std::vector<FlashSecond> seconds = ReadFlashSeconds(count);
        ASSERT_EQ(seconds.size(), c.seconds.size());
        for (size_t i = 0; i < seconds.size(); ++i) {
            EXPECT_EQ(seconds[i].second, c.firstSecond + static_cast<int64_t>(i));
            EXPECT_EQ(seconds[i].flashes, c.seconds[i]) << "second " << seconds[i].second;
        }
    }
}

// The whole show at 60 frames a second through the built tool: every second
// has the flashes measured on llvmpipe (README.md, "General flashes"), one
// in the seconds below and none in the others, and none has more than three.
TEST(RealShow, TheShowsFlashesPerSecondStayAsMeasured) {
    const std::string data = BuiltShowData();
    if (data.empty()) {
        GTEST_SKIP() << "no show data in the build yet";
    }
#ifdef TESSALINE_SANITIZED
    GTEST_SKIP() << "counted in the normal build: the whole show at 60 fps takes the sanitizer "
                    "build too long, and the count's own code runs in FlashCount.*";
#endif
    const std::set<int64_t> oneFlash = {22, 23,  51,  63,  76,  77,  79,  81,
                                        99, 100, 101, 107, 109, 110, 113, 119};
    const CommandResult run =
        RunCommand("SDL_AUDIODRIVER=dummy " + std::string(TESSALINE_BINARY_DIR) +
                       "/tessaline-capture --quiet --flashes --data " + data,
                   480);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    int64_t next = 0;
    while (std::getline(lines, line)) {
        long long second = 0;
        int flashes = 0;
        char rest = 0;
        if (std::sscanf(line.c_str(), "%lld %d%c", &second, &flashes, &rest) != 2) {
            continue;
        }
        EXPECT_EQ(second, next);
        EXPECT_EQ(flashes, oneFlash.count(second) ? 1 : 0) << "second " << second;
        next = second + 1;
    }
    // 125.38 s: the last period starts in second 125.
    EXPECT_EQ(next, 126);
    EXPECT_NE(
        run.output.find("most flashes in one second: 1; seconds with more than three: none\n"),
        std::string::npos)
        << run.output;
}

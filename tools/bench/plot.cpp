// The bench's plot: every scene's frame times over its frames, in order,
// beside the floor's, as a plain SVG picture written whole or not at all.
#include "tools/bench/plot.h"

#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The drawing's size and the plot area inside it, in SVG units.
constexpr double Width = 960.0;
constexpr double Height = 540.0;
constexpr double Left = 70.0;
constexpr double Right = 240.0; // room for the legend
constexpr double Top = 40.0;
constexpr double Bottom = 60.0;

// One colour a scene, told apart also by people who mix red and green.
const char* const SceneColours[] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7", "#e69f00"};

void Append(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Append(std::string* text, const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    *text += line;
}

// A round step (1, 2 or 5 times a power of ten) that cuts range into at
// most about count parts.
double TickStep(double range, int count) {
    const double raw = range / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0}) {
        if (raw <= factor * power) {
            return factor * power;
        }
    }
    return 10.0 * power;
}

// Text safe inside SVG.
std::string Escaped(const std::string& value) {
    std::string text;
    for (char c : value) {
        text += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    }
    return text;
}

// Where frame i of a row lies on the plot's x axis: seconds into the show
// (the row's start, then one step of its clock a frame after the warm-up),
// or the frame's number for the level view, which has no show time.
double FrameX(const SceneCost& scene, size_t i) {
    if (scene.duration <= 0.0f) {
        return static_cast<double>(i);
    }
    return scene.showStart + static_cast<double>(scene.sceneTimeStep) *
                                 static_cast<double>(BenchWarmupFrames + i + 1);
}

// The span of the x axis a row takes: its place in the show (up to where
// the show ended, for a row that ends it early), or its frames.
void RowSpan(const SceneCost& scene, int32_t framesAsked, double* first, double* last) {
    if (scene.duration <= 0.0f) {
        *first = 0.0;
        *last = static_cast<double>(std::max<size_t>(scene.frameMs.size(), 2) - 1);
        return;
    }
    *first = scene.showStart;
    *last = scene.showStart + static_cast<double>(scene.duration);
    if (scene.stats.frames < framesAsked) {
        *last = std::min(*last, FrameX(scene, scene.frameMs.size()));
    }
}

// The value at share (0…1) of the sorted values, nearest rank.
double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::max<size_t>(rank, 1) - 1];
}

} // namespace

std::string FormatBenchPlot(const BenchReport& report) {
    // The time axis: from the first plotted row's start to the last one's
    // end.
    double xLow = 0.0;
    double xHigh = 1.0;
    for (size_t i = 0; i < report.scenes.size(); ++i) {
        double first = 0.0;
        double last = 0.0;
        RowSpan(report.scenes[i], report.frames, &first, &last);
        xLow = i == 0 ? first : std::min(xLow, first);
        xHigh = i == 0 ? last : std::max(xHigh, last);
    }
    if (xHigh <= xLow) {
        xHigh = xLow + 1.0;
    }
    // The height: half as much again as the floors and every row's 95th
    // percentile; the rare slower frames (a busy machine) reach the top edge.
    double maxMs = std::max(report.floor.medianMs, report.pictureFloor.medianMs);
    for (const SceneCost& scene : report.scenes) {
        maxMs = std::max(maxMs, Percentile(scene.frameMs, 0.95));
    }
    maxMs = maxMs > 0.0 ? maxMs * 1.5 : 1.0;
    const double yStep = TickStep(maxMs, 6);
    maxMs = yStep * std::ceil(maxMs / yStep);
    const double plotWidth = Width - Left - Right;
    const double plotHeight = Height - Top - Bottom;
    auto xOf = [&](double x) { return Left + plotWidth * (x - xLow) / (xHigh - xLow); };
    auto yOf = [&](double ms) { return Top + plotHeight * (1.0 - std::min(ms, maxMs) / maxMs); };

    const bool showTime = !report.scenes.empty() && report.scenes[0].duration > 0.0f;

    std::string text;
    Append(&text,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
           "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n",
           Width, Height, Width, Height);
    Append(&text, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", Width, Height);
    Append(&text,
           "<text x=\"%.0f\" y=\"24\" font-size=\"15\">Frame times %s, %d x %d picture, "
           "against the floors</text>\n",
           Left, showTime ? "over the show" : "of the level view", report.pictureWidth,
           report.pictureHeight);
    // Each row's span shaded and named, so that the scenes read apart.
    for (size_t i = 0; i < report.scenes.size(); ++i) {
        const SceneCost& scene = report.scenes[i];
        double first = 0.0;
        double last = 0.0;
        RowSpan(scene, report.frames, &first, &last);
        const char* colour = SceneColours[i % std::size(SceneColours)];
        Append(&text,
               "<rect x=\"%.1f\" y=\"%.0f\" width=\"%.1f\" height=\"%.0f\" fill=\"%s\" "
               "fill-opacity=\"0.07\"/>\n<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\" "
               "fill=\"%s\" font-weight=\"bold\">%s</text>\n",
               xOf(first), Top, xOf(last) - xOf(first), plotHeight, colour,
               (xOf(first) + xOf(last)) / 2.0, Top + 16.0, colour, Escaped(scene.name).c_str());
    }
    // The axes, their ticks and labels.
    Append(&text, "<g stroke=\"#444\" fill=\"none\"><path d=\"M%.0f %.0f V%.0f H%.0f\"/></g>\n",
           Left, Top, Top + plotHeight, Left + plotWidth);
    for (double ms = 0.0; ms <= maxMs + yStep / 2.0; ms += yStep) {
        const double y = yOf(ms);
        Append(&text,
               "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#ddd\"/>"
               "<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n",
               Left, y, Left + plotWidth, y, Left - 6.0, y + 4.0, ms);
    }
    const double xStep = TickStep(xHigh - xLow, 10);
    for (double x = std::ceil(xLow / xStep) * xStep; x <= xHigh + xStep / 1000.0; x += xStep) {
        Append(&text,
               "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#444\"/>"
               "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%g</text>\n",
               xOf(x), Top + plotHeight, xOf(x), Top + plotHeight + 5.0, xOf(x),
               Top + plotHeight + 20.0, x);
    }
    Append(&text, "<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n",
           Left + plotWidth / 2.0, Height - 15.0,
           showTime ? "time in the show, s (each scene's frames spread over its span)"
                    : "measured frame, in order");
    Append(&text,
           "<text transform=\"translate(20 %.0f) rotate(-90)\" text-anchor=\"middle\">frame time, "
           "ms (wall clock, to glFinish)</text>\n",
           Top + plotHeight / 2.0);
    // The floors across the whole plot, then each row's frames.
    const char* const floorColour = "#555";
    const char* const windowDash = " stroke-dasharray=\"8 4\"";
    const char* const pictureDash = " stroke-dasharray=\"2 3\"";
    Append(&text,
           "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"%s\" "
           "stroke-width=\"2\"%s/>\n",
           Left, yOf(report.floor.medianMs), Left + plotWidth, yOf(report.floor.medianMs),
           floorColour, windowDash);
    Append(&text,
           "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"%s\" "
           "stroke-width=\"2\"%s/>\n",
           Left, yOf(report.pictureFloor.medianMs), Left + plotWidth,
           yOf(report.pictureFloor.medianMs), floorColour, pictureDash);
    for (size_t i = 0; i < report.scenes.size(); ++i) {
        const SceneCost& scene = report.scenes[i];
        Append(&text,
               "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" "
               "stroke-linejoin=\"round\" points=\"",
               SceneColours[i % std::size(SceneColours)]);
        for (size_t f = 0; f < scene.frameMs.size(); ++f) {
            Append(&text, "%s%.1f,%.1f", f > 0 ? " " : "", xOf(FrameX(scene, f)),
                   yOf(scene.frameMs[f]));
        }
        text += "\"/>\n";
    }
    // The legend: the rows, then the two floors.
    const double legendX = Left + plotWidth + 20.0;
    auto legendRow = [&](size_t row, const char* colour, const char* dash,
                         const std::string& name) {
        const double y = Top + 10.0 + 22.0 * static_cast<double>(row);
        Append(&text,
               "<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"%s\" "
               "stroke-width=\"3\"%s/><text x=\"%.0f\" y=\"%.0f\">%s</text>\n",
               legendX, y, legendX + 24.0, y, colour, dash, legendX + 30.0, y + 4.0,
               Escaped(name).c_str());
    };
    for (size_t i = 0; i < report.scenes.size(); ++i) {
        legendRow(i, SceneColours[i % std::size(SceneColours)], "", report.scenes[i].name);
    }
    const size_t floorRow = report.scenes.size();
    legendRow(floorRow, floorColour, windowDash, "floor: clear, present");
    legendRow(floorRow + 1, "none", "",
              "  into the " + std::to_string(report.windowWidth) + " x " +
                  std::to_string(report.windowHeight) + " window");
    legendRow(floorRow + 2, floorColour, pictureDash, "floor: clear, present");
    legendRow(floorRow + 3, "none", "",
              "  one to one, " + std::to_string(report.pictureWidth) + " x " +
                  std::to_string(report.pictureHeight));
    text += "</svg>\n";
    return text;
}

namespace {

// A new file at path, whole or not at all; false (errno may say why) when it
// cannot be made or written.
bool WriteNewFile(const fs::path& path, const std::string& text) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

std::string Reason() {
    return errno != 0 ? std::strerror(errno) : "the system refused it";
}

} // namespace

std::string CheckPlotPath(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(PathFromText(path), error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return "can't write the plot " + path + ": " +
               (fs::is_symlink(status)     ? "it is a symbolic link, which is not followed"
                : fs::is_directory(status) ? "it is a folder"
                                           : "it is not an ordinary file");
    }
    // A part file made and removed at once: the folder takes new files.
    const fs::path part = PathFromText(path + ".probe.part");
    if (fs::exists(fs::symlink_status(part, error))) {
        return std::string();
    }
    if (!WriteNewFile(part, std::string())) {
        std::string reason = Reason();
        fs::remove(part, error);
        return "can't write the plot " + path + ": " + reason;
    }
    fs::remove(part, error);
    return std::string();
}

std::string WritePlot(const std::string& path, const std::string& svg) {
    std::string problem = CheckPlotPath(path);
    if (!problem.empty()) {
        return problem;
    }
    // A part name nothing holds yet, so that no file of anyone else's is
    // written over.
    std::error_code error;
    fs::path part;
    for (int attempt = 0; attempt < 100 && part.empty(); ++attempt) {
        // Built by appends: GCC's -O3 warns falsely on a literal + string.
        std::string text = path;
        if (attempt > 0) {
            text += '.';
            text += std::to_string(attempt);
        }
        text += ".part";
        fs::path name = PathFromText(text);
        if (!fs::exists(fs::symlink_status(name, error))) {
            part = name;
        }
    }
    if (part.empty()) {
        return "can't write the plot " + path + ": no free name for its part file";
    }
    if (!WriteNewFile(part, svg)) {
        problem = "can't write the plot " + path + ": " + Reason();
    } else {
        fs::rename(part, PathFromText(path), error);
        if (error) {
            problem = "can't write the plot " + path + ": " + error.message();
        }
    }
    if (!problem.empty()) {
        fs::remove(part, error);
    }
    return problem;
}

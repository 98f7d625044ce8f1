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
constexpr double Right = 200.0; // room for the legend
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

// A line through the frame times, frame i at x = i.
void AppendLine(std::string* text, const std::vector<double>& times, double maxFrame, double maxMs,
                const char* colour, const char* dash) {
    const double plotWidth = Width - Left - Right;
    const double plotHeight = Height - Top - Bottom;
    Append(text, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\"%s points=\"", colour,
           dash);
    for (size_t i = 0; i < times.size(); ++i) {
        const double x = Left + plotWidth * static_cast<double>(i) / std::max(maxFrame, 1.0);
        const double y = Top + plotHeight * (1.0 - std::min(times[i], maxMs) / maxMs);
        Append(text, "%s%.1f,%.1f", i > 0 ? " " : "", x, y);
    }
    *text += "\"/>\n";
}

// Text safe inside SVG.
std::string Escaped(const std::string& value) {
    std::string text;
    for (char c : value) {
        text += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    }
    return text;
}

} // namespace

std::string FormatBenchPlot(const BenchReport& report) {
    double maxMs = 0.0;
    size_t maxFrames = report.floorFrameMs.size();
    for (double ms : report.floorFrameMs) {
        maxMs = std::max(maxMs, ms);
    }
    for (const SceneCost& scene : report.scenes) {
        maxFrames = std::max(maxFrames, scene.frameMs.size());
        for (double ms : scene.frameMs) {
            maxMs = std::max(maxMs, ms);
        }
    }
    const double yStep = TickStep(maxMs > 0.0 ? maxMs : 1.0, 6);
    maxMs = yStep * std::ceil((maxMs > 0.0 ? maxMs : 1.0) / yStep);
    const double maxFrame = static_cast<double>(maxFrames > 1 ? maxFrames - 1 : 1);
    const double plotWidth = Width - Left - Right;
    const double plotHeight = Height - Top - Bottom;

    std::string text;
    Append(&text,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
           "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n",
           Width, Height, Width, Height);
    Append(&text, "<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", Width, Height);
    Append(&text,
           "<text x=\"%.0f\" y=\"24\" font-size=\"15\">Frame times of each scene, %d x %d "
           "picture</text>\n",
           Left, report.pictureWidth, report.pictureHeight);
    // The axes, their ticks and labels.
    Append(&text, "<g stroke=\"#444\" fill=\"none\"><path d=\"M%.0f %.0f V%.0f H%.0f\"/></g>\n",
           Left, Top, Top + plotHeight, Left + plotWidth);
    for (double ms = 0.0; ms <= maxMs + yStep / 2.0; ms += yStep) {
        const double y = Top + plotHeight * (1.0 - ms / maxMs);
        Append(&text,
               "<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#ddd\"/>"
               "<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n",
               Left, y, Left + plotWidth, y, Left - 6.0, y + 4.0, ms);
    }
    const double xStep = TickStep(maxFrame, 8);
    for (double frame = 0.0; frame <= maxFrame + 0.5; frame += xStep) {
        const double x = Left + plotWidth * frame / maxFrame;
        Append(&text,
               "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#444\"/>"
               "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%g</text>\n",
               x, Top + plotHeight, x, Top + plotHeight + 5.0, x, Top + plotHeight + 20.0, frame);
    }
    Append(&text,
           "<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">measured frame, in order over the "
           "scene (from its start to its end)</text>\n",
           Left + plotWidth / 2.0, Height - 15.0);
    Append(&text,
           "<text transform=\"translate(20 %.0f) rotate(-90)\" text-anchor=\"middle\">frame time, "
           "ms (wall clock, to glFinish)</text>\n",
           Top + plotHeight / 2.0);
    // The lines, then the legend naming each.
    AppendLine(&text, report.floorFrameMs, maxFrame, maxMs, "#777", " stroke-dasharray=\"6 4\"");
    for (size_t i = 0; i < report.scenes.size(); ++i) {
        AppendLine(&text, report.scenes[i].frameMs, maxFrame, maxMs,
                   SceneColours[i % std::size(SceneColours)], "");
    }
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
    legendRow(0, "#777", " stroke-dasharray=\"6 4\"", "floor (clear, present)");
    for (size_t i = 0; i < report.scenes.size(); ++i) {
        legendRow(i + 1, SceneColours[i % std::size(SceneColours)], "", report.scenes[i].name);
    }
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

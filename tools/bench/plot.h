// The bench's --plot: each scene's frame times over the show, each frame at
// its moment of the show within the scene's shaded, named span, with the two
// floors (into the window, and at the picture's own size) as lines across,
// drawn as a plain SVG picture (axes with labels, one colour a scene, a
// legend), written through a part file renamed over the name when whole.
#pragma once

#include "tools/bench/bench.h"

#include <string>

// The SVG text of the report's frame times: the two floors' medians as
// dashed lines, then one polyline a scene, in the report's order.
std::string FormatBenchPlot(const BenchReport& report);

// Why a plot cannot be written at path ("can't write the plot PATH: it is a
// folder"), or empty when it can: path holds nothing or an ordinary file,
// and its folder takes a new file.
std::string CheckPlotPath(const std::string& path);

// Writes svg to path through a new part file beside it, renamed over path
// when whole; empty, or why it failed (the part file removed).
std::string WritePlot(const std::string& path, const std::string& svg);

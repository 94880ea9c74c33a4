// The SVG is built in a string with snprintf and written through an output unit, so that a
// plot appears whole or not at all, like every other output file. Its size is bounded by
// the canvas, not the data: the variance plot keeps per pixel column and colour only the
// smallest and largest locus percent (a vertical stroke), and of the window curve only
// the first, smallest, largest and last point of each column; the validation plot counts
// animals per 4-pixel cell. A chip of any density gives a file of a few tens of KB.
#include "outputs/svg_plots.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

#include "compute/trait_fit.h"
#include "core/io_error.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// One unit number serves all plots, because write_plot closes each file before the next is opened.
constexpr int kPlotUnit = 58;
constexpr const char* kPlotDirectory = "plots";
constexpr const char* kFont = "DejaVu Sans,Verdana,Arial,sans-serif";
constexpr const char* kInk = "#222222";
constexpr const char* kGrey = "#666666";
constexpr const char* kGrid = "#e4e4e4";
constexpr const char* kPointColour[2] = {"#1f4e8c", "#7fa7d9"};  // alternate chromosomes
constexpr const char* kCurveColour = "#c8102e";
constexpr int kTopWindows = 5;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Appends printf-style text to out. The attribute lets the compiler check the arguments against
// the format. Most pieces fit the stack buffer; a longer one is formatted a second time into a
// string of the exact size, since vsnprintf returns the full length even when it had to cut the
// text.
[[gnu::format(printf, 2, 3)]] void appendf(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // A negative result is a formatting error; nothing is appended then.
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof buffer) {
    out.append(buffer, static_cast<std::size_t>(n));
    return;
  }
  // One more byte than the text, for the terminating null that vsnprintf writes; only the n
  // characters are appended below.
  std::string long_text(static_cast<std::size_t>(n) + 1, '\0');
  // The first vsnprintf used up the argument list, so it has to be started again before the second
  // pass.
  va_start(args, format);
  std::vsnprintf(long_text.data(), long_text.size(), format, args);
  va_end(args);
  out.append(long_text.data(), static_cast<std::size_t>(n));
}

// Text from the map file goes into the SVG: markup characters escaped, and control
// bytes and bytes outside ASCII replaced, so that the file stays well-formed UTF-8 XML.
std::string xml_text(std::string_view text, std::size_t max_length = 24) {
  std::string out;
  // The limit counts input bytes, not escaped output, so an entity such as &amp; is never cut in
  // half. A cut text gets three dots on top of the limit. A character of several UTF-8 bytes
  // becomes one question mark per byte.
  for (std::size_t i = 0; i < text.size() && i < max_length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
    }
  }
  if (text.size() > max_length) out += "...";
  return out;
}

// 1234567 as "1,234,567".
std::string grouped(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: in 1234567 before
    // index 1 (six left) and index 4 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

// A round step (1, 2 or 5 times a power of ten) giving about `target` intervals.
double nice_step(double range, int target) {
  // Written as a negation so that NaN is caught along with zero and negative ranges. Callers add
  // the step in loops, which need it positive and finite to end.
  if (!(range > 0.0) || !std::isfinite(range)) return 1.0;
  const double raw = range / target;
  // Splits the raw step into a power of ten and a factor from 1 up to 10, then rounds the factor
  // up. Range 23 with target 5 gives 4.6, so the step is 5; range 0.37 gives 0.074 = 7.4 x 0.01,
  // so the step is 10 x 0.01 = 0.1. Rounding up means about target intervals or fewer.
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / magnitude;
  return (f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0) * magnitude;
}

// Decimals needed to tell ticks apart: step 0.05 has a logarithm of -1.3, floored to -2, so two
// decimals; step 20 would give -1 and is held at 0. The 1e-9 keeps a step such as 0.001 from
// dropping to the next lower power when its logarithm comes out a hair too small.
int step_decimals(double step) { return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))); }

std::string tick_label(double value, double step) {
  std::string out;
  // Ticks are reached by repeated addition, so the one at zero may be a tiny leftover instead.
  if (std::fabs(value) < step * 1e-6) value = 0.0;  // no "-0.00"
  appendf(out, "%.*f", step_decimals(step), value);
  return out;
}

// Three significant digits, for percents in labels.
std::string short_number(double value) {
  std::string out;
  appendf(out, "%.3g", value);
  return out;
}

// Starts the document with its title and a white background. The title goes in unescaped, so it
// must hold no markup characters, and the caller has to append the closing svg tag itself.
void open_svg(std::string& svg, int width, int height, const std::string& title) {
  appendf(svg, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  appendf(svg,
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
          "font-family=\"%s\" font-size=\"12\" fill=\"%s\">\n",
          width, height, width, height, kFont, kInk);
  appendf(svg, "<title>%s</title>\n", title.c_str());
  appendf(svg, "<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", width, height);
}

// Writes content as it stands: text from the map must go through xml_text first. The extra
// argument is raw attribute text and must begin with a blank, because it follows the anchor's
// closing quote directly. The y coordinate is the text's baseline.
void text(std::string& svg, double x, double y, const char* anchor, const std::string& content,
          const char* extra = "") {
  appendf(svg, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\"%s>%s</text>\n", x, y, anchor, extra, content.c_str());
}

// A label turned to read upwards, centred on (x, y).
void vertical_text(std::string& svg, double x, double y, const std::string& content, const char* colour) {
  appendf(svg, "<text transform=\"translate(%.1f %.1f) rotate(-90)\" text-anchor=\"middle\" fill=\"%s\">%s</text>\n",
          x, y, colour, content.c_str());
}

// ---------------------------------------------------------------- variance along the genome

constexpr int kVarWidth = 1000, kVarHeight = 560;
// Edges of the plot area in pixels. SVG's y grows downwards, so kTop is the smaller number. The
// area is 840 pixels wide, which makes 840 columns, and 300 high.
constexpr double kLeft = 80, kRight = 920, kTop = 84, kBottom = 384;
constexpr int kColumns = static_cast<int>(kRight - kLeft);
constexpr int kLocusCell = 2;  // pixels per side of the cell a locus dot stands for

// Where each locus goes on the x axis. With a map, chromosomes follow each other in
// locus order, each as wide as its base-pair span (or, when the map gives no positions,
// its number of loci), with a small gap between them.
struct LocusAxis {
  std::vector<double> x;                // per locus, in pixels
  std::vector<std::int32_t> segment;    // per locus, its chromosome run (0 without a map)
  // Stays empty without a map, which is how variance_plot_svg tells the two layouts apart.
  std::vector<std::int64_t> starts;     // first locus of each chromosome run
  bool by_position = false;             // the map gave base-pair positions
};

LocusAxis make_axis(std::int64_t n, std::span<const MapLocus> map) {
  LocusAxis axis;
  axis.x.resize(static_cast<std::size_t>(n));
  axis.segment.assign(static_cast<std::size_t>(n), 0);
  if (map.empty()) {
    // Each locus sits in the middle of an equal slot: with 4 loci the first is at 80 + 0.125 x 840
    // = 185.
    for (std::int64_t i = 0; i < n; ++i)
      axis.x[static_cast<std::size_t>(i)] = kLeft + (static_cast<double>(i) + 0.5) / static_cast<double>(n) * kColumns;
    return axis;
  }
  axis.starts = chromosome_starts(map);
  const std::size_t runs = axis.starts.size();
  std::vector<std::int64_t> low(runs, std::numeric_limits<std::int64_t>::max()), high(runs, 0);
  double total_span = 0.0;
  // First pass: the position range of each run and the sum of the ranges, which the second pass
  // needs before it can share out the width.
  for (std::size_t k = 0; k < runs; ++k) {
    const std::int64_t end = k + 1 < runs ? axis.starts[k + 1] : n;
    for (std::int64_t i = axis.starts[k]; i < end; ++i) {
      low[k] = std::min(low[k], map[static_cast<std::size_t>(i)].position);
      high[k] = std::max(high[k], map[static_cast<std::size_t>(i)].position);
      axis.segment[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(k);
    }
    total_span += static_cast<double>(high[k] - low[k]);
  }
  // When no run has any extent, for example because all positions are 0, the widths come from
  // locus counts instead, which also avoids dividing by a zero total.
  axis.by_position = total_span > 0.0;
  // Six pixels up to 28 runs; beyond that the gap shrinks so that the gaps together stay under a
  // fifth of the 840 pixels.
  const double gap = std::min(6.0, 0.2 * kColumns / static_cast<double>(runs));
  const double room = kColumns - gap * static_cast<double>(runs - 1);
  double start = kLeft;
  for (std::size_t k = 0; k < runs; ++k) {
    const std::int64_t end = k + 1 < runs ? axis.starts[k + 1] : n;
    const double count = static_cast<double>(end - axis.starts[k]);
    const double span = static_cast<double>(high[k] - low[k]);
    // The widths add up to room in both modes, so the last run ends at kRight. Two runs leave 834
    // pixels; spans of 300 and 100 then get 625.5 and 208.5.
    const double width = axis.by_position ? room * span / total_span : room * count / static_cast<double>(n);
    for (std::int64_t i = axis.starts[k]; i < end; ++i) {
      // A run whose loci all share one position has span 0; the fixed 0.5 avoids dividing zero by
      // zero, and its width is 0 as well. By count, loci are centred in equal slots as in the
      // layout without a map.
      const double where = axis.by_position
                               ? (span > 0.0 ? static_cast<double>(map[static_cast<std::size_t>(i)].position - low[k]) / span
                                             : 0.5)
                               : (static_cast<double>(i - axis.starts[k]) + 0.5) / count;
      axis.x[static_cast<std::size_t>(i)] = start + where * width;
    }
    start += width + gap;
  }
  return axis;
}

// The clamp matters at the right edge: x = 920 would give column 840, one past the last.
int column_of(double x) { return std::clamp(static_cast<int>(x - kLeft), 0, kColumns - 1); }

// The greatest windows that share no locus, largest first.
std::vector<std::int64_t> top_windows(const VarianceWindows& windows, std::int64_t trait) {
  std::vector<std::int64_t> chosen;
  const std::int64_t n = windows.percent.rows();
  // Greedy choice: each pass takes the largest window that overlaps none chosen so far. The list
  // is shorter than kTopWindows when no such window is left.
  for (int k = 0; k < kTopWindows; ++k) {
    std::int64_t best = -1;
    for (std::int64_t w = 0; w < n; ++w) {
      const double value = windows.percent.at(w, trait);
      // Leaves out zero, negative and non-finite windows, so a trait without variance gets an
      // empty list.
      if (!(value > 0.0) || !std::isfinite(value)) continue;
      // On a tie the earlier window stays. This cheap test also spares most windows the overlap
      // check below.
      if (best >= 0 && value <= windows.percent.at(best, trait)) continue;
      const std::int64_t last = windows.last[static_cast<std::size_t>(w)];
      bool overlaps = false;
      // Both ends are inclusive, so two windows overlap when each starts no later than the other
      // ends: loci 3 to 7 and 7 to 11 share locus 7.
      for (std::int64_t c : chosen) overlaps |= w <= windows.last[static_cast<std::size_t>(c)] && c <= last;
      if (!overlaps) best = w;
    }
    if (best < 0) break;
    chosen.push_back(best);
  }
  return chosen;
}

// Per pixel column the window curve's first, smallest, largest and last point in window
// order: drawn in that order, the curve keeps every peak and trough.
struct CurveColumn {
  bool used = false;
  std::int64_t first = 0, low = 0, high = 0, last = 0;  // window numbers
};

}  // namespace

// Builds the whole plot of one trait in memory. Later elements paint over earlier ones, so the
// order is grid, locus dots, window curve, then the numbered markers. The trait is 0-based here
// and 1-based in the labels.
std::string variance_plot_svg(const LocusVariance& loci, const VarianceWindows& windows,
                              std::span<const MapLocus> map, std::int64_t trait) {
  const std::int64_t n = loci.percent.rows();
  const std::int64_t n_windows = windows.percent.rows();
  // There must be as many windows as loci, because window w starts at locus w: the window number
  // is used below as an index into the axis positions and the map.
  if (trait < 0 || trait >= loci.percent.cols() || windows.percent.cols() != loci.percent.cols() || n_windows != n ||
      (!map.empty() && static_cast<std::int64_t>(map.size()) != n))
    throw std::invalid_argument("variance_plot_svg: loci, windows, map and trait do not match");
  const LocusAxis axis = make_axis(n, map);
  const bool with_map = !axis.starts.empty();
  const double* percent = loci.percent.column(trait);
  const double* window_percent = windows.percent.column(trait);

  double locus_max = 0.0, window_max = 0.0;
  for (std::int64_t i = 0; i < n; ++i) {
    // NaN and infinity are kept out of the maxima, which set the scales for everything drawn.
    if (std::isfinite(percent[i])) locus_max = std::max(locus_max, percent[i]);
    if (std::isfinite(window_percent[i])) window_max = std::max(window_max, window_percent[i]);
  }
  const double locus_step = nice_step(locus_max > 0.0 ? locus_max : 1.0, 5);
  // The axis ends on a whole step: a maximum of 3.7 has step 1 and top 4. The 1e-9 stops a maximum
  // already on a step from gaining an extra one through rounding. At least one step is kept, so
  // the division in locus_y is never by zero.
  const double locus_top = std::max(1.0, std::ceil(locus_max / locus_step - 1e-9)) * locus_step;
  const double window_step = nice_step(window_max > 0.0 ? window_max : 1.0, 5);
  const double window_top = std::max(1.0, std::ceil(window_max / window_step - 1e-9)) * window_step;
  const double plot_height = kBottom - kTop;
  // Zero lies on the bottom edge, y = 384, and the top of the scale at y = 84. The two scales are
  // independent, so equal heights on the left and right axes mean different percents.
  auto locus_y = [&](double v) { return kBottom - v / locus_top * plot_height; };
  auto window_y = [&](double v) { return kBottom - v / window_top * plot_height; };

  std::string svg;
  svg.reserve(64 * 1024);
  const std::string trait_name = "Trait " + std::to_string(trait + 1);
  open_svg(svg, kVarWidth, kVarHeight, trait_name + ": percent of the variance per SNP locus and per window");
  text(svg, kLeft, 26, "start", trait_name + ": where the variance lies along the genome",
       " font-size=\"17\" font-weight=\"bold\"");
  appendf(svg, "<circle cx=\"%.1f\" cy=\"44\" r=\"3.5\" fill=\"%s\"/>\n", kLeft + 4, kPointColour[0]);
  text(svg, kLeft + 14, 48, "start",
       "Each locus: the variance of its contribution to the breeding value, SD\u00b2 \u00d7 effect\u00b2, as % of the "
       "trait's sum over all " + grouped(n) + " loci (left axis)");
  appendf(svg, "<line x1=\"%.1f\" y1=\"62\" x2=\"%.1f\" y2=\"62\" stroke=\"%s\" stroke-width=\"2\"/>\n", kLeft,
          kLeft + 9, kCurveColour);
  text(svg, kLeft + 14, 66, "start",
       "Window of " + grouped(windows.width) + " adjacent loci" + (windows.by_chromosome ? " (within a chromosome)" : "") +
           ": the same summed (right axis). Covariance between loci is ignored.");

  // Grid, frame and the two value axes.
  for (double v = 0.0; v <= locus_top * (1 + 1e-9); v += locus_step) {
    const double y = locus_y(v);
    appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", kLeft, y, kRight, y, kGrid);
    text(svg, kLeft - 6, y + 4, "end", tick_label(v, locus_step), " fill=\"#1f4e8c\"");
  }
  // The small allowance on the bound keeps the topmost tick when repeated addition overshoots a
  // little. Only short marks are drawn here: the grid lines belong to the left axis, which has its
  // own step.
  for (double v = 0.0; v <= window_top * (1 + 1e-9); v += window_step) {
    const double y = window_y(v);
    appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", kRight, y, kRight + 4, y,
            kCurveColour);
    // The temporary string lives until the end of the full statement, so the pointer stays valid
    // throughout the call.
    text(svg, kRight + 7, y + 4, "start", tick_label(v, window_step), (" fill=\"" + std::string(kCurveColour) + "\"").c_str());
  }
  appendf(svg, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"%s\"/>\n", kLeft, kTop,
          kRight - kLeft, plot_height, kGrey);
  vertical_text(svg, 26, (kTop + kBottom) / 2, "Locus: % of the trait's variance", kPointColour[0]);
  vertical_text(svg, kVarWidth - 18, (kTop + kBottom) / 2, "Window: % of the trait's variance", kCurveColour);

  // The x axis: chromosomes or locus numbers.
  if (with_map) {
    // Right edge of the last label drawn; minus infinity always leaves room for the first.
    double last_right = -kInf;
    for (std::size_t k = 0; k < axis.starts.size(); ++k) {
      const std::int64_t end = k + 1 < axis.starts.size() ? axis.starts[k + 1] : n;
      const double centre = (axis.x[static_cast<std::size_t>(axis.starts[k])] + axis.x[static_cast<std::size_t>(end - 1)]) / 2;
      const std::string label = xml_text(map[static_cast<std::size_t>(axis.starts[k])].chromosome, 8);
      // Half the label's estimated width, at 7 pixels a character: "12" gives 8, so it takes up 16
      // pixels around its centre.
      const double half = 3.5 * static_cast<double>(label.size()) + 1;
      if (centre - half < last_right + 4) continue;  // no room: its neighbours are labelled
      last_right = centre + half;
      // The parity of k is that of the loci's segment, so a label's colour follows its dots even
      // after skipped labels.
      text(svg, centre, kBottom + 16, "middle", label, k % 2 ? " fill=\"#4a77b0\"" : " fill=\"#1f4e8c\"");
    }
    text(svg, (kLeft + kRight) / 2, kBottom + 36, "middle",
         axis.by_position ? "Chromosome (loci placed by base-pair position, as in the map file)"
                          : "Chromosome (loci in map order; the map gives no base-pair positions)");
  } else if (n > 0) {
    // At least one whole locus per tick: 3 loci would otherwise give a step of 0.5.
    const double step = std::max(1.0, nice_step(static_cast<double>(n), 8));
    for (double v = step; v <= static_cast<double>(n); v += step) {
      // Locus number v has index v - 1, so this is the same place that make_axis gives it.
      const double x = kLeft + (v - 0.5) / static_cast<double>(n) * kColumns;
      appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", x, kBottom, x, kBottom + 4,
              kGrey);
      text(svg, x, kBottom + 16, "middle", grouped(static_cast<std::int64_t>(v)));
    }
    text(svg, (kLeft + kRight) / 2, kBottom + 36, "middle",
         "Locus number (order of SNP-effects.txt; give a map file to place loci by chromosome and position)");
  }

  // The loci: a dot per occupied 2-pixel cell and colour. The highest locus of a column
  // always marks its cell, so no peak is lost, and the dots are bounded by the canvas.
  constexpr int cell_columns = kColumns / kLocusCell;
  const int cell_rows = static_cast<int>(plot_height) / kLocusCell;
  // One flag per colour, cell column and cell row: 2 x 420 x 150. Any number of loci in one cell
  // leave a single dot.
  std::vector<std::uint8_t> occupied(static_cast<std::size_t>(2 * cell_columns * cell_rows), 0);
  for (std::int64_t i = 0; i < n; ++i) {
    // Must come before the conversion to int below, which is undefined for NaN and infinity.
    if (!std::isfinite(percent[i])) continue;
    const std::size_t u = static_cast<std::size_t>(i);
    const int cx = std::min(column_of(axis.x[u]) / kLocusCell, cell_columns - 1);
    // Rows count upwards from the bottom edge. A locus exactly at the top of the scale would land
    // in row 150 and is held at 149.
    const int cy = std::clamp(static_cast<int>((kBottom - locus_y(percent[i])) / kLocusCell), 0, cell_rows - 1);
    // The index runs by colour, then column, then row; the drawing loop below has to use the same
    // order.
    occupied[static_cast<std::size_t>((axis.segment[u] % 2 * cell_columns + cx) * cell_rows + cy)] = 1;
  }
  // One path per colour. Without a map all segments are 0, so the second path comes out empty.
  for (int colour = 0; colour < 2; ++colour) {
    appendf(svg, "<path fill=\"none\" stroke=\"%s\" stroke-width=\"3\" stroke-linecap=\"round\" d=\"",
            with_map ? kPointColour[colour] : kPointColour[0]);
    for (int cx = 0; cx < cell_columns; ++cx)
      for (int cy = 0; cy < cell_rows; ++cy) {
        if (!occupied[static_cast<std::size_t>((colour * cell_columns + cx) * cell_rows + cy)]) continue;
        // A move followed by a zero-length line draws just the round cap, a dot as wide as the
        // stroke, in far fewer bytes than a circle element. Cell centres fall on whole pixels (81,
        // 83 and so on), so printing no decimals loses nothing.
        appendf(svg, "M%.0f %.0fh0", kLeft + (cx + 0.5) * kLocusCell, kBottom - (cy + 0.5) * kLocusCell);
      }
    appendf(svg, "\"/>\n");
  }

  // The window curve, at each window's middle, broken between chromosomes.
  std::vector<CurveColumn> columns(kColumns);
  auto window_x = [&](std::int64_t w) {
    // Halfway between the window's first and last locus; windows.last holds the inclusive index of
    // the last one.
    return (axis.x[static_cast<std::size_t>(w)] + axis.x[static_cast<std::size_t>(windows.last[static_cast<std::size_t>(w)])]) / 2;
  };
  for (std::int64_t w = 0; w < n_windows; ++w) {
    if (!std::isfinite(window_percent[w])) continue;
    CurveColumn& column = columns[static_cast<std::size_t>(column_of(window_x(w)))];
    // The column's first window fills all four roles; later ones replace low and high only when
    // strictly beyond them, and last each time.
    if (!column.used) column = {true, w, w, w, w};
    if (window_percent[w] < window_percent[column.low]) column.low = w;
    if (window_percent[w] > window_percent[column.high]) column.high = w;
    column.last = w;
  }
  appendf(svg, "<path fill=\"none\" stroke=\"%s\" stroke-opacity=\"0.85\" stroke-width=\"1.3\" stroke-linejoin=\"round\" d=\"",
          kCurveColour);
  // No segment has this number, so the path starts with a move, as SVG requires.
  std::int32_t previous_segment = -1;
  for (int c = 0; c < kColumns; ++c) {
    const CurveColumn& column = columns[static_cast<std::size_t>(c)];
    if (!column.used) continue;
    std::int64_t points[4] = {column.first, column.low, column.high, column.last};
    // Window numbers run along the genome, so sorting restores the drawing order. It also puts
    // repeats side by side, and the loop below drops them: a column with one window gives one
    // point.
    std::sort(points, points + 4);
    const std::int32_t segment = axis.segment[static_cast<std::size_t>(column.first)];
    // Joins this column to the last used one when its first window starts in the chromosome where
    // that column ended; otherwise the pen is lifted.
    char command = segment == previous_segment ? 'L' : 'M';
    for (int p = 0; p < 4; ++p) {
      if (p > 0 && points[p] == points[p - 1]) continue;
      // All points of a column share the x of its centre, so a dense column becomes a vertical
      // stroke from its lowest to its highest value.
      appendf(svg, "%c%.1f %.1f", command, kLeft + c + 0.5, window_y(window_percent[points[p]]));
      command = 'L';
    }
    previous_segment = axis.segment[static_cast<std::size_t>(column.last)];
  }
  appendf(svg, "\"/>\n");

  // The top windows: numbered above their peaks and listed under the plot.
  const std::vector<std::int64_t> top = top_windows(windows, trait);
  std::vector<double> marker_x;
  // Baseline of the list heading, 448. Each entry moves 17 pixels down, so five entries end at
  // 533, inside the canvas height of 560.
  double list_y = kBottom + 64;
  if (!top.empty()) {
    text(svg, kLeft, list_y, "start",
         "Windows explaining most of the variance (numbered on the curve; no two share a locus):",
         " font-weight=\"bold\"");
  }
  for (std::size_t k = 0; k < top.size(); ++k) {
    const std::int64_t w = top[k];
    const std::int64_t last = windows.last[static_cast<std::size_t>(w)];
    const double x = window_x(w);
    const double peak = window_y(window_percent[w]);
    // The number sits 16 pixels above the peak, but never higher than 10 pixels below the top
    // edge, so its circle of radius 8 stays in the frame.
    double y = std::max(kTop + 10, peak - 16);
    // Each earlier marker within 18 pixels sideways lifts this one by another 18: a peak at y =
    // 200 with two such neighbours goes from 184 to 166 to 148, as far as the top limit allows.
    for (std::size_t j = 0; j < marker_x.size(); ++j)
      if (std::fabs(marker_x[j] - x) < 18) y = std::max(kTop + 10, y - 18);  // stagger close neighbours
    marker_x.push_back(x);
    // Leader line from the peak to the lower edge of the circle, which stays attached however far
    // the number was lifted.
    appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", x, peak, x, y + 8,
            kCurveColour);
    appendf(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"8\" fill=\"white\" stroke=\"%s\" stroke-width=\"1.5\"/>\n", x, y,
            kCurveColour);
    text(svg, x, y + 4, "middle", std::to_string(k + 1), " font-size=\"11\" font-weight=\"bold\"");

    // Printed 1-based, with both ends included.
    std::string line = std::to_string(k + 1) + ".  loci " + grouped(w + 1) + "\u2013" + grouped(last + 1);
    if (with_map) {
      const MapLocus& a = map[static_cast<std::size_t>(w)];
      const MapLocus& b = map[static_cast<std::size_t>(last)];
      line += " (" + xml_text(a.name, 20) + " \u2013 " + xml_text(b.name, 20) + "), chromosome " +
              xml_text(a.chromosome, 8);
      if (axis.by_position) line += ", " + grouped(a.position) + "\u2013" + grouped(b.position) + " bp";
    }
    line += ": " + short_number(window_percent[w]) + " % of the trait's variance";
    list_y += 17;
    text(svg, kLeft + 12, list_y, "start", line);
  }
  // No line end here: write_plot passes the text to write_line as a single line.
  appendf(svg, "</svg>");
  return svg;
}

// ---------------------------------------------------------------- validation scatter

namespace {

constexpr int kFitWidth = 640, kFitHeight = 680;
constexpr double kFitLeft = 90, kFitTop = 116, kFitSize = 500;
constexpr int kCell = 4;  // pixels per side of a counting cell
// 500 / 4 = 125 cells along each axis.
constexpr int kCells = static_cast<int>(kFitSize) / kCell;

std::string figure(double value) {
  // A correlation or slope may be undefined, for instance when all values are equal; words are
  // printed then instead of "nan".
  if (!std::isfinite(value)) return "not defined";
  std::string out;
  appendf(out, "%.6f", value);
  return out;
}

}  // namespace

// Plots dgv plus dgv_mean against the recomputed value, animal by animal in array order. The
// range, the cells and the fitted line's centre use only pairs in which both values are finite,
// while the subtitle gives the full n.
std::string validation_plot_svg(const double* recomputed, const double* dgv, std::int64_t n, double dgv_mean,
                                std::int64_t trait) {
  const TraitFit fit = fit_trait(recomputed, dgv, n, dgv_mean);
  // The common range of both axes, so that y = x is the diagonal.
  double low = kInf, high = -kInf, sum_x = 0.0, sum_y = 0.0;
  std::int64_t shown = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const double x = recomputed[i], y = dgv[i] + dgv_mean;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    low = std::min({low, x, y});
    high = std::max({high, x, y});
    sum_x += x;
    sum_y += y;
    ++shown;
  }
  // Without any finite pair the limits are still infinite; 0 to 1 gives an empty but valid plot.
  if (shown == 0) low = 0.0, high = 1.0;
  // All values equal: the range is widened on both sides, because px and py divide by it. A common
  // value of 250 gives 225 to 275.
  if (high - low <= 0.0) {
    const double pad = std::max(1.0, std::fabs(low) * 0.1);
    low -= pad;
    high += pad;
  }
  const double step = nice_step(high - low, 6);
  // Moves both limits outwards to multiples of the step, so that ticks fall on round numbers and
  // on the frame. Values from 1.3 to 8.9 have step 2 and axes from 0 to 10.
  low = std::floor(low / step) * step;
  high = std::ceil(high / step) * step;
  const double right = kFitLeft + kFitSize, bottom = kFitTop + kFitSize;
  auto px = [&](double v) { return kFitLeft + (v - low) / (high - low) * kFitSize; };
  auto py = [&](double v) { return bottom - (v - low) / (high - low) * kFitSize; };

  std::string svg;
  svg.reserve(64 * 1024);
  const std::string trait_name = "Trait " + std::to_string(trait + 1);
  open_svg(svg, kFitWidth, kFitHeight, trait_name + ": initial DGV against recomputed breeding value");
  text(svg, kFitLeft - 60, 26, "start", trait_name + ": recomputed breeding values against the initial DGVs",
       " font-size=\"17\" font-weight=\"bold\"");
  const std::string grey = " fill=\"" + std::string(kGrey) + "\"";
  text(svg, kFitLeft - 60, 46, "start",
       grouped(n) + " animals of the matrix, paired by position as in the validation report. Each dot", grey.c_str());
  text(svg, kFitLeft - 60, 61, "start",
       "stands for the animals in a " + std::to_string(kCell) + "-pixel cell; darker dots hold more animals.",
       grey.c_str());
  const char* figure_style = " font-size=\"14\" font-weight=\"bold\"";
  text(svg, kFitLeft - 60, 84, "start", "correlation " + figure(fit.correlation), figure_style);
  text(svg, kFitLeft + 150, 84, "start", "slope " + figure(fit.slope), figure_style);
  text(svg, kFitLeft + 300, 84, "start", "intercept " + figure(fit.intercept), figure_style);
  text(svg, kFitLeft - 60, 102, "start",
       "Slope: regression of initial DGV on recomputed value. Intercept: mean initial DGV \u2212 mean recomputed.",
       " font-size=\"11\" fill=\"#666666\"");
  // The limits are shared by both axes, so one loop draws the horizontal and vertical grid lines.
  // The allowance keeps the last one in spite of rounding in the repeated addition.
  for (double v = low; v <= high + step * 1e-6; v += step) {
    appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", kFitLeft, py(v), right, py(v),
            kGrid);
    appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", px(v), kFitTop, px(v), bottom,
            kGrid);
    text(svg, kFitLeft - 6, py(v) + 4, "end", tick_label(v, step));
    text(svg, px(v), bottom + 16, "middle", tick_label(v, step));
  }
  appendf(svg, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"%s\"/>\n", kFitLeft,
          kFitTop, kFitSize, kFitSize, kGrey);
  text(svg, kFitLeft + kFitSize / 2, bottom + 40, "middle",
       "Recomputed breeding value, from the back-solved SNP effects (trait units)");
  vertical_text(svg, 24, kFitTop + kFitSize / 2, "Initial DGV, as in the DGV file (trait units)", kInk);

  // y = x, and the least-squares line through the means, cut to the plot.
  appendf(svg, "<clipPath id=\"plot\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/></clipPath>\n",
          kFitLeft, kFitTop, kFitSize, kFitSize);
  // From corner to corner: with the same range on both axes, y = x is exactly the diagonal.
  appendf(svg,
          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.2\" "
          "stroke-dasharray=\"6 4\"/>\n",
          kFitLeft, bottom, right, kFitTop, kGrey);
  // Also decides whether the key below has its second entry, so the two always agree.
  const bool line_drawn = shown > 0 && std::isfinite(fit.slope);
  if (line_drawn) {
    // Only the slope is taken from the fit; the line is placed through the means of the finite
    // pairs. It is computed at both ends of the x range and may leave the frame there, which is
    // why it carries the clip path.
    const double mean_x = sum_x / static_cast<double>(shown), mean_y = sum_y / static_cast<double>(shown);
    appendf(svg,
            "<line clip-path=\"url(#plot)\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
            "stroke-width=\"2\"/>\n",
            px(low), py(mean_y + fit.slope * (low - mean_x)), px(high), py(mean_y + fit.slope * (high - mean_x)),
            kCurveColour);
  }
  // The animals, counted per cell.
  std::vector<std::int32_t> count(static_cast<std::size_t>(kCells) * kCells, 0);
  for (std::int64_t i = 0; i < n; ++i) {
    const double x = recomputed[i], y = dgv[i] + dgv_mean;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    // The highest value lies on the far edge, 500 / 4 = 125, and is held in the last cell, 124.
    // Rows count from the bottom, as in the drawing loop.
    const int cx = std::clamp(static_cast<int>((px(x) - kFitLeft) / kCell), 0, kCells - 1);
    const int cy = std::clamp(static_cast<int>((bottom - py(y)) / kCell), 0, kCells - 1);
    std::int32_t& c = count[static_cast<std::size_t>(cy) * kCells + static_cast<std::size_t>(cx)];
    // Stops at the largest value instead of overflowing, which is undefined for a signed integer.
    if (c < std::numeric_limits<std::int32_t>::max()) ++c;
  }
  // The ranges follow each other without gap or overlap, so an occupied cell is drawn by exactly
  // one shade; empty cells match none. The last range is open-ended.
  const struct {
    std::int32_t from, to;
    const char* opacity;
  } shades[] = {{1, 1, "0.35"}, {2, 4, "0.65"}, {5, std::numeric_limits<std::int32_t>::max(), "1"}};
  // One path per shade, since opacity belongs to the whole path. Dots 4.5 wide on a 4-pixel grid
  // overlap slightly, and within one path the shared part is painted only once, so it does not
  // darken.
  for (const auto& shade : shades) {
    appendf(svg, "<path fill=\"none\" stroke=\"%s\" stroke-opacity=\"%s\" stroke-width=\"4.5\" stroke-linecap=\"round\" d=\"",
            kPointColour[0], shade.opacity);
    for (int cy = 0; cy < kCells; ++cy)
      for (int cx = 0; cx < kCells; ++cx) {
        const std::int32_t c = count[static_cast<std::size_t>(cy) * kCells + static_cast<std::size_t>(cx)];
        if (c < shade.from || c > shade.to) continue;
        appendf(svg, "M%.0f %.0fh0", kFitLeft + (cx + 0.5) * kCell, bottom - (cy + 0.5) * kCell);
      }
    appendf(svg, "\"/>\n");
  }

  // The key, in the top-left corner, which a good fit leaves empty.
  appendf(svg, "<rect x=\"%.1f\" y=\"%.1f\" width=\"232\" height=\"%d\" fill=\"white\" fill-opacity=\"0.9\" stroke=\"%s\"/>\n",
          kFitLeft + 8, kFitTop + 8, line_drawn ? 46 : 28, kGrid);
  appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.2\" stroke-dasharray=\"6 4\"/>\n",
          kFitLeft + 16, kFitTop + 22, kFitLeft + 40, kFitTop + 22, kGrey);
  text(svg, kFitLeft + 46, kFitTop + 26, "start", "y = x (perfect agreement)");
  if (line_drawn) {
    appendf(svg, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n",
            kFitLeft + 16, kFitTop + 40, kFitLeft + 40, kFitTop + 40, kCurveColour);
    text(svg, kFitLeft + 46, kFitTop + 44, "start", "fitted line (least squares)");
  }
  appendf(svg, "</svg>");
  return svg;
}

namespace {

void make_plot_directory() {
  // A directory left by an earlier run is accepted. Only this one level is created, relative to
  // the working directory, and the process's umask narrows the mode.
  if (::mkdir(kPlotDirectory, 0777) != 0 && errno != EEXIST) {
    fail_io(IoErrorCode::open_failure, kPlotUnit, kPlotDirectory, errno);
  }
}

void write_plot(const std::string& name, const std::string& svg) {
  OutputUnit unit(kPlotUnit, std::string(kPlotDirectory) + "/" + name);
  unit.write_line(svg);
  unit.close();
}

}  // namespace

// One file per trait, numbered from 1. The plots are built and written one after another, so only
// one SVG is held in memory at a time.
void write_variance_plots(const LocusVariance& loci, const VarianceWindows& windows, std::span<const MapLocus> map) {
  make_plot_directory();
  for (std::int64_t t = 0; t < loci.percent.cols(); ++t)
    write_plot("SNP-variance-trait" + std::to_string(t + 1) + ".svg", variance_plot_svg(loci, windows, map, t));
}

void write_validation_plots(const Array2<double>& recomputed, const Array2<double>& dgv, const Array1<double>& dgv_mean) {
  const std::int64_t n = dgv.rows();
  // Extra recomputed rows or columns are allowed: only the first n rows are plotted, paired with
  // the DGVs by index. The check comes before the directory is made, so a mismatch leaves nothing
  // on disk.
  if (recomputed.rows() < n || recomputed.cols() < dgv.cols() || dgv_mean.size() < dgv.cols())
    throw std::invalid_argument("write_validation_plots: fewer recomputed values or means than DGVs");
  make_plot_directory();
  for (std::int64_t t = 0; t < dgv.cols(); ++t)
    write_plot("GEBV-vs-DGV-trait" + std::to_string(t + 1) + ".svg",
               validation_plot_svg(recomputed.column(t), dgv.column(t), n, dgv_mean[t], t));
}

}  // namespace mbs

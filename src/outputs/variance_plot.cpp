// The SVG is built in a string and written through an output unit, so that a plot appears
// whole or not at all, like every other output file. Its size is bounded by the canvas,
// not the data: the plot keeps per 2-pixel cell and colour one dot for all the loci that
// fall in it, and of the window curve only the first, smallest, largest and last point of
// each pixel column. A chip of any density gives a file of a few tens of KB.
#include "outputs/variance_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/file_names.h"
#include "outputs/svg_writer.h"

namespace mbs {
namespace {

constexpr int kVarWidth = 1000, kVarHeight = 560;
constexpr double kLeft = 80, kRight = 920, kTop = 84, kBottom = 384;
constexpr int kColumns = static_cast<int>(kRight - kLeft);
constexpr int kLocusCell = 2;  // pixels per side of the cell a locus dot stands for
constexpr int kTopWindows = 5;

// Where each locus goes on the x axis. With a map, chromosomes follow each other in
// locus order, each as wide as its base-pair span (or, when the map gives no positions,
// its number of loci), with a small gap between them.
struct LocusAxis {
  std::vector<double> x;                // per locus, in pixels
  std::vector<std::int32_t> segment;    // per locus, its chromosome run (0 without a map)
  std::vector<std::int64_t> starts;     // first locus of each chromosome run
  bool by_position = false;             // the map gave base-pair positions
};

LocusAxis make_axis(std::int64_t n, std::span<const MapLocus> map) {
  LocusAxis axis;
  axis.x.resize(static_cast<std::size_t>(n));
  axis.segment.assign(static_cast<std::size_t>(n), 0);
  if (map.empty()) {
    for (std::int64_t i = 0; i < n; ++i)
      axis.x[static_cast<std::size_t>(i)] = kLeft + (static_cast<double>(i) + 0.5) / static_cast<double>(n) * kColumns;
    return axis;
  }
  axis.starts = chromosome_starts(map);
  const std::size_t runs = axis.starts.size();
  std::vector<std::int64_t> low(runs, std::numeric_limits<std::int64_t>::max()), high(runs, 0);
  double total_span = 0.0;
  for (std::size_t k = 0; k < runs; ++k) {
    const std::int64_t end = k + 1 < runs ? axis.starts[k + 1] : n;
    for (std::int64_t i = axis.starts[k]; i < end; ++i) {
      low[k] = std::min(low[k], map[static_cast<std::size_t>(i)].position);
      high[k] = std::max(high[k], map[static_cast<std::size_t>(i)].position);
      axis.segment[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(k);
    }
    total_span += static_cast<double>(high[k] - low[k]);
  }
  axis.by_position = total_span > 0.0;
  const double gap = std::min(6.0, 0.2 * kColumns / static_cast<double>(runs));
  const double room = kColumns - gap * static_cast<double>(runs - 1);
  double start = kLeft;
  for (std::size_t k = 0; k < runs; ++k) {
    const std::int64_t end = k + 1 < runs ? axis.starts[k + 1] : n;
    const double count = static_cast<double>(end - axis.starts[k]);
    const double span = static_cast<double>(high[k] - low[k]);
    const double width = axis.by_position ? room * span / total_span : room * count / static_cast<double>(n);
    for (std::int64_t i = axis.starts[k]; i < end; ++i) {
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

int column_of(double x) { return std::clamp(static_cast<int>(x - kLeft), 0, kColumns - 1); }

// The greatest windows that share no locus, largest first.
std::vector<std::int64_t> top_windows(const VarianceWindows& windows, std::int64_t trait) {
  std::vector<std::int64_t> chosen;
  const std::int64_t n = windows.percent.rows();
  for (int k = 0; k < kTopWindows; ++k) {
    std::int64_t best = -1;
    for (std::int64_t w = 0; w < n; ++w) {
      const double value = windows.percent.at(w, trait);
      if (!(value > 0.0) || !std::isfinite(value)) continue;
      if (best >= 0 && value <= windows.percent.at(best, trait)) continue;
      const std::int64_t first = windows.first[static_cast<std::size_t>(w)];
      const std::int64_t last = windows.last[static_cast<std::size_t>(w)];
      bool overlaps = false;
      for (std::int64_t c : chosen)
        overlaps |= first <= windows.last[static_cast<std::size_t>(c)] && windows.first[static_cast<std::size_t>(c)] <= last;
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

// The two value axes: locus percents on the left, window percents on the right, each
// from 0 to a round top.
struct ValueScales {
  double locus_step, locus_top, window_step, window_top;
  double locus_y(double v) const { return kBottom - v / locus_top * (kBottom - kTop); }
  double window_y(double v) const { return kBottom - v / window_top * (kBottom - kTop); }
};

ValueScales value_scales(const double* percent, std::int64_t n, const double* window_percent, std::int64_t n_windows) {
  double locus_max = 0.0, window_max = 0.0;
  for (std::int64_t i = 0; i < n; ++i)
    if (std::isfinite(percent[i])) locus_max = std::max(locus_max, percent[i]);
  for (std::int64_t w = 0; w < n_windows; ++w)
    if (std::isfinite(window_percent[w])) window_max = std::max(window_max, window_percent[w]);
  ValueScales scales{};
  scales.locus_step = nice_step(locus_max > 0.0 ? locus_max : 1.0, 5);
  scales.locus_top = std::max(1.0, std::ceil(locus_max / scales.locus_step - 1e-9)) * scales.locus_step;
  scales.window_step = nice_step(window_max > 0.0 ? window_max : 1.0, 5);
  scales.window_top = std::max(1.0, std::ceil(window_max / scales.window_step - 1e-9)) * scales.window_step;
  return scales;
}

// Three significant digits, for percents in labels.
std::string short_number(double value) { return printf_text("%.3g", value); }

// A window's place on the x axis: the middle of its first and last locus.
double window_x(const LocusAxis& axis, const VarianceWindows& windows, std::int64_t w) {
  const std::size_t u = static_cast<std::size_t>(w);
  return (axis.x[static_cast<std::size_t>(windows.first[u])] + axis.x[static_cast<std::size_t>(windows.last[u])]) / 2;
}

// The key's words for the windows: "Window of 20 adjacent loci (within a chromosome)".
std::string window_key(const VarianceWindows& windows) {
  std::string key = windows.span_bp > 0 ? "Window of " + grouped(windows.span_bp) + " bp"
                                        : "Window of " + grouped(windows.width) + " adjacent loci";
  if (windows.by_chromosome) key += " (within a chromosome)";
  if (windows.adjacent) key += ", windows side by side";
  return key;
}

// The title and the key of the points and the curve.
void draw_heading(SvgWriter& svg, const std::string& trait_name, std::int64_t n, const VarianceWindows& windows) {
  svg.text(kLeft, 26, "start", trait_name + ": where the variance lies along the genome",
           " font-size=\"17\" font-weight=\"bold\"");
  svg.add("<circle cx=\"%.1f\" cy=\"44\" r=\"3.5\" fill=\"%s\"/>\n", kLeft + 4, kSvgPointColour[0]);
  svg.text(kLeft + 14, 48, "start",
           "Each locus: the variance of its contribution to the breeding value, SD\u00b2 \u00d7 effect\u00b2, as % of "
           "the trait's sum over all " + grouped(n) + " loci (left axis)");
  svg.add("<line x1=\"%.1f\" y1=\"62\" x2=\"%.1f\" y2=\"62\" stroke=\"%s\" stroke-width=\"2\"/>\n", kLeft, kLeft + 9,
          kSvgCurveColour);
  svg.text(kLeft + 14, 66, "start",
           window_key(windows) + ": the same summed (right axis). Covariance between loci is ignored.");
}

// Grid, frame and the two value axes.
void draw_value_axes(SvgWriter& svg, const ValueScales& scales) {
  for (double v = 0.0; v <= scales.locus_top * (1 + 1e-9); v += scales.locus_step) {
    const double y = scales.locus_y(v);
    svg.line(kLeft, y, kRight, y, kSvgGrid);
    svg.text(kLeft - 6, y + 4, "end", tick_label(v, scales.locus_step), " fill=\"#1f4e8c\"");
  }
  const std::string curve_fill = " fill=\"" + std::string(kSvgCurveColour) + "\"";
  for (double v = 0.0; v <= scales.window_top * (1 + 1e-9); v += scales.window_step) {
    const double y = scales.window_y(v);
    svg.line(kRight, y, kRight + 4, y, kSvgCurveColour);
    svg.text(kRight + 7, y + 4, "start", tick_label(v, scales.window_step), curve_fill.c_str());
  }
  svg.frame(kLeft, kTop, kRight - kLeft, kBottom - kTop, kSvgGrey);
  svg.vertical_text(26, (kTop + kBottom) / 2, "Locus: % of the trait's variance", kSvgPointColour[0]);
  svg.vertical_text(kVarWidth - 18, (kTop + kBottom) / 2, "Window: % of the trait's variance", kSvgCurveColour);
}

// The x axis: chromosomes, as far as their labels have room, or locus numbers.
void draw_locus_axis(SvgWriter& svg, const LocusAxis& axis, std::span<const MapLocus> map, std::int64_t n) {
  if (!axis.starts.empty()) {
    double last_right = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < axis.starts.size(); ++k) {
      const std::int64_t end = k + 1 < axis.starts.size() ? axis.starts[k + 1] : n;
      const double centre =
          (axis.x[static_cast<std::size_t>(axis.starts[k])] + axis.x[static_cast<std::size_t>(end - 1)]) / 2;
      const std::string label = xml_text(map[static_cast<std::size_t>(axis.starts[k])].chromosome, 8);
      const double half = 3.5 * static_cast<double>(label.size()) + 1;
      if (centre - half < last_right + 4) continue;  // no room: its neighbours are labelled
      last_right = centre + half;
      svg.text(centre, kBottom + 16, "middle", label, k % 2 ? " fill=\"#4a77b0\"" : " fill=\"#1f4e8c\"");
    }
    svg.text((kLeft + kRight) / 2, kBottom + 36, "middle",
             axis.by_position ? "Chromosome (loci placed by base-pair position, as in the map file)"
                              : "Chromosome (loci in map order; the map gives no base-pair positions)");
  } else if (n > 0) {
    const double step = std::max(1.0, nice_step(static_cast<double>(n), 8));
    for (double v = step; v <= static_cast<double>(n); v += step) {
      const double x = kLeft + (v - 0.5) / static_cast<double>(n) * kColumns;
      svg.line(x, kBottom, x, kBottom + 4, kSvgGrey);
      svg.text(x, kBottom + 16, "middle", grouped(static_cast<std::int64_t>(v)));
    }
    svg.text((kLeft + kRight) / 2, kBottom + 36, "middle",
             "Locus number (order of " + std::string(files::kSnpEffects.name) +
                 "; give a map file to place loci by chromosome and position)");
  }
}

// The loci: a dot per occupied 2-pixel cell and colour. The highest locus of a column
// always marks its cell, so no peak is lost, and the dots are bounded by the canvas.
void draw_loci(SvgWriter& svg, const LocusAxis& axis, const double* percent, std::int64_t n,
               const ValueScales& scales) {
  constexpr int cell_columns = kColumns / kLocusCell;
  constexpr int cell_rows = static_cast<int>(kBottom - kTop) / kLocusCell;
  std::vector<std::uint8_t> occupied(static_cast<std::size_t>(2 * cell_columns * cell_rows), 0);
  for (std::int64_t i = 0; i < n; ++i) {
    if (!std::isfinite(percent[i])) continue;
    const std::size_t u = static_cast<std::size_t>(i);
    const int cx = std::min(column_of(axis.x[u]) / kLocusCell, cell_columns - 1);
    const int cy = std::clamp(static_cast<int>((kBottom - scales.locus_y(percent[i])) / kLocusCell), 0, cell_rows - 1);
    occupied[static_cast<std::size_t>((axis.segment[u] % 2 * cell_columns + cx) * cell_rows + cy)] = 1;
  }
  for (int colour = 0; colour < 2; ++colour) {
    svg.begin_path(axis.starts.empty() ? kSvgPointColour[0] : kSvgPointColour[colour],
                   " stroke-width=\"3\" stroke-linecap=\"round\"");
    for (int cx = 0; cx < cell_columns; ++cx)
      for (int cy = 0; cy < cell_rows; ++cy) {
        if (!occupied[static_cast<std::size_t>((colour * cell_columns + cx) * cell_rows + cy)]) continue;
        svg.dot(kLeft + (cx + 0.5) * kLocusCell, kBottom - (cy + 0.5) * kLocusCell);
      }
    svg.end_path();
  }
}

// The window curve, at each window's middle, broken between chromosomes.
void draw_window_curve(SvgWriter& svg, const LocusAxis& axis, const VarianceWindows& windows,
                       const double* window_percent, const ValueScales& scales) {
  std::vector<CurveColumn> columns(kColumns);
  for (std::int64_t w = 0; w < windows.percent.rows(); ++w) {
    if (!std::isfinite(window_percent[w])) continue;
    CurveColumn& column = columns[static_cast<std::size_t>(column_of(window_x(axis, windows, w)))];
    if (!column.used) column = {true, w, w, w, w};
    if (window_percent[w] < window_percent[column.low]) column.low = w;
    if (window_percent[w] > window_percent[column.high]) column.high = w;
    column.last = w;
  }
  svg.begin_path(kSvgCurveColour, " stroke-opacity=\"0.85\" stroke-width=\"1.3\" stroke-linejoin=\"round\"");
  std::int32_t previous_segment = -1;
  for (int c = 0; c < kColumns; ++c) {
    const CurveColumn& column = columns[static_cast<std::size_t>(c)];
    if (!column.used) continue;
    std::int64_t points[4] = {column.first, column.low, column.high, column.last};
    std::sort(points, points + 4);
    const std::int32_t segment = axis.segment[static_cast<std::size_t>(column.first)];
    char command = segment == previous_segment ? 'L' : 'M';
    for (int p = 0; p < 4; ++p) {
      if (p > 0 && points[p] == points[p - 1]) continue;
      svg.point(command, kLeft + c + 0.5, scales.window_y(window_percent[points[p]]));
      command = 'L';
    }
    previous_segment = axis.segment[static_cast<std::size_t>(column.last)];
  }
  svg.end_path();
}

// The top windows: numbered above their peaks and listed under the plot.
void draw_top_windows(SvgWriter& svg, const LocusAxis& axis, std::span<const MapLocus> map,
                      const VarianceWindows& windows, std::int64_t trait, const ValueScales& scales) {
  const std::vector<std::int64_t> top = top_windows(windows, trait);
  const double* window_percent = windows.percent.column(trait);
  std::vector<double> marker_x;
  double list_y = kBottom + 64;
  if (!top.empty()) {
    svg.text(kLeft, list_y, "start",
             "Windows explaining most of the variance (numbered on the curve; no two share a locus):",
             " font-weight=\"bold\"");
  }
  for (std::size_t k = 0; k < top.size(); ++k) {
    const std::int64_t w = top[k];
    const std::int64_t first = windows.first[static_cast<std::size_t>(w)];
    const std::int64_t last = windows.last[static_cast<std::size_t>(w)];
    const double x = window_x(axis, windows, w);
    const double peak = scales.window_y(window_percent[w]);
    double y = std::max(kTop + 10, peak - 16);
    for (std::size_t j = 0; j < marker_x.size(); ++j)
      if (std::fabs(marker_x[j] - x) < 18) y = std::max(kTop + 10, y - 18);  // stagger close neighbours
    marker_x.push_back(x);
    svg.line(x, peak, x, y + 8, kSvgCurveColour);
    svg.add("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"8\" fill=\"white\" stroke=\"%s\" stroke-width=\"1.5\"/>\n", x, y,
            kSvgCurveColour);
    svg.text(x, y + 4, "middle", std::to_string(k + 1), " font-size=\"11\" font-weight=\"bold\"");

    std::string line = std::to_string(k + 1) + ".  loci " + grouped(first + 1) + "\u2013" + grouped(last + 1);
    if (!axis.starts.empty()) {
      const MapLocus& a = map[static_cast<std::size_t>(first)];
      const MapLocus& b = map[static_cast<std::size_t>(last)];
      line += " (" + xml_text(a.name, 20) + " \u2013 " + xml_text(b.name, 20) + "), chromosome " +
              xml_text(a.chromosome, 8);
      if (axis.by_position) line += ", " + grouped(a.position) + "\u2013" + grouped(b.position) + " bp";
    }
    line += ": " + short_number(window_percent[w]) + " % of the trait's variance";
    list_y += 17;
    svg.text(kLeft + 12, list_y, "start", line);
  }
}

// The candidate regions of the trait: a shaded band over each, behind the loci, labelled
// R<k> above the plot with its number in SNP-regions.txt where there is room, and its
// figures as the band's tooltip. Only the kMostRegions of largest share are drawn, so
// that the file stays small whatever the threshold.
void draw_regions(SvgWriter& svg, const LocusAxis& axis, std::span<const MapLocus> map,
                  std::span<const CandidateRegion> regions, std::int64_t trait) {
  constexpr std::size_t kMostRegions = 100;
  std::vector<std::size_t> drawn;  // indices into regions
  std::vector<std::int64_t> number(regions.size(), 0);  // per region of the trait, its number
  std::int64_t count = 0;
  for (std::size_t k = 0; k < regions.size(); ++k)
    if (regions[k].trait == trait) {
      number[k] = ++count;
      drawn.push_back(k);
    }
  if (drawn.empty()) return;
  if (drawn.size() > kMostRegions) {
    std::stable_sort(drawn.begin(), drawn.end(),
                     [&](std::size_t a, std::size_t b) { return regions[a].percent > regions[b].percent; });
    drawn.resize(kMostRegions);
    std::sort(drawn.begin(), drawn.end());
  }
  // Short, right-aligned: it shares its line with the title.
  svg.text(
      kRight, 26, "end",
      "Shaded: regions R1, R2, \u2026 of " + std::string(files::kSnpRegions.name) +
          std::string(drawn.size() < static_cast<std::size_t>(count) ? " (" + std::to_string(drawn.size()) + " largest)"
                                                                     : ""),
      " font-size=\"11\" fill=\"#666666\"");
  double last_label_right = -std::numeric_limits<double>::infinity();
  for (std::size_t k : drawn) {
    const CandidateRegion& region = regions[k];
    const double left = axis.x[static_cast<std::size_t>(region.first)] - 1;
    const double width = std::max(2.0, axis.x[static_cast<std::size_t>(region.last)] + 1 - left);
    std::string tip = "Region " + std::to_string(number[k]) + ": loci " + grouped(region.first + 1) + "\u2013" +
                      grouped(region.last + 1);
    if (!map.empty()) {
      const MapLocus& a = map[static_cast<std::size_t>(region.first)];
      tip += ", chromosome " + xml_text(a.chromosome, 8) + ", " + grouped(a.position) + "\u2013" +
             grouped(map[static_cast<std::size_t>(region.last)].position) + " bp, lead " +
             xml_text(map[static_cast<std::size_t>(region.lead)].name, 20);
    }
    tip += ": " + short_number(region.percent) + " % of the trait's variance";
    svg.add("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" fill-opacity=\"0.12\"><title>%s</title></rect>\n",
            left, kTop, width, kBottom - kTop, kSvgCurveColour, tip.c_str());
    const std::string label = "R" + std::to_string(number[k]);
    const double centre = left + width / 2;
    const double half = 3.2 * static_cast<double>(label.size()) + 1;
    if (centre - half < last_label_right + 3) continue;  // no room: the band stays unlabelled
    last_label_right = centre + half;
    svg.text(centre, kTop - 5, "middle", label, " font-size=\"10\" fill=\"#c8102e\"");
  }
}

}  // namespace

std::string variance_plot_svg(const LocusVariance& loci, const VarianceWindows& windows,
                              std::span<const MapLocus> map, std::int64_t trait,
                              std::span<const CandidateRegion> regions) {
  const std::int64_t n = loci.percent.rows();
  const std::int64_t n_windows = windows.percent.rows();
  bool windows_fit = static_cast<std::int64_t>(windows.first.size()) == n_windows &&
                     static_cast<std::int64_t>(windows.last.size()) == n_windows;
  for (std::int64_t w = 0; windows_fit && w < n_windows; ++w)
    windows_fit = windows.first[static_cast<std::size_t>(w)] >= 0 &&
                  windows.first[static_cast<std::size_t>(w)] <= windows.last[static_cast<std::size_t>(w)] &&
                  windows.last[static_cast<std::size_t>(w)] < n;
  bool regions_fit = true;
  for (const CandidateRegion& r : regions) regions_fit = regions_fit && r.first >= 0 && r.first <= r.last && r.last < n;
  if (trait < 0 || trait >= loci.percent.cols() || windows.percent.cols() != loci.percent.cols() || !windows_fit ||
      !regions_fit || (!map.empty() && static_cast<std::int64_t>(map.size()) != n))
    throw std::invalid_argument("variance_plot_svg: loci, windows, regions, map and trait do not match");
  const LocusAxis axis = make_axis(n, map);
  const double* percent = loci.percent.column(trait);
  const ValueScales scales = value_scales(percent, n, windows.percent.column(trait), n_windows);

  const std::string trait_name = "Trait " + std::to_string(trait + 1);
  SvgWriter svg(kVarWidth, kVarHeight, trait_name + ": percent of the variance per SNP locus and per window");
  draw_heading(svg, trait_name, n, windows);
  draw_value_axes(svg, scales);
  draw_locus_axis(svg, axis, map, n);
  draw_regions(svg, axis, map, regions, trait);
  draw_loci(svg, axis, percent, n, scales);
  draw_window_curve(svg, axis, windows, windows.percent.column(trait), scales);
  draw_top_windows(svg, axis, map, windows, trait, scales);
  return svg.finish();
}

void write_variance_plots(const LocusVariance& loci, const VarianceWindows& windows, std::span<const MapLocus> map,
                          std::span<const CandidateRegion> regions, std::vector<std::string>* kept) {
  make_plot_directory();
  for (std::int64_t t = 0; t < loci.percent.cols(); ++t) {
    std::string svg = variance_plot_svg(loci, windows, map, t, regions);
    write_plot_file("SNP-variance-trait" + std::to_string(t + 1) + ".svg", svg);
    if (kept != nullptr) kept->push_back(std::move(svg));
  }
}

}  // namespace mbs

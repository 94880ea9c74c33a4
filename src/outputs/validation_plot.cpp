// The animals are counted per 4-pixel cell, so that the file's size is bounded by the
// canvas, not the data: a million animals give a file of a few tens of KB. The SVG is built
// in a string and written through an output unit, so that a plot appears whole or not at
// all, like every other output file.
#include "outputs/validation_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "compute/trait_fit.h"
#include "outputs/svg_writer.h"

namespace mbs {
namespace {

constexpr int kFitWidth = 640, kFitHeight = 680;
constexpr double kFitLeft = 90, kFitTop = 116, kFitSize = 500;
constexpr int kCell = 4;  // pixels per side of a counting cell
constexpr int kCells = static_cast<int>(kFitSize) / kCell;
constexpr const char* kDashed = " stroke-width=\"1.2\" stroke-dasharray=\"6 4\"";  // y = x
constexpr const char* kFitted = " stroke-width=\"2\"";                            // the least-squares line

std::string figure(double value) {
  if (!std::isfinite(value)) return "not defined";
  return printf_text("%.6f", value);
}

// The common range of both axes, so that y = x is the diagonal, in round steps; and the
// means of the animals shown (those with both values finite).
struct PlotRange {
  double low = std::numeric_limits<double>::infinity(), high = -std::numeric_limits<double>::infinity();
  double step = 1.0;
  double sum_x = 0.0, sum_y = 0.0;
  std::int64_t shown = 0;
  double px(double v) const { return kFitLeft + (v - low) / (high - low) * kFitSize; }
  double py(double v) const { return kFitTop + kFitSize - (v - low) / (high - low) * kFitSize; }
};

PlotRange plot_range(const double* recomputed, std::int64_t stride, const double* dgv, std::int64_t n,
                     double dgv_mean) {
  PlotRange range;
  for (std::int64_t i = 0; i < n; ++i) {
    const double x = recomputed[i * stride], y = dgv[i] + dgv_mean;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    range.low = std::min({range.low, x, y});
    range.high = std::max({range.high, x, y});
    range.sum_x += x;
    range.sum_y += y;
    ++range.shown;
  }
  if (range.shown == 0) range.low = 0.0, range.high = 1.0;
  if (range.high - range.low <= 0.0) {
    const double pad = std::max(1.0, std::fabs(range.low) * 0.1);
    range.low -= pad;
    range.high += pad;
  }
  range.step = nice_step(range.high - range.low, 6);
  range.low = std::floor(range.low / range.step) * range.step;
  range.high = std::ceil(range.high / range.step) * range.step;
  return range;
}

// The title, what a dot stands for, and the figures of the validation report.
void draw_heading(SvgWriter& svg, const std::string& trait_name, std::int64_t n, const TraitFit& fit) {
  svg.text(kFitLeft - 60, 26, "start", trait_name + ": recomputed breeding values against the initial DGVs",
           " font-size=\"17\" font-weight=\"bold\"");
  const std::string grey = " fill=\"" + std::string(kSvgGrey) + "\"";
  svg.text(kFitLeft - 60, 46, "start",
           grouped(n) + " animals of the matrix, paired by ID as in the validation report. Each dot",
           grey.c_str());
  svg.text(kFitLeft - 60, 61, "start",
           "stands for the animals in a " + std::to_string(kCell) + "-pixel cell; darker dots hold more animals.",
           grey.c_str());
  const char* figure_style = " font-size=\"14\" font-weight=\"bold\"";
  svg.text(kFitLeft - 60, 84, "start", "correlation " + figure(fit.correlation), figure_style);
  svg.text(kFitLeft + 150, 84, "start", "slope " + figure(fit.slope), figure_style);
  svg.text(kFitLeft + 300, 84, "start", "intercept " + figure(fit.intercept), figure_style);
  svg.text(kFitLeft - 60, 102, "start",
           "Slope: regression of initial DGV on recomputed value. Intercept: mean initial DGV \u2212 mean recomputed.",
           " font-size=\"11\" fill=\"#666666\"");
}

// Grid, frame and both axes, with their titles.
void draw_axes(SvgWriter& svg, const PlotRange& range) {
  const double right = kFitLeft + kFitSize, bottom = kFitTop + kFitSize;
  for (double v = range.low; v <= range.high + range.step * 1e-6; v += range.step) {
    svg.line(kFitLeft, range.py(v), right, range.py(v), kSvgGrid);
    svg.line(range.px(v), kFitTop, range.px(v), bottom, kSvgGrid);
    svg.text(kFitLeft - 6, range.py(v) + 4, "end", tick_label(v, range.step));
    svg.text(range.px(v), bottom + 16, "middle", tick_label(v, range.step));
  }
  svg.frame(kFitLeft, kFitTop, kFitSize, kFitSize, kSvgGrey);
  svg.text(kFitLeft + kFitSize / 2, bottom + 40, "middle",
           "Recomputed breeding value, from the back-solved SNP effects (trait units)");
  svg.vertical_text(24, kFitTop + kFitSize / 2, "Initial DGV, as in the DGV file (trait units)", kSvgInk);
}

// y = x, and the least-squares line through the means, cut to the plot. Returns whether
// there was a line to draw.
bool draw_lines(SvgWriter& svg, const PlotRange& range, const TraitFit& fit) {
  svg.clip_rect("plot", kFitLeft, kFitTop, kFitSize, kFitSize);
  svg.line(kFitLeft, kFitTop + kFitSize, kFitLeft + kFitSize, kFitTop, kSvgGrey, kDashed);
  if (range.shown == 0 || !std::isfinite(fit.slope)) return false;
  const double mean_x = range.sum_x / static_cast<double>(range.shown);
  const double mean_y = range.sum_y / static_cast<double>(range.shown);
  svg.line(range.px(range.low), range.py(mean_y + fit.slope * (range.low - mean_x)), range.px(range.high),
           range.py(mean_y + fit.slope * (range.high - mean_x)), kSvgCurveColour, kFitted, "plot");
  return true;
}

// The animals, counted per cell, in three shades by count.
void draw_animals(SvgWriter& svg, const PlotRange& range, const double* recomputed, std::int64_t stride,
                  const double* dgv, std::int64_t n, double dgv_mean) {
  const double bottom = kFitTop + kFitSize;
  std::vector<std::int32_t> count(static_cast<std::size_t>(kCells) * kCells, 0);
  for (std::int64_t i = 0; i < n; ++i) {
    const double x = recomputed[i * stride], y = dgv[i] + dgv_mean;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    const int cx = std::clamp(static_cast<int>((range.px(x) - kFitLeft) / kCell), 0, kCells - 1);
    const int cy = std::clamp(static_cast<int>((bottom - range.py(y)) / kCell), 0, kCells - 1);
    std::int32_t& c = count[static_cast<std::size_t>(cy) * kCells + static_cast<std::size_t>(cx)];
    if (c < std::numeric_limits<std::int32_t>::max()) ++c;
  }
  const struct {
    std::int32_t from, to;
    const char* style;
  } shades[] = {
      {1, 1, " stroke-opacity=\"0.35\" stroke-width=\"4.5\" stroke-linecap=\"round\""},
      {2, 4, " stroke-opacity=\"0.65\" stroke-width=\"4.5\" stroke-linecap=\"round\""},
      {5, std::numeric_limits<std::int32_t>::max(), " stroke-opacity=\"1\" stroke-width=\"4.5\" stroke-linecap=\"round\""},
  };
  for (const auto& shade : shades) {
    svg.begin_path(kSvgPointColour[0], shade.style);
    for (int cy = 0; cy < kCells; ++cy)
      for (int cx = 0; cx < kCells; ++cx) {
        const std::int32_t c = count[static_cast<std::size_t>(cy) * kCells + static_cast<std::size_t>(cx)];
        if (c < shade.from || c > shade.to) continue;
        svg.dot(kFitLeft + (cx + 0.5) * kCell, bottom - (cy + 0.5) * kCell);
      }
    svg.end_path();
  }
}

// The key, in the top-left corner, which a good fit leaves empty.
void draw_key(SvgWriter& svg, bool line_drawn) {
  svg.add("<rect x=\"%.1f\" y=\"%.1f\" width=\"232\" height=\"%d\" fill=\"white\" fill-opacity=\"0.9\" stroke=\"%s\"/>\n",
          kFitLeft + 8, kFitTop + 8, line_drawn ? 46 : 28, kSvgGrid);
  svg.line(kFitLeft + 16, kFitTop + 22, kFitLeft + 40, kFitTop + 22, kSvgGrey, kDashed);
  svg.text(kFitLeft + 46, kFitTop + 26, "start", "y = x (perfect agreement)");
  if (line_drawn) {
    svg.line(kFitLeft + 16, kFitTop + 40, kFitLeft + 40, kFitTop + 40, kSvgCurveColour, kFitted);
    svg.text(kFitLeft + 46, kFitTop + 44, "start", "fitted line (least squares)");
  }
}

}  // namespace

std::string validation_plot_svg(const double* recomputed, std::int64_t stride, const double* dgv, std::int64_t n,
                                double dgv_mean, std::int64_t trait) {
  const TraitFit fit = fit_trait(recomputed, stride, dgv, n, dgv_mean);
  const PlotRange range = plot_range(recomputed, stride, dgv, n, dgv_mean);
  const std::string trait_name = "Trait " + std::to_string(trait + 1);
  SvgWriter svg(kFitWidth, kFitHeight, trait_name + ": initial DGV against recomputed breeding value");
  draw_heading(svg, trait_name, n, fit);
  draw_axes(svg, range);
  const bool line_drawn = draw_lines(svg, range, fit);
  draw_animals(svg, range, recomputed, stride, dgv, n, dgv_mean);
  draw_key(svg, line_drawn);
  return svg.finish();
}

void write_validation_plots(const Array2<double>& recomputed, const Array2<double>& dgv, const Array1<double>& dgv_mean) {
  const std::int64_t n = dgv.rows();
  if (recomputed.cols() < n || recomputed.rows() < dgv.cols() || dgv_mean.size() < dgv.cols())
    throw std::invalid_argument("write_validation_plots: fewer recomputed values or means than DGVs");
  make_plot_directory();
  for (std::int64_t t = 0; t < dgv.cols(); ++t)
    write_plot_file("GEBV-vs-DGV-trait" + std::to_string(t + 1) + ".svg",
                    validation_plot_svg(recomputed.data() + t, recomputed.rows(), dgv.column(t), n, dgv_mean[t], t));
}

}  // namespace mbs

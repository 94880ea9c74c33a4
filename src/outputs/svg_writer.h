#pragma once
// What the plots of --plots are drawn with: an SVG document built in a string, the few
// elements they use (lines, frames, texts, paths of dots and curves), the numbers of their
// axes, the escaping of text that comes from input files, and the plot files themselves.
// Coordinates are written with one decimal, those of dots with none: enough for a canvas
// of pixels, and the files stay small.
#include <cstdint>
#include <string>
#include <string_view>

namespace mbs {

// The plots' palette.
inline constexpr const char* kSvgInk = "#222222";                          // text and the default fill
inline constexpr const char* kSvgGrey = "#666666";                         // frames, secondary text
inline constexpr const char* kSvgGrid = "#e4e4e4";                         // grid lines
inline constexpr const char* kSvgPointColour[2] = {"#1f4e8c", "#7fa7d9"};  // dots; alternate chromosomes
inline constexpr const char* kSvgCurveColour = "#c8102e";                  // curves and fitted lines

// One SVG document, element by element. Texts are written as given: text from an input
// file goes through xml_text first.
class SvgWriter {
 public:
  // The XML declaration, the svg element of width x height pixels, its title and a white
  // background.
  SvgWriter(int width, int height, const std::string& title);

  // Any element, printf-style, for the ones a plot draws in a form of its own.
  [[gnu::format(printf, 2, 3)]] void add(const char* format, ...);

  // A line from (x1, y1) to (x2, y2); extra: more attributes, each after a blank; clip:
  // the id of a clip path to cut it to, or none.
  void line(double x1, double y1, double x2, double y2, const char* stroke, const char* extra = "",
            const char* clip = nullptr);
  // An unfilled rectangle: the frame of a plot area.
  void frame(double x, double y, double width, double height, const char* stroke);
  // A rectangular clip path named id.
  void clip_rect(const char* id, double x, double y, double width, double height);
  // Text anchored at (x, y) ("start", "middle" or "end"); extra: more attributes.
  void text(double x, double y, const char* anchor, const std::string& content, const char* extra = "");
  // A label turned to read upwards, centred on (x, y).
  void vertical_text(double x, double y, const std::string& content, const char* colour);

  // An unfilled path: begin_path, then dots or points, then end_path. style: the attributes
  // after the stroke colour, each after a blank.
  void begin_path(const char* stroke, const char* style);
  void dot(double x, double y);                    // a round dot, as wide as the stroke
  void point(char command, double x, double y);   // 'M' moves to (x, y), 'L' draws to it
  void end_path();

  // The closing tag; the document as a whole.
  std::string finish();

 private:
  std::string svg_;
};

// Text from an input file as SVG text: at most max_length bytes ("..." added when cut),
// markup characters escaped, control bytes and bytes outside ASCII replaced by '?', so
// that the file stays well-formed UTF-8 XML.
std::string xml_text(std::string_view text, std::size_t max_length = 24);

// 1234567 as "1,234,567".
std::string grouped(std::int64_t value);

// A round step for an axis (1, 2 or 5 times a power of ten) giving about `target`
// intervals over range; 1 for a range that is not positive and finite.
double nice_step(double range, int target);

// An axis value with as many decimals as its step needs, and never "-0".
std::string tick_label(double value, double step);

// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string printf_text(const char* format, ...);

// The directory of the plots, made when missing (one that exists is reused; one made by
// this run is removed again when the run fails).
void make_plot_directory();

// plots/<name>, written whole or not at all, like every other output file.
void write_plot_file(const std::string& name, const std::string& svg);

}  // namespace mbs

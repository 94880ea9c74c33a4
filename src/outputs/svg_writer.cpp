// Every element goes through one vsnprintf into a stack buffer; only a text longer than
// the buffer (a long title or label) takes a second, allocated pass.
#include "outputs/svg_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/file_names.h"
#include "core/io_error.h"
#include "core/pending_outputs.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

constexpr const char* kFont = "DejaVu Sans,Verdana,Arial,sans-serif";

// The text is formatted into the buffer first, and the length vsnprintf returns decides whether
// that was enough: 511 bytes fit, while 512 need the second pass because the closing null takes
// one. The first pass uses up args, so the second must read from the copy. A negative length, a
// formatting error, appends nothing.
void append_v(std::string& out, const char* format, va_list args) {
  char buffer[512];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof buffer) {
    out.append(buffer, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    std::string long_text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(long_text.data(), long_text.size(), format, again);
    out.append(long_text.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
}

}  // namespace

// Leaves the svg element open; finish() closes it, so every other element has to be added in
// between.
SvgWriter::SvgWriter(int width, int height, const std::string& title) {
  svg_.reserve(64 * 1024);
  add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
      "font-family=\"%s\" font-size=\"12\" fill=\"%s\">\n",
      width, height, width, height, kFont, kSvgInk);
  add("<title>%s</title>\n", title.c_str());
  add("<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", width, height);
}

void SvgWriter::add(const char* format, ...) {
  va_list args;
  va_start(args, format);
  append_v(svg_, format, args);
  va_end(args);
}

void SvgWriter::line(double x1, double y1, double x2, double y2, const char* stroke, const char* extra,
                     const char* clip) {
  // The opening of the tag and its remaining attributes are two add calls, so nothing may be
  // written between them.
  if (clip != nullptr) add("<line clip-path=\"url(#%s)\"", clip);
  else add("<line");
  add(" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"%s/>\n", x1, y1, x2, y2, stroke, extra);
}

void SvgWriter::frame(double x, double y, double width, double height, const char* stroke) {
  add("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"%s\"/>\n", x, y, width, height,
      stroke);
}

void SvgWriter::clip_rect(const char* id, double x, double y, double width, double height) {
  add("<clipPath id=\"%s\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/></clipPath>\n", id, x, y, width,
      height);
}

void SvgWriter::text(double x, double y, const char* anchor, const std::string& content, const char* extra) {
  add("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\"%s>%s</text>\n", x, y, anchor, extra, content.c_str());
}

// The label is drawn at its own origin, turned there and then moved. Given as x and y attributes,
// the position would be rotated too, about the corner of the canvas.
void SvgWriter::vertical_text(double x, double y, const std::string& content, const char* colour) {
  add("<text transform=\"translate(%.1f %.1f) rotate(-90)\" text-anchor=\"middle\" fill=\"%s\">%s</text>\n", x, y,
      colour, content.c_str());
}

// The d attribute stays open, so only dot and point may follow until end_path closes the quote and
// the tag.
void SvgWriter::begin_path(const char* stroke, const char* style) {
  add("<path fill=\"none\" stroke=\"%s\"%s d=\"", stroke, style);
}

// A segment of length zero shows only through its line caps, so the path's style must set a round
// stroke-linecap.
void SvgWriter::dot(double x, double y) { add("M%.0f %.0fh0", x, y); }

void SvgWriter::point(char command, double x, double y) { add("%c%.1f %.1f", command, x, y); }

void SvgWriter::end_path() { add("\"/>\n"); }

std::string SvgWriter::finish() {
  add("</svg>");
  // The text is moved out, so the writer is not to be used afterwards.
  return std::move(svg_);
}

// The limit counts input bytes before escaping: 24 ampersands come out as 120 bytes.
std::string xml_text(std::string_view text, std::size_t max_length) {
  std::string out;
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

std::string grouped(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 the commas fall before the digits at 1 and 4, where 6 and 3 digits remain.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

// Rounds the raw step up: range 10 with target 6 gives 1.67, hence step 2 and five intervals. The
// negated test also catches NaN.
double nice_step(double range, int target) {
  if (!(range > 0.0) || !std::isfinite(range)) return 1.0;
  const double raw = range / target;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / magnitude;
  return (f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0) * magnitude;
}

std::string tick_label(double value, double step) {
  // Step 0.5 gives one decimal, step 20 none. The 1e-9 keeps a power of ten whose logarithm lands
  // just below a whole number from gaining a decimal.
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  if (std::fabs(value) < step * 1e-6) value = 0.0;  // no "-0.00"
  return printf_text("%.*f", decimals, value);
}

std::string printf_text(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  append_v(out, format, args);
  va_end(args);
  return out;
}

void make_plot_directory() {
  if (::mkdir(files::kPlots.name, 0777) == 0) {
    note_new_folder(full_path(files::kPlots.name));
  } else if (errno != EEXIST) {
    fail_io(IoErrorCode::open_failure, files::kPlots.unit, files::kPlots.name, errno);
  }
}

// The directory must exist by now, so make_plot_directory is called first.
void write_plot_file(const std::string& name, const std::string& svg) {
  OutputUnit unit(files::kPlots.unit, std::string(files::kPlots.name) + "/" + name);
  unit.write_line(svg);
  unit.close();
}

}  // namespace mbs

// The pieces the plots are drawn with: escaping, axis numbers and the element texts, as
// tables of one-line cases.
#include "outputs/svg_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/io_error.h"
#include "core/pending_outputs.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::WorkingScratchDir;

// The limit counts characters of the input, not of the escaped result: four ampersands cut at 2
// give two whole entities and then the dots. A text of exactly max_length is kept as it is, and a
// cut one gets its three dots on top of the limit. Bytes are replaced one by one, so the two bytes
// of a single accented letter give two question marks.
TEST(SvgText, MarkupIsEscapedAndForeignBytesReplaced) {
  const struct {
    std::string text;
    std::size_t max_length;
    std::string expected;
  } cases[] = {
      {"chr1", 24, "chr1"},
      {"<&\"'>", 24, "&lt;&amp;&quot;&apos;&gt;"},
      {"a\x01\tb\x7f\xc3\xa9", 24, "a??b???"},
      {"abcdefghij", 8, "abcdefgh..."},
      {"abcdefgh", 8, "abcdefgh"},
      {"&&&&", 2, "&amp;&amp;..."},
      {"", 8, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_text(c.text, c.max_length), c.expected) << c.text;
}

// The minus sign is not counted as a digit, and no comma comes before the first group, as in
// 100,000 and -45,000.
TEST(SvgText, ThousandsAreGrouped) {
  const struct {
    std::int64_t value;
    const char* expected;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-45000, "-45,000"},
               {100000, "100,000"}};
  for (const auto& c : cases) EXPECT_EQ(grouped(c.value), c.expected) << c.value;
}

// The raw step, range / target, is rounded up to the next 1, 2 or 5 times a power of ten: 7 / 5 =
// 1.4 gives 2, 13 / 5 = 2.6 gives 5, and 5 / 5 = 1 stays 1. A range that is zero, negative,
// infinite or not a number falls back to a step of 1.
TEST(SvgAxes, StepsAreOneTwoOrFiveTimesAPowerOfTen) {
  const struct {
    double range;
    int target;
    double expected;
  } cases[] = {
      {10.0, 5, 2.0},  {7.0, 5, 2.0},  {5.0, 5, 1.0},  {0.07, 6, 0.02},  {800000.0, 8, 100000.0},
      {13.0, 5, 5.0},  {0.0, 5, 1.0},  {-3.0, 5, 1.0}, {std::nan(""), 5, 1.0},
      {std::numeric_limits<double>::infinity(), 5, 1.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(nice_step(c.range, c.target), c.expected) << c.range << " / " << c.target;
}

// The step sets the decimals, not the value: 20 by 5 has none, 0.25 by 0.05 has two. Thousands are
// not grouped here, so 100000 has no comma.
TEST(SvgAxes, TickLabelsHaveTheDecimalsOfTheirStep) {
  const struct {
    double value, step;
    const char* expected;
  } cases[] = {
      {0.0, 1.0, "0"},        {20.0, 5.0, "20"},     {0.5, 0.1, "0.5"},   {0.25, 0.05, "0.25"},
      {-1e-12, 0.01, "0.00"},  // no "-0.00"
      {-0.3, 0.1, "-0.3"},     {100000.0, 100000.0, "100000"},
  };
  for (const auto& c : cases) EXPECT_EQ(tick_label(c.value, c.step), c.expected) << c.value << " by " << c.step;
}

// Coordinates are rounded to one decimal: 2.25 is an exact tie and goes to the even 2.2, while
// 20.05 is held slightly above its decimal value and goes to 20.1. The text element writes its
// content as given, so the caller must escape it first; a second escaping would show in the
// expected ampersand.
TEST(SvgWriterElements, EachElementIsWrittenExactly) {
  const struct {
    const char* title;
    void (*draw)(SvgWriter&);
    const char* expected;
  } cases[] = {
      {"line", [](SvgWriter& s) { s.line(1, 2.25, 3.5, 4, "#111"); },
       "<line x1=\"1.0\" y1=\"2.2\" x2=\"3.5\" y2=\"4.0\" stroke=\"#111\"/>\n"},
      {"line with attributes", [](SvgWriter& s) { s.line(0, 0, 1, 1, "red", " stroke-width=\"2\""); },
       "<line x1=\"0.0\" y1=\"0.0\" x2=\"1.0\" y2=\"1.0\" stroke=\"red\" stroke-width=\"2\"/>\n"},
      {"clipped line", [](SvgWriter& s) { s.line(0, 0, 1, 1, "red", "", "plot"); },
       "<line clip-path=\"url(#plot)\" x1=\"0.0\" y1=\"0.0\" x2=\"1.0\" y2=\"1.0\" stroke=\"red\"/>\n"},
      {"frame", [](SvgWriter& s) { s.frame(80, 84, 840, 300, "#666666"); },
       "<rect x=\"80.0\" y=\"84.0\" width=\"840.0\" height=\"300.0\" fill=\"none\" stroke=\"#666666\"/>\n"},
      {"clip path", [](SvgWriter& s) { s.clip_rect("plot", 1, 2, 3, 4); },
       "<clipPath id=\"plot\"><rect x=\"1.0\" y=\"2.0\" width=\"3.0\" height=\"4.0\"/></clipPath>\n"},
      {"text", [](SvgWriter& s) { s.text(10, 20.05, "end", "a &amp; b", " fill=\"red\""); },
       "<text x=\"10.0\" y=\"20.1\" text-anchor=\"end\" fill=\"red\">a &amp; b</text>\n"},
      {"vertical text", [](SvgWriter& s) { s.vertical_text(24, 366, "up", "#222222"); },
       "<text transform=\"translate(24.0 366.0) rotate(-90)\" text-anchor=\"middle\" fill=\"#222222\">up</text>\n"},
      {"dots",
       [](SvgWriter& s) {
         // The dots between begin_path and end_path share one d attribute. Each is a move to
         // whole-number coordinates and a stroke of length zero, which keeps a dot to a few bytes.
         s.begin_path("blue", " stroke-width=\"3\"");
         s.dot(81, 383.4);
         s.dot(2.5, 3);
         s.end_path();
       },
       "<path fill=\"none\" stroke=\"blue\" stroke-width=\"3\" d=\"M81 383h0M2 3h0\"/>\n"},
      {"curve",
       [](SvgWriter& s) {
         s.begin_path("red", "");
         s.point('M', 1, 2);
         s.point('L', 3.25, 4);
         s.end_path();
       },
       "<path fill=\"none\" stroke=\"red\" d=\"M1.0 2.0L3.2 4.0\"/>\n"},
      {"any element", [](SvgWriter& s) { s.add("<circle r=\"%d\"/>\n", 8); }, "<circle r=\"8\"/>\n"},
  };
  // An empty drawing gives the text that all cases share. With its closing tag taken off, the rest
  // must stand before each element, so stray output fails a case too. The writers in the loop need
  // the same size and title as this one.
  const std::string prolog = SvgWriter(10, 20, "t").finish();
  const std::string body_start = prolog.substr(0, prolog.size() - std::string("</svg>").size());
  for (const auto& c : cases) {
    SvgWriter svg(10, 20, "t");
    c.draw(svg);
    EXPECT_EQ(svg.finish(), body_start + c.expected + "</svg>") << c.title;
  }
}

TEST(SvgWriterElements, TheDocumentHasItsSizeTitleAndBackground) {
  EXPECT_EQ(SvgWriter(640, 680, "Trait 1").finish(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"680\" viewBox=\"0 0 640 680\" "
            "font-family=\"DejaVu Sans,Verdana,Arial,sans-serif\" font-size=\"12\" fill=\"#222222\">\n"
            "<title>Trait 1</title>\n"
            "<rect width=\"640\" height=\"680\" fill=\"white\"/>\n"
            "</svg>");
}

// Longer than the writer's stack buffer: the text still arrives whole.
TEST(SvgWriterElements, ALongTextIsWrittenWhole) {
  const std::string long_label(2000, 'x');
  SvgWriter svg(1, 1, "t");
  svg.text(0, 0, "start", long_label);
  // The label is searched for with the characters on both sides of it, so a cut at either end
  // fails.
  EXPECT_NE(svg.finish().find(">" + long_label + "</text>"), std::string::npos);
  EXPECT_EQ(printf_text("%s|%d", long_label.c_str(), 7), long_label + "|7");
}

TEST(PlotFiles, AreWrittenIntoThePlotDirectory) {
  WorkingScratchDir scratch;
  make_plot_directory();
  make_plot_directory();  // an existing directory is reused
  // The text is given without a final newline and the file ends with one.
  write_plot_file("a.svg", "<svg/>");
  publish_outputs();
  EXPECT_EQ(scratch.read("plots/a.svg"), "<svg/>\n");
}

TEST(PlotFiles, AFileInPlaceOfTheDirectoryFailsOnThePlotUnit) {
  WorkingScratchDir scratch;
  scratch.write("plots", "not a directory\n");
  // Outside the try block, so this call must not throw although a file holds the name; the error
  // has to come from writing or publishing.
  make_plot_directory();
  try {
    write_plot_file("a.svg", "<svg/>");
    publish_outputs();
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_NE(std::string(e.what()).find("unit 58"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace mbs

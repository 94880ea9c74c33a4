/*
 * Checks the HTML report as text: the page is built from a filled ReportData and searched for the
 * exact cells, headings and sentences it should hold. Most tests start from one Sample, then
 * change its data and build the page again, so later checks in a test rest on the earlier changes.
 * The histogram and the inlining of SVG are also tested alone. The last test follows the page to
 * disk, where it appears only once the run's outputs are published.
 */
#include "outputs/report_page.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/pending_outputs.h"
#include "outputs/svg_writer.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::WorkingScratchDir;

// The regions refer to these loci by index from 0. The name with <, & and > shows whether names
// are escaped in the page.
const std::vector<MapLocus> kMap = {{"1", "first", 0.0, 1000}, {"1", "second", 0.0, 2000},
                                    {"2", "lead<&>", 0.0, 500}, {"2", "fourth", 0.0, 1500}};

// Two traits, five animals of the genotype file, a validation report and two regions.
struct Sample {
  // One row per trait and one column per animal.
  Array2<double> gebv{2, 5};
  ReportData data;
  Sample() {
    for (std::int64_t a = 0; a < 5; ++a) {
      gebv.at(0, a) = static_cast<double>(5 - a);  // 5 4 3 2 1
      // Trait 2 gets 0, 0.5, 1, 1.5 and 2.
      gebv.at(1, a) = 0.5 * static_cast<double>(a);
    }
    data.date = "2026-01-02 03:04:05 UTC";
    // A size of -1 stands for a file whose size could not be had; the page prints "unknown" for
    // it.
    data.inputs = {{"marker_backsolve.inp", 61}, {"dgv<1>&.txt", 45000}, {"gone.txt", -1}};
    data.options = {{"--map", "chip.map"}, {"--report", "yes"}};
    data.counts = {{"Loci", "4"}, {"Traits", "2"}};
    data.steps = {{"Done computing SNP-effects", 1.25, 2.5}};
    data.warnings = {"Warning: a <odd> line"};
    data.log_lines = 3;
    data.n_traits = 2;
    data.fits = {{0.98765449, 1.23456789, -0.25}, {-0.5, 2.0, 1e-7}};
    data.n_paired = 1000;
    data.genome = true;
    // Trait, first locus, last locus, lead locus and share in percent, all indices from 0. The
    // second region is trait 2, loci 3 to 4, led by locus 3 with 40 %.
    data.regions = {{0, 0, 1, 1, 12.5}, {1, 2, 3, 2, 40.0}};
    data.map = kMap;
    data.region_rule = "Candidate regions: the windows reaching 1 %.";
    // The data point at this object's own array, so the Sample must live as long as its data are
    // used, and a copy would still point at the first one's array.
    data.gebv = &gebv;
  }
};

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search goes on one character after each hit, so overlapping hits count too.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every id the page defines, and every url(#...) it refers to.
void expect_ids_unique_and_resolved(const std::string& html) {
  // A multiset keeps repeated ids, so a count of 2 reveals one defined twice. Two drawings on one
  // page could otherwise clash and a reference reach the wrong one.
  std::multiset<std::string> ids;
  // The leading space keeps out attributes whose names merely end in "id".
  const std::regex id(" id=\"([^\"]*)\"");
  for (std::sregex_iterator it(html.begin(), html.end(), id), end; it != end; ++it) ids.insert((*it)[1]);
  for (const std::string& name : ids) EXPECT_EQ(ids.count(name), 1u) << "id " << name << " defined twice";
  const std::regex url("url\\(#([^)]*)\\)");
  for (std::sregex_iterator it(html.begin(), html.end(), url), end; it != end; ++it)
    EXPECT_EQ(ids.count((*it)[1]), 1u) << "url(#" << (*it)[1] << ") names no id";
}

TEST(ReportHtml, OnePageOfFourSectionsWithNothingToFetch) {
  Sample sample;
  for (const bool plots : {false, true}) {
    sample.data.plots = plots;
    // Two small drawings stand in for the validation plots; the page adds the histograms itself
    // from the breeding values.
    if (plots) sample.data.validation_svgs = {SvgWriter(10, 10, "a").finish(), SvgWriter(10, 10, "b").finish()};
    const std::string html = report_html(sample.data);
    SCOPED_TRACE(plots ? "with plots" : "without plots");
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">")) << html;
    EXPECT_TRUE(html.ends_with("</body>\n</html>"));
    // Each section must begin after the one before it, so this checks the order as well as the
    // presence.
    std::size_t at = 0;
    for (const char* section : {"id=\"run\"", "id=\"validation\"", "id=\"genome\"", "id=\"animals\""}) {
      const std::size_t found = html.find(section);
      ASSERT_NE(found, std::string::npos) << section;
      EXPECT_GT(found, at) << section << " out of order";
      at = found;
    }
    // "<section" does not match inside "</section>", so the two counts are of opening and closing
    // tags.
    EXPECT_EQ(count_of(html, "<section"), count_of(html, "</section>"));
    EXPECT_EQ(count_of(html, "<table"), count_of(html, "</table>"));
    // Readable offline: no script, nothing loaded from a file or the network.
    for (const char* fetching : {"<script", "src=", "href=", "@import", "<link", "<img", "<object", "<iframe"})
      EXPECT_EQ(html.find(fetching), std::string::npos) << fetching;
    // If both counts agree, every "http" in the page belongs to a namespace declaration, which a
    // browser does not fetch.
    EXPECT_EQ(count_of(html, "http"), count_of(html, "xmlns=\"http://www.w3.org/2000/svg\"")) << "only SVG's namespace";
    // Without plots, tables only; with them the two validation plots and a histogram per trait.
    EXPECT_EQ(count_of(html, "<svg "), plots ? 4u : 0u);
    EXPECT_EQ(html.find("<?xml"), std::string::npos);
    expect_ids_unique_and_resolved(html);
  }
}

TEST(ReportHtml, ValidationFiguresAsStandardOutputPrintsThem) {
  Sample sample;
  // 0.98765449 rounds down to 0.987654, 1.23456789 rounds up to 1.234568, and 1e-7 shows as
  // 0.000000.
  const std::string html = report_html(sample.data);
  // F10.6, the validation report's own format, without its padding.
  for (const char* figure : {"<td class=\"n\">0.987654</td>", "<td class=\"n\">1.234568</td>",
                             "<td class=\"n\">-0.250000</td>", "<td class=\"n\">-0.500000</td>",
                             "<td class=\"n\">2.000000</td>", "<td class=\"n\">0.000000</td>"})
    EXPECT_NE(html.find(figure), std::string::npos) << figure;
  EXPECT_NE(html.find("1,000 animals paired by ID"), std::string::npos);

  sample.data.fits.clear();
  EXPECT_NE(report_html(sample.data).find("<p>No validation report in this run.</p>"), std::string::npos);
}

TEST(ReportHtml, RunSectionEscapesWhatTheRunRead) {
  const Sample sample;
  // 45,000 bytes are 45,000 / 1024 = 43.9 KiB; 61 bytes are below one KiB and get no second
  // figure.
  const std::string html = report_html(sample.data);
  for (const char* text : {"<td>dgv&lt;1&gt;&amp;.txt</td><td class=\"n\">43.9 KiB (45,000 bytes)</td>",
                           "<td>marker_backsolve.inp</td><td class=\"n\">61 bytes</td>",
                           "<td>gone.txt</td><td class=\"n\">unknown</td>",
                           "<tr><th scope=\"row\">--map</th><td>chip.map</td></tr>",
                           "<td>Done computing SNP-effects</td><td class=\"n\">1.250</td><td class=\"n\">2.500</td>",
                           "<li>Warning: a &lt;odd&gt; line</li>", "holds 3 lines."})
    EXPECT_NE(html.find(text), std::string::npos) << text;
}

TEST(ReportHtml, TopRegionsByShareTheLargestFirst) {
  Sample sample;
  sample.data.regions.clear();
  // Twelve regions of trait 1 in genome order with shares 1 ... 12 %; one of trait 2.
  for (int k = 0; k < 12; ++k) sample.data.regions.push_back({0, k % 4, k % 4, k % 4, 1.0 + k});
  sample.data.regions.push_back({1, 2, 3, 2, 40.0});
  const std::string html = report_html(sample.data);
  const std::size_t trait1 = html.find("Trait 1: top regions (10 of 12)");
  const std::size_t trait2 = html.find("Trait 2: top regions (1 of 1)");
  ASSERT_NE(trait1, std::string::npos);
  ASSERT_NE(trait2, std::string::npos);
  // Cut off before trait 2's heading, so its rows cannot satisfy the checks on trait 1.
  const std::string table1 = html.substr(trait1, trait2 - trait1);
  std::size_t at = 0;
  // Ten of twelve regions are shown, shares 12 down to 3. The search text includes the end of the
  // row, so that it matches the share and not another column with the same number.
  for (int share = 12; share >= 3; --share) {
    const std::size_t found = table1.find("<td class=\"n\">" + std::to_string(share) + "</td></tr>");
    ASSERT_NE(found, std::string::npos) << share;
    EXPECT_GT(found, at) << share << " % out of order";
    at = found;
  }
  EXPECT_EQ(table1.find("<td class=\"n\">2</td></tr>"), std::string::npos) << "the 11th region is left out";
  // Share 12 is region k = 11: locus 4, chromosome 2.
  EXPECT_NE(table1.find("<tr><td>2</td><td class=\"n\">1,500</td><td class=\"n\">1,500</td><td class=\"n\">4&#8211;4</td>"
                        "<td>fourth</td><td class=\"n\">12</td></tr>"),
            std::string::npos)
      << table1;
  EXPECT_NE(html.find("<td>lead&lt;&amp;&gt;</td><td class=\"n\">40</td>", trait2), std::string::npos);

  sample.data.map = {};  // no map: the locus instead of the variant
  EXPECT_NE(report_html(sample.data).find("<td>locus 3</td><td class=\"n\">40</td>"), std::string::npos);
  // The data change step by step from here: the map is already empty, then the regions go, then
  // the genome part itself.
  sample.data.regions.clear();
  EXPECT_NE(report_html(sample.data).find("<p>No candidate region for trait 1.</p>"), std::string::npos);
  sample.data.genome = false;
  EXPECT_NE(report_html(sample.data).find("No SNP effects to place on the genome"), std::string::npos);
}

TEST(ReportHtml, DistributionOfTheBreedingValues) {
  Sample sample;
  // Trait 1 has mean 3 and squared deviations adding to 10, so its standard deviation is the root
  // of 10 / 4, 1.58114. The 5 % quantile lies 0.05 * 4 = 0.2 steps above the lowest value, giving
  // 1.2, and the 95 % one lies as far below the highest, 4.8. Trait 2 has steps of 0.5, hence 0.1
  // and 1.9.
  const std::string html = report_html(sample.data);
  // Trait 1: 1 ... 5; trait 2: 0, 0.5, ..., 2. Quantiles interpolate between neighbours.
  EXPECT_NE(html.find("<tr><td>1</td><td class=\"n\">5</td><td class=\"n\">3</td><td class=\"n\">1.58114</td>"
                      "<td class=\"n\">1</td><td class=\"n\">1.2</td><td class=\"n\">3</td><td class=\"n\">4.8</td>"
                      "<td class=\"n\">5</td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr><td>2</td><td class=\"n\">5</td><td class=\"n\">1</td><td class=\"n\">0.790569</td>"
                      "<td class=\"n\">0</td><td class=\"n\">0.1</td><td class=\"n\">1</td><td class=\"n\">1.9</td>"
                      "<td class=\"n\">2</td></tr>"),
            std::string::npos);
  // Without breeding values the whole section goes, whereas a run without a validation report
  // keeps its section with a sentence in it.
  sample.data.gebv = nullptr;  // no genotype file
  EXPECT_EQ(report_html(sample.data).find("id=\"animals\""), std::string::npos);
}

TEST(BreedingValueHistogram, BarsCountTheAnimals) {
  // Four animals at 0 and one at 10, the values of trait 2 of an animal-major array.
  const double values[] = {9, 0, 9, 0, 9, 0, 9, 0, 9, 10};
  // Starts at the trait's first value and takes every second one, five in all; trait index 1 is
  // titled "Trait 2". The 9s belong to the other trait and would change the bars if they were
  // read.
  const std::string svg = breeding_value_histogram_svg(values + 1, 2, 5, 1);
  EXPECT_NE(svg.find("Trait 2: breeding values of 5 animals"), std::string::npos);
  std::vector<double> heights;
  // The fill colour picks out the bars from other rectangles in the drawing.
  const std::regex bar("<rect x=\"[0-9.]+\" y=\"[0-9.]+\" width=\"[0-9.]+\" height=\"([0-9.]+)\" fill=\"#1f4e8c\"");
  for (std::sregex_iterator it(svg.begin(), svg.end(), bar), end; it != end; ++it) heights.push_back(std::stod((*it)[1]));
  // Two bars only: the empty classes between 0 and 10 draw none. Four animals give the full height
  // of 200 and one gives a quarter of it, 50.
  ASSERT_EQ(heights.size(), 2u) << svg;
  EXPECT_EQ(heights[0], 200.0);  // the plot's height: the tallest bar
  EXPECT_EQ(heights[1], 50.0);
  // One value only: a bar, no division by a zero range.
  const double one = 3.0;
  EXPECT_NE(breeding_value_histogram_svg(&one, 1, 1, 0).find("height=\"200.0\" fill="), std::string::npos);
}

TEST(InlineSvg, NoDeclarationTextStyleOnTheRootIdsPrefixed) {
  SvgWriter writer(100, 50, "t");
  // The clip rectangle defines the id "plot" and the line below refers to it; inlining must prefix
  // both, or the reference would lose its target.
  writer.clip_rect("plot", 0, 0, 10, 10);
  writer.line(0, 0, 5, 5, kSvgInk, "", "plot");
  const std::string svg = inline_svg(writer.finish(), "f2-");
  EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\" "
                              "viewBox=\"0 0 100 50\" style=\"font-family:DejaVu Sans,Verdana,Arial,sans-serif;"
                              "font-size:12px;fill:#222222;\">\n"))
      << svg;
  EXPECT_NE(svg.find("<clipPath id=\"f2-plot\">"), std::string::npos) << svg;
  EXPECT_NE(svg.find("clip-path=\"url(#f2-plot)\""), std::string::npos) << svg;
  EXPECT_EQ(svg.find("\"plot\""), std::string::npos);
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
}

TEST(WriteReportFile, PublishedWithTheRunsOtherOutputs) {
  WorkingScratchDir scratch;
  const Sample sample;
  // Writing only prepares the file; publish_outputs puts it under its final name, so a run that
  // stops earlier leaves no new report.
  write_report_file(sample.data);
  EXPECT_FALSE(scratch.exists("report.html")) << "before the run has succeeded";
  publish_outputs();
  // The file ends with a line feed that report_html itself does not give.
  EXPECT_EQ(scratch.read("report.html"), report_html(sample.data) + "\n");
}

}  // namespace
}  // namespace mbs

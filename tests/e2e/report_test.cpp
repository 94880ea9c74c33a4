// --report through the executable on a run like the demo's (a computing run with the
// validation report and plots beside last month's evaluation, then the young animals from
// its stored effects without plots): the page is valid HTML to Debian's tidy, and headless
// Chromium draws it, logs no console message, loads nothing but the page itself, and shows
// standard output's correlations, SNP-regions.txt's lead variants and SNP-changes.txt's
// figures. Without tidy or Chromium those checks say so and are skipped. --previous names
// exactly the loci that changed. A run that stops publishes no page.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "e2e/demo_data.h"
#include "support/run_program.h"
#include "support/svg_check.h"

namespace mbs::testing::e2e {
namespace {

namespace fs = std::filesystem;

const char* const kTidy = "/usr/bin/tidy";
const char* const kChromium = "/usr/bin/chromium";

// The demo's map: five chromosomes of equal length, a locus every 20 kb.
std::string demo_map(int n_loci) {
  std::string text;
  const int per = n_loci / 5;
  for (int i = 0; i < n_loci; ++i) {
    text += std::to_string(1 + i * 5 / n_loci) + " snp" + std::to_string(i + 1) + " 0 " +
            std::to_string((i % per) * 20000 + 5000) + "\n";
  }
  return text;
}

// A parameter file's text with "no" genotype file on line 2.
std::string without_genotype_file(const std::string& parameters) {
  const std::size_t line2 = parameters.find('\n') + 1;
  return parameters.substr(0, line2) + "no" + parameters.substr(parameters.find('\n', line2));
}

// The two runs, made once for every test here.
struct DemoRuns {
  ScratchDir dir;         // run 1: back-solves, validates, plots
  ScratchDir young;       // run 2: the young animals from the stored effects, tables only
  RunResult computing;
  RunResult stored;
};

const DemoRuns& demo_runs() {
  static const std::unique_ptr<DemoRuns> runs = [] {
    auto r = std::make_unique<DemoRuns>();
    // Last month's evaluation, as the demo makes it: the same simulation on 900 animals.
    ScratchDir last;
    generate(last, {"--animals", "900", "--young", "0", "--snps", "5000", "--traits", "2", "--seed", "1"});
    last.write("marker_backsolve.inp", without_genotype_file(last.read("marker_backsolve.inp")));
    const RunResult last_run = run_program(last, MBS_BINARY, {});
    EXPECT_EQ(last_run.exit_status, 0) << last_run.out << last_run.err;
    generate(r->dir, {"--animals", "1000", "--young", "200", "--snps", "5000", "--traits", "2", "--seed", "1"});
    r->dir.write("chip.map", demo_map(5000));
    if (last.exists("SNP-effects.txt")) fs::copy_file(last / "SNP-effects.txt", r->dir / "last-SNP-effects.txt");
    const std::vector<std::string> options = {"--map", "chip.map", "--window", "1Mb", "--window-step", "--regions",
                                              "--region-threshold", "1.3", "--report"};
    std::vector<std::string> with_plots = options;
    with_plots.insert(with_plots.end(), {"--plots", "--previous", "last-SNP-effects.txt"});
    r->computing = run_program(r->dir, MBS_BINARY, with_plots);
    for (const char* name : {"ZPZZP-1_first_10_lines.txt", "genotype_statistics.txt", "SNP-effects.txt",
                             "young_fixed.txt", "chip.map"})
      fs::copy_file(r->dir / name, r->young / name);
    fs::copy_file(r->dir / "stored.inp", r->young / "marker_backsolve.inp");
    r->stored = run_program(r->young, MBS_BINARY, options);
    return r;
  }();
  return *runs;
}

// Per trait, standard output's correlation as printed (" Correlation for trait   1, is:  0.999999").
std::vector<std::string> printed_correlations(const std::string& out) {
  std::vector<std::string> values;
  for (std::string_view line : split_lines(out)) {
    if (line.find(" Correlation for trait") == std::string_view::npos) continue;
    const std::vector<std::string_view> words = split_words(line);
    values.emplace_back(words.back());
  }
  return values;
}

// "5000" as the page shows counts: "5,000".
std::string grouped_digits(const std::string& digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Per trait, the lead variant of its region of largest share in SNP-regions.txt.
std::map<std::string, std::string> top_lead_variants(const std::string& regions) {
  std::map<std::string, std::string> lead;
  std::map<std::string, double> largest;
  const std::vector<std::string_view> lines = split_lines(regions);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    std::vector<std::string> fields;
    std::string_view line = lines[i];
    for (std::size_t at = 0;;) {
      const std::size_t end = line.find('\t', at);
      fields.emplace_back(line.substr(at, end - at));
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
    if (fields.size() != 10) continue;
    const double share = std::stod(fields[9]);
    if (!largest.contains(fields[0]) || share > largest[fields[0]]) {
      largest[fields[0]] = share;
      lead[fields[0]] = fields[8];
    }
  }
  return lead;
}

// What tidy finds wrong with a page: its error lines (empty when none) and its status.
RunResult tidy_errors(const ScratchDir& dir, const std::string& page) {
  return run_program(dir, kTidy, {"-errors", "-quiet", page});
}

TEST(ReportPage, BothRunsWriteIt) {
  const DemoRuns& runs = demo_runs();
  ASSERT_EQ(runs.computing.exit_status, 0) << runs.computing.out << runs.computing.err;
  ASSERT_EQ(runs.stored.exit_status, 0) << runs.stored.out << runs.stored.err;
  for (const RunResult* run : {&runs.computing, &runs.stored}) {
    EXPECT_NE(run->out.find(" Start writing the report\n"), std::string::npos);
    EXPECT_NE(run->out.find("s  : Done writing the report\n"), std::string::npos);
  }
  const std::string page = runs.dir.read("report.html");
  const std::string tables = runs.young.read("report.html");
  // Plots: the two validation plots, the two variance plots, the two histograms.
  std::size_t figures = 0;
  for (std::size_t at = page.find("<svg "); at != std::string::npos; at = page.find("<svg ", at + 1)) ++figures;
  EXPECT_EQ(figures, 6u);
  // Without --plots the page keeps its tables: the young animals' distribution and the regions.
  EXPECT_EQ(tables.find("<svg"), std::string::npos);
  EXPECT_NE(tables.find("Breeding values of the 200 animals of the genotype file"), std::string::npos);
  EXPECT_NE(tables.find("Trait 2: top regions"), std::string::npos);
  EXPECT_NE(tables.find("<p>No validation report in this run.</p>"), std::string::npos);
  // Run 1 beside last month's evaluation.
  EXPECT_NE(page.find("<section id=\"changes\">"), std::string::npos);
  EXPECT_EQ(tables.find("<section id=\"changes\">"), std::string::npos);
  // A few MiB at most.
  EXPECT_LT(page.size(), std::size_t{4} << 20);
}

TEST(ReportPage, TidyFindsNoError) {
  if (!fs::exists(kTidy)) GTEST_SKIP() << kTidy << " is not installed (Debian package tidy): the page is not validated";
  const DemoRuns& runs = demo_runs();
  for (const ScratchDir* dir : {&runs.dir, &runs.young}) {
    ASSERT_TRUE(dir->exists("report.html"));
    const RunResult tidy = tidy_errors(*dir, "report.html");
    EXPECT_EQ(tidy.exit_status, 0) << tidy.err;
    EXPECT_EQ(tidy.err, "");
  }
  // The check can fail: an element HTML does not have is an error.
  ScratchDir broken;
  std::string page = runs.dir.read("report.html");
  page.insert(page.find("<h1>"), "<p><blink2>x</blink2></p>\n");
  broken.write("broken.html", page);
  const RunResult tidy = tidy_errors(broken, "broken.html");
  EXPECT_EQ(tidy.exit_status, 2);
  EXPECT_NE(tidy.err.find("Error: <blink2> is not recognized!"), std::string::npos) << tidy.err;
}

// One headless Chromium run on a page of `dir`, with a fresh profile, offline as far as
// its switches go; the browser's log on standard error names every file it loads and
// every console message.
RunResult open_in_chromium(const ScratchDir& dir, const std::string& page, const std::vector<std::string>& action) {
  ScratchDir profile;
  std::vector<std::string> args = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--user-data-dir=" + profile.path().string(), "--enable-logging=stderr", "--v=0",
                                   "--vmodule=file_url_loader_factory=1"};
  args.insert(args.end(), action.begin(), action.end());
  args.push_back("file://" + (dir / page).string());
  return run_program(dir, kChromium, args);
}

// What the page asked for beyond itself, and what it logged to the console, as found in
// the browser's log.
struct PageLoad {
  std::vector<std::string> other_files;
  std::vector<std::string> console;
};
PageLoad page_load(const std::string& log, const std::string& page_url) {
  PageLoad load;
  for (std::string_view line : split_lines(log)) {
    const std::string_view start = "FileURLLoader::Start: ";
    if (const std::size_t at = line.find(start); at != std::string_view::npos) {
      const std::string url(line.substr(at + start.size()));
      if (url != page_url) load.other_files.push_back(url);
    }
    if (line.find(":CONSOLE") != std::string_view::npos) load.console.emplace_back(line);
  }
  return load;
}

// The screenshot: drawn, not blank, with the plots' colours in it.
TEST(ReportPage, ChromiumDrawsThePage) {
  if (!fs::exists(kChromium))
    GTEST_SKIP() << kChromium << " is not installed (Debian package chromium): the page is not opened in a browser";
  const DemoRuns& runs = demo_runs();
  ASSERT_TRUE(runs.dir.exists("report.html"));
  const RunResult shot = open_in_chromium(runs.dir, "report.html", {"--screenshot=" + (runs.dir / "report.png").string(),
                                                                     "--window-size=1200,3000"});
  ASSERT_EQ(shot.exit_status, 0) << shot.err;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string png = (runs.dir / "report.png").string();
  ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str())) << image.message;
  image.format = PNG_FORMAT_RGBA;
  RenderedSvg pixels;  // the screenshot's pixels, checked as a rendered plot's are
  pixels.width = static_cast<int>(image.width);
  pixels.height = static_cast<int>(image.height);
  pixels.rgba.resize(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) << image.message;
  EXPECT_EQ(pixels.width, 1200);
  EXPECT_EQ(pixels.height, 3000);
  const std::int64_t n_pixels = std::int64_t{pixels.width} * pixels.height;
  EXPECT_GT(pixels.count_inked(), n_pixels / 50) << "a blank page";
  EXPECT_GT(pixels.count_near(0x1f4e8c, 30), 1000) << "no dots of the validation plots";
  EXPECT_GT(pixels.count_near(0xc8102e, 30), 100) << "no fitted lines";
}

// No console message, no file loaded but the page, and the page's text as the run printed it.
TEST(ReportPage, ChromiumLoadsNothingElseAndShowsTheRunsFigures) {
  if (!fs::exists(kChromium))
    GTEST_SKIP() << kChromium << " is not installed (Debian package chromium): the page is not opened in a browser";
  const DemoRuns& runs = demo_runs();
  ASSERT_TRUE(runs.dir.exists("report.html"));
  const RunResult dom = open_in_chromium(runs.dir, "report.html", {"--dump-dom"});
  ASSERT_EQ(dom.exit_status, 0) << dom.err;
  const std::string page_url = "file://" + (runs.dir / "report.html").string();
  const PageLoad load = page_load(dom.err, page_url);
  EXPECT_NE(dom.err.find("FileURLLoader::Start: " + page_url), std::string::npos)
      << "the log names no file loaded, so it cannot show a failed one:\n" << dom.err;
  EXPECT_TRUE(load.other_files.empty()) << load.other_files.front();
  EXPECT_TRUE(load.console.empty()) << load.console.front();

  const std::vector<std::string> correlations = printed_correlations(runs.computing.out);
  ASSERT_EQ(correlations.size(), 2u) << runs.computing.out;
  for (std::size_t t = 0; t < correlations.size(); ++t) {
    const std::string row = "<tr><td>" + std::to_string(t + 1) + "</td><td class=\"n\">" + correlations[t] + "</td>";
    EXPECT_NE(dom.out.find(row), std::string::npos) << row;
  }
  const std::map<std::string, std::string> leads = top_lead_variants(runs.dir.read("SNP-regions.txt"));
  ASSERT_EQ(leads.size(), 2u);
  for (const auto& [trait, variant] : leads) {
    // The first row of the trait's table of top regions.
    const std::size_t table = dom.out.find("Trait " + trait + ": top regions");
    ASSERT_NE(table, std::string::npos) << trait;
    const std::size_t first_row_end = dom.out.find("</tr>", dom.out.find("<tbody>", table));
    const std::size_t lead = dom.out.find("<td>" + variant + "</td>", table);
    EXPECT_LT(lead, first_row_end) << "trait " << trait << ": " << variant << " is not the top region's lead";
  }

  // The effects beside last month's, as SNP-changes.txt has them.
  const std::string changes_text = runs.dir.read("SNP-changes.txt");
  const std::vector<std::string_view> changes = split_lines(changes_text);
  ASSERT_GE(changes.size(), 4u);
  for (std::size_t t = 0; t < 2; ++t) {
    std::vector<std::string> fields;
    for (std::string_view f : split_tabs(changes[2 + t])) fields.emplace_back(f);
    ASSERT_EQ(fields.size(), 7u) << changes[2 + t];
    const std::string row = "<tr><td>" + fields[0] + "</td><td class=\"n\">" + grouped_digits(fields[1]) +
                            "</td><td class=\"n\">" + fields[2] + "</td><td class=\"n\">" + fields[3] + "</td>";
    EXPECT_NE(dom.out.find(row), std::string::npos) << row;
  }

  // The log check catches what a broken page asks for: an image that is not there.
  ScratchDir broken;
  std::string page = runs.dir.read("report.html");
  page.insert(page.find("<h1>"), "<p><img src=\"missing.png\" alt=\"\"></p>\n");
  broken.write("broken.html", page);
  const RunResult broken_dom = open_in_chromium(broken, "broken.html", {"--dump-dom"});
  const PageLoad broken_load = page_load(broken_dom.err, "file://" + (broken / "broken.html").string());
  ASSERT_EQ(broken_load.other_files.size(), 1u) << broken_dom.err;
  EXPECT_EQ(broken_load.other_files[0], "file://" + (broken / "missing.png").string());
}

// --previous on the young animals' stored run: against its own effects everything agrees;
// against effects with 1 % of the loci changed and one locus left out, exactly those are named.
TEST(ReportPage, PreviousEffectsBesideTheseOnes) {
  const DemoRuns& runs = demo_runs();
  ASSERT_EQ(runs.stored.exit_status, 0);
  ScratchDir dir;
  for (const char* name : {"ZPZZP-1_first_10_lines.txt", "genotype_statistics.txt", "SNP-effects.txt",
                           "young_fixed.txt", "chip.map", "marker_backsolve.inp"})
    fs::copy_file(runs.young / name, dir / name);
  const std::string effects = runs.young.read("SNP-effects.txt");
  std::string changed_effects, all_loci;  // the second with locus 5000 too
  std::set<std::string> changed;  // locus numbers
  for (std::string_view line : split_lines(effects)) {
    const std::vector<std::string_view> words = split_words(line);
    const int locus = std::stoi(std::string(words[0]));
    std::string kept(line);
    if (locus % 100 == 50) {
      char text[64];
      std::snprintf(text, sizeof text, "%10d%16.8f%16.8f", locus, to_double(words[1]) + 0.001, to_double(words[2]));
      kept = text;
      changed.insert(std::to_string(locus));
    }
    all_loci += kept + "\n";
    if (locus != 5000) changed_effects += kept + "\n";  // locus 5000 only in this evaluation
  }
  ASSERT_EQ(changed.size(), 50u);
  dir.write("same.txt", effects);
  dir.write("changed.txt", changed_effects);

  const std::vector<std::string> options = {"--map", "chip.map", "--regions", "--report", "--previous"};
  std::vector<std::string> same_run = options, changed_run = options;
  same_run.push_back("same.txt");
  changed_run.push_back("changed.txt");
  RunResult run = run_program(dir, MBS_BINARY, same_run);
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("s  : Done comparing SNP-effects with the earlier ones\n"), std::string::npos);
  std::string text = dir.read("SNP-changes.txt");
  std::vector<std::string_view> lines = split_lines(text);
  ASSERT_EQ(lines.size(), 10u) << text;
  EXPECT_EQ(lines[2], "1\t5000\t1.000000\t1.000000\t0.00000000\t0\t1.000000");
  EXPECT_EQ(lines[3], "2\t5000\t1.000000\t1.000000\t0.00000000\t0\t1.000000");
  // The earlier effects scored in the same pass leave the breeding values as they were.
  EXPECT_EQ(dir.read("GEBVs.txt"), runs.young.read("GEBVs.txt"));
  EXPECT_EQ(text.substr(text.find("# loci in one evaluation only")),
            "# loci in one evaluation only: 0 in this one, 0 in the earlier one\n"
            "evaluation\tlocus\tvariant_id\n"
            "# per trait the windows whose share of the trait's variance moved most (at most 10, percent)\n"
            "trait\tfirst_locus\tlast_locus\tfirst_variant_id\tpercent_earlier\tpercent_now\n"
            "# per trait the loci whose effect changed most (at most 100)\n"
            "trait\tlocus\tvariant_id\teffect_earlier\teffect_now\n");
  const std::string same_page = dir.read("report.html");
  EXPECT_NE(same_page.find("<p>Trait 1: no window's share of the variance moved.</p>"), std::string::npos);

  run = run_program(dir, MBS_BINARY, changed_run);
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  text = dir.read("SNP-changes.txt");
  lines = split_lines(text);
  EXPECT_TRUE(lines[2].starts_with("1\t4999\t")) << lines[2];
  EXPECT_EQ(split_tabs(lines[2]).at(5), "50") << lines[2];
  EXPECT_EQ(split_tabs(lines[3]).at(5), "0") << lines[3];
  EXPECT_NE(text.find("evaluation\tlocus\tvariant_id\nthis\t5000\tsnp5000\n#"), std::string::npos) << text;
  std::set<std::string> named;
  bool in_loci = false;
  for (std::string_view line : lines) {
    if (line.starts_with("trait\tlocus\t")) {
      in_loci = true;
      continue;
    }
    if (!in_loci) continue;
    const std::size_t tab = line.find('\t');
    EXPECT_EQ(line.substr(0, tab), "1") << line;
    named.insert(std::string(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1)));
  }
  EXPECT_EQ(named, changed);
  EXPECT_EQ(dir.read("GEBVs.txt"), runs.young.read("GEBVs.txt"));
  const std::string page = dir.read("report.html");
  EXPECT_NE(page.find("<section id=\"changes\">"), std::string::npos);
  EXPECT_NE(page.find("Loci in this evaluation only: 1: 5000 (snp5000)."), std::string::npos);
  if (fs::exists(kTidy)) {
    const RunResult tidy = tidy_errors(dir, "report.html");
    EXPECT_EQ(tidy.exit_status, 0) << tidy.err;
  }
}

// The young animals' breeding values under both sets of effects: their correlation as a
// plain computation finds it from the two GEBVs.txt files, each from a run of its own.
TEST(ReportPage, PreviousBreedingValuesCorrelateAsTheirFilesDo) {
  const DemoRuns& runs = demo_runs();
  ASSERT_EQ(runs.stored.exit_status, 0);
  ScratchDir now, earlier;
  for (const ScratchDir* dir : {&now, &earlier}) {
    for (const char* name : {"ZPZZP-1_first_10_lines.txt", "genotype_statistics.txt", "young_fixed.txt",
                             "marker_backsolve.inp"})
      fs::copy_file(runs.young / name, dir->path() / name);
  }
  // The earlier effects: half of them shrunk, every tenth locus's sign turned, another intercept.
  const std::string effects = runs.young.read("SNP-effects.txt");
  std::string shrunk;
  for (std::string_view line : split_lines(effects)) {
    const std::vector<std::string_view> words = split_words(line);
    const int locus = std::stoi(std::string(words[0]));
    const double factor = locus == 0 ? 1.0 : locus % 10 == 0 ? -1.0 : locus % 2 == 0 ? 0.5 : 1.0;
    char text[64];
    std::snprintf(text, sizeof text, "%10d%16.8f%16.8f", locus, to_double(words[1]) * factor + (locus == 0 ? 3.0 : 0.0),
                  to_double(words[2]) * factor);
    shrunk += std::string(text) + "\n";
  }
  now.write("SNP-effects.txt", effects);
  now.write("earlier.txt", shrunk);
  earlier.write("SNP-effects.txt", shrunk);
  const RunResult both = run_program(now, MBS_BINARY, {"--previous", "earlier.txt"});
  ASSERT_EQ(both.exit_status, 0) << both.out << both.err;
  const RunResult alone = run_program(earlier, MBS_BINARY, {});
  ASSERT_EQ(alone.exit_status, 0) << alone.out << alone.err;
  const FixedRows gebv_now = read_fixed_rows(now, "GEBVs.txt", 2);
  const FixedRows gebv_earlier = read_fixed_rows(earlier, "GEBVs.txt", 2);
  ASSERT_EQ(gebv_now.keys, gebv_earlier.keys);
  ASSERT_EQ(gebv_now.keys.size(), 200u);
  const std::string changes = now.read("SNP-changes.txt");
  const std::vector<std::string_view> lines = split_lines(changes);
  for (int t = 0; t < 2; ++t) {
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (std::size_t a = 0; a < gebv_now.keys.size(); ++a) {
      const double x = gebv_earlier.values[a][t], y = gebv_now.values[a][t];
      n += 1;
      sx += x;
      sy += y;
      sxx += x * x;
      syy += y * y;
      sxy += x * y;
    }
    const double plain = (sxy - sx * sy / n) / std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
    const std::vector<std::string_view> fields = split_tabs(lines.at(2 + t));
    ASSERT_EQ(fields.size(), 7u) << lines.at(2 + t);
    EXPECT_NEAR(to_double(fields[6]), plain, 1.5e-6) << "trait " << t + 1;
    EXPECT_LT(plain, 0.99);  // the effects differ enough to show
  }
}

// --previous-map: an earlier panel that lists the same variants in reverse order, one of
// them renamed. By variant ID the effects agree wholly but for that one, named on both
// sides; by number they do not.
TEST(ReportPage, PreviousMapMatchesLociByVariantId) {
  const DemoRuns& runs = demo_runs();
  ASSERT_EQ(runs.stored.exit_status, 0);
  ScratchDir dir;
  for (const char* name : {"ZPZZP-1_first_10_lines.txt", "genotype_statistics.txt", "SNP-effects.txt",
                           "young_fixed.txt", "chip.map", "marker_backsolve.inp"})
    fs::copy_file(runs.young / name, dir / name);
  constexpr int kLoci = 5000;
  const std::string effects_text = runs.young.read("SNP-effects.txt");
  const std::vector<std::string_view> effects = split_lines(effects_text);
  const std::string map_text = runs.young.read("chip.map");
  const std::vector<std::string_view> map = split_lines(map_text);
  ASSERT_EQ(effects.size(), kLoci + 1u);
  ASSERT_EQ(map.size(), static_cast<std::size_t>(kLoci));
  std::string earlier = std::string(effects[0]) + "\n", earlier_map;
  for (int i = 1; i <= kLoci; ++i) {
    const int number = kLoci + 1 - i;  // locus i of this evaluation is the earlier number
    const std::vector<std::string_view> words = split_words(effects[static_cast<std::size_t>(i)]);
    char text[64];
    std::snprintf(text, sizeof text, "%10d%16.8f%16.8f", number, to_double(words[1]), to_double(words[2]));
    earlier += std::string(text) + "\n";
  }
  for (int number = 1; number <= kLoci; ++number) {
    const std::vector<std::string_view> words = split_words(map[static_cast<std::size_t>(kLoci - number)]);
    const std::string name = number == 10 ? "gone" : std::string(words[1]);  // earlier 10 is locus 4991 here
    earlier_map += std::string(words[0]) + " " + name + " 0 " + std::string(words[3]) + "\n";
  }
  dir.write("earlier.txt", earlier);
  dir.write("earlier.map", earlier_map);

  RunResult run = run_program(dir, MBS_BINARY, {"--map", "chip.map", "--regions", "--report", "--previous",
                                                "earlier.txt", "--previous-map", "earlier.map"});
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  std::string text = dir.read("SNP-changes.txt");
  std::vector<std::string_view> lines = split_lines(text);
  EXPECT_NE(lines[0].find(", loci matched by variant ID;"), std::string_view::npos);
  // The breeding values differ by the renamed locus's part alone.
  for (const std::size_t line : {2u, 3u}) {
    EXPECT_TRUE(lines[line].starts_with(std::to_string(line - 1) + "\t4999\t1.000000\t1.000000\t0.00000000\t0\t0.99"))
        << lines[line];
    EXPECT_GT(to_double(split_tabs(lines[line]).at(6)), 0.999);
  }
  EXPECT_NE(text.find("evaluation\tlocus\tvariant_id\nthis\t4991\tsnp4991\nearlier\t10\tgone\n#"), std::string::npos)
      << text;
  EXPECT_NE(dir.read("report.html").find("In the earlier one only: 1: 10 (gone)."), std::string::npos);

  run = run_program(dir, MBS_BINARY, {"--map", "chip.map", "--regions", "--previous", "earlier.txt"});
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  text = dir.read("SNP-changes.txt");
  lines = split_lines(text);
  EXPECT_LT(to_double(split_tabs(lines[2]).at(2)), 0.5) << "matched by number: " << lines[2];
}

TEST(ReportPage, AStoppedRunPublishesNone) {
  ScratchDir dir;
  dir.copy_from(fs::path(MBS_EXAMPLES_DIR) / "02-stored-effects" / "input");
  dir.write("short.map", "1 a 0 100\n");  // one line for 16 loci
  const RunResult run = run_program(dir, MBS_BINARY, {"--plots", "--map", "short.map", "--report"});
  EXPECT_EQ(run.exit_status, 9) << run.out << run.err;
  EXPECT_FALSE(dir.exists("report.html"));
}

}  // namespace
}  // namespace mbs::testing::e2e

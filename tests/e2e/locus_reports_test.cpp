// The locus reports through the executable, on the worked examples of a computing run (01)
// and of a stored-effects run (02): --weights, --regions and --summary add their files and
// their steps and change nothing else; the files agree with one another and with the
// statistics; an input they cannot use stops the run before any output. (Options that
// cannot apply are in the command line's table of refusals.)
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/demo_data.h"
#include "e2e/run_compare.h"
#include "support/run_program.h"

namespace mbs::testing::e2e {
namespace {

// Each example directory has an input folder, copied into a scratch directory before a run. For
// the computing example an expected folder with the reference results is read as well.
const fs::path kComputing = fs::path(MBS_EXAMPLES_DIR) / "01-compute-vanraden2";
const fs::path kStored = fs::path(MBS_EXAMPLES_DIR) / "02-stored-effects";
constexpr int kLoci = 16;  // both examples

// Reads the raw bytes, with no newline translation, so the comparisons below are byte for byte. A
// file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Three chromosomes of 6, 6 and 4 loci at uneven distances: 10 kb windows side by side
// hold one to three loci.
std::string uneven_map() {
  // Positions start again at each chromosome, so base-pair order holds within a chromosome and not
  // over the whole list. The order test below changes the third entry, 9000.
  const int positions[kLoci] = {1000, 4000, 9000, 30000, 31000, 60000, 500, 2000, 2500, 40000, 41000, 90000,
                                100, 5100, 5200, 70000};
  std::string text;
  for (int l = 0; l < kLoci; ++l) {
    // The columns are chromosome, name, 0 and position, separated by tabs. For example l = 6 is
    // the first locus of chromosome 2 and gives "2", "snp7", "0", "500".
    text += std::to_string(l < 6 ? 1 : l < 12 ? 2 : 3) + "\tsnp" + std::to_string(l + 1) + "\t0\t" +
            std::to_string(positions[l]) + "\n";
  }
  return text;
}

// The console output without the start and end lines of the given steps.
std::string without_steps(const std::string& out, const std::vector<std::string>& steps) {
  std::string kept;
  for (std::string_view line : split_lines(out)) {
    bool drop = false;
    // A start line must match in full, but an end line begins with its time, so only its tail is
    // compared. A step that did not run matches nothing, so a caller may pass more steps than a
    // run prints.
    for (const std::string& step : steps) drop = drop || line == " Start " + step || line.ends_with("s  : Done " + step);
    if (!drop) kept += std::string(line) + "\n";
  }
  return kept;
}

// These must equal the program's step titles to the letter; a changed title stays in the filtered
// output and fails the comparisons with a plain run.
const std::vector<std::string> kReportSteps = {"writing SNP variance, windows and plots", "writing SNP weights",
                                               "writing candidate regions", "writing SNP summary"};
// The map is named relative to the run's directory, so a test must write chip.map there first. The
// 10kb window and the threshold of 5 come back as fixed values in expect_consistent_reports, which
// has to change with them.
const std::vector<std::string> kAllOptions = {"--plots",   "--map",   "chip.map",  "--window", "10kb", "--window-step",
                                              "--weights", "u2pq",    "--regions", "--region-threshold", "5",
                                              "--summary"};

// The files against one another: the summary's weights and percents are those of
// SNP-weights.txt and SNP-variance.txt; the weights keep the sum of 2p(1-p); every region
// holds its loci's share and lead, and stays on one chromosome.
void expect_consistent_reports(const ScratchDir& dir) {
  // Each file's text is kept in a named string because the split lines are views into it;
  // splitting a temporary would leave them dangling. The ASSERTs on sizes guard the indexing that
  // follows, but a failing one leaves only this function, and the calling test goes on.
  const std::string summary_text = dir.read("SNP-summary.tsv");
  const std::vector<std::string_view> summary = split_lines(summary_text);
  ASSERT_EQ(summary.size(), kLoci + 1u);
  ASSERT_EQ(summary[0],
            "chromosome\tbase_pair_location\tvariant_id\tbeta_trait1\tvariance_percent_trait1\tweight_trait1\t"
            "beta_trait2\tvariance_percent_trait2\tweight_trait2");
  const std::string weights_text = dir.read("SNP-weights.txt");
  const std::vector<std::string_view> weights = split_lines(weights_text);
  const std::string variance_text = dir.read("SNP-variance.txt");
  const std::vector<std::string_view> variance = split_lines(variance_text);
  const std::string statistics_text = dir.read("genotype_statistics.txt");
  ASSERT_EQ(weights.size(), kLoci + 1u);
  EXPECT_TRUE(weights[0].starts_with("# locus, then per trait its SNP weight for the next round: u2pq,"));
  std::vector<double> two_pq(kLoci, 0.0);
  for (std::string_view line : split_lines(statistics_text)) {
    const std::vector<std::string_view> words = split_words(line);
    // The second word is the mean genotype code, twice the allele frequency. A mean of 0.5 gives p
    // = 0.25 and 2p(1-p) = 0.375. The first word is the locus number from 1, hence the shift by
    // one in the index.
    const double p = to_double(words[1]) / 2;
    two_pq[static_cast<std::size_t>(to_double(words[0]) - 1)] = 2 * p * (1 - p);
  }
  double sum_two_pq = 0.0, weighted[2] = {0.0, 0.0};
  std::map<int, std::vector<double>> percent;  // per locus, per trait
  for (int l = 1; l <= kLoci; ++l) {
    const std::vector<std::string_view> row = split_tabs(summary[static_cast<std::size_t>(l)]);
    ASSERT_EQ(row.size(), 9u) << summary[static_cast<std::size_t>(l)];
    EXPECT_EQ(row[2], "snp" + std::to_string(l));
    const std::vector<std::string_view> w = split_words(weights[static_cast<std::size_t>(l)]);
    const std::vector<std::string_view> v = split_words(variance[static_cast<std::size_t>(l)]);
    sum_two_pq += two_pq[static_cast<std::size_t>(l - 1)];
    for (int t = 0; t < 2; ++t) {
      // Three leading columns are followed by three per trait: beta at 3 + 3t, percent at 4 + 3t,
      // weight at 5 + 3t. The second trait (t = 1) thus has its weight in column 8, the last of
      // nine.
      const double weight = to_double(row[5 + 3 * t]);
      // The tolerance is relative, as weights can differ widely in size; the tiny constant keeps
      // it above zero when the weight is 0.
      EXPECT_NEAR(weight, to_double(w[1 + t]), 1e-7 * std::fabs(weight) + 1e-300) << "locus " << l;
      EXPECT_NEAR(to_double(row[4 + 3 * t]), to_double(v[2 + 2 * t]), 1e-6) << "locus " << l;
      weighted[t] += weight * two_pq[static_cast<std::size_t>(l - 1)];
      percent[l].push_back(to_double(row[4 + 3 * t]));
    }
  }
  // Equal sums mean that the weights average 1 when each locus counts by its 2p(1-p). Each such
  // term is at most 0.5, so the sum over 16 loci is at most 8 and an absolute bound is suitable.
  for (int t = 0; t < 2; ++t) EXPECT_NEAR(weighted[t], sum_two_pq, 1e-12) << "trait " << t + 1;

  const std::string regions_text = dir.read("SNP-regions.txt");
  const std::vector<std::string_view> regions = split_lines(regions_text);
  ASSERT_GE(regions.size(), 3u) << "some region reaches 5 %";
  EXPECT_TRUE(regions[0].starts_with("# candidate regions per trait: the windows (adjacent windows of 10000 bp"));
  // Two header lines come first, so the regions start at index 2 and the size check above asks for
  // at least one of them.
  for (std::size_t k = 2; k < regions.size(); ++k) {
    const std::vector<std::string_view> r = split_tabs(regions[k]);
    ASSERT_EQ(r.size(), 10u) << regions[k];
    // Traits are numbered from 1 in the file and from 0 in the vectors of percent. Loci keep their
    // numbers from 1, which are also the keys of percent.
    const int trait = static_cast<int>(to_double(r[0])) - 1;
    const int first = static_cast<int>(to_double(r[5])), last = static_cast<int>(to_double(r[6]));
    const int lead = static_cast<int>(to_double(r[7]));
    // The share and the largest percent are worked out again from the summary's values. Starting
    // below zero lets a locus with 0 percent still set the maximum.
    double share = 0.0, largest = -1.0;
    for (int l = first; l <= last; ++l) {
      share += percent[l][static_cast<std::size_t>(trait)];
      largest = std::max(largest, percent[l][static_cast<std::size_t>(trait)]);
      EXPECT_EQ(split_tabs(summary[static_cast<std::size_t>(l)])[0], r[2]) << regions[k] << ": one chromosome";
    }
    // The percents added up here were already rounded when written, so the sum is compared with a
    // relative tolerance: a share of 20 may differ by 0.0002.
    EXPECT_NEAR(to_double(r[9]), share, 1e-5 * share) << regions[k];
    EXPECT_GE(share, 5.0) << regions[k];
    // Exact equality works because both sides are the same parsed numbers, with no arithmetic
    // between. When loci tie for the largest percent, any of them passes as the lead.
    EXPECT_EQ(percent[lead][static_cast<std::size_t>(trait)], largest) << regions[k];
    EXPECT_EQ(r[8], "snp" + std::to_string(lead));
  }
}

TEST(LocusReports, ComputingRunAddsTheReportsAndChangesNothingElse) {
  const std::string expected_out = read_file(kComputing / "expected" / "stdout.txt");
  ScratchDir dir;
  dir.copy_from(kComputing / "input");
  dir.write("chip.map", uneven_map());
  const RunResult result = run_program(dir, MBS_BINARY, kAllOptions);
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  const std::string out = mask_timings(result.out);
  std::vector<std::string> steps = kReportSteps;
  // With --plots this example also writes validation plots, a step its stored output lacks, so it
  // is filtered out along with the report steps.
  steps.push_back("writing validation plots");
  EXPECT_EQ(without_steps(out, steps), expected_out);
  // The steps in their order, right after the effects and their files.
  const std::size_t plots = out.find(" Start writing SNP variance, windows and plots\n");
  const std::size_t weights = out.find(" Start writing SNP weights\n");
  const std::size_t regions = out.find(" Start writing candidate regions\n");
  const std::size_t summary = out.find(" Start writing SNP summary\n");
  // Searching for the two lines as one string shows that nothing is printed between them.
  EXPECT_NE(out.find("Done writing files for vantor\n Start writing SNP variance"), std::string::npos) << out;
  // A step that is not found has the position npos, the largest value, so it breaks the chain of
  // comparisons by itself. Only the last step needs its own check.
  EXPECT_TRUE(plots < weights && weights < regions && regions < summary && summary != std::string::npos) << out;
  for (const auto& entry : fs::recursive_directory_iterator(kComputing / "expected")) {
    const std::string name = fs::relative(entry.path(), kComputing / "expected").string();
    // The console output and the exit status were checked above; the other stored files must come
    // out identical although the reports were asked for.
    if (!entry.is_regular_file() || name == "stdout.txt" || name == "exit_status") continue;
    // Comparing inside EXPECT_TRUE makes a failure print the file's name instead of both contents.
    EXPECT_TRUE(dir.read(name) == read_file(entry.path())) << name << " differs";
  }
  for (const char* name : {"SNP-weights.txt", "SNP-regions.txt", "SNP-summary.tsv", "SNP-windows.txt",
                           "plots/SNP-variance-trait1.svg"})
    EXPECT_TRUE(dir.exists(name)) << name;
  expect_consistent_reports(dir);
  // The regions are shaded on the plots.
  EXPECT_NE(dir.read("plots/SNP-variance-trait1.svg").find("<title>Region 1: "), std::string::npos);
}

TEST(LocusReports, StoredEffectsRunWritesThemToo) {
  ScratchDir plain, reported;
  // The map goes into both directories, so the two runs differ only in their options.
  for (const ScratchDir* dir : {&plain, &reported}) {
    dir->copy_from(kStored / "input");
    dir->write("chip.map", uneven_map());
  }
  const RunResult reference = run_program(plain);
  const RunResult result = run_program(reported, MBS_BINARY, kAllOptions);
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  // The reference is a run made here, so its timings need masking too. Validation plots are not
  // filtered, so this run must not print that step even with --plots.
  EXPECT_EQ(without_steps(mask_timings(result.out), kReportSteps), mask_timings(reference.out));
  EXPECT_EQ(reported.read("GEBVs.txt"), plain.read("GEBVs.txt"));
  expect_consistent_reports(reported);
}

TEST(LocusReports, WithoutPlotsOnlyTheAskedFilesAppear) {
  ScratchDir plain, reported;
  for (const ScratchDir* dir : {&plain, &reported}) {
    dir->copy_from(kComputing / "input");
    dir->write("chip.map", uneven_map());
  }
  const RunResult reference = run_program(plain);
  const RunResult result = run_program(reported, MBS_BINARY, {"--weights", "nonlinearA:1.5", "--summary", "--map", "chip.map"});
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_EQ(without_steps(mask_timings(result.out), kReportSteps), mask_timings(reference.out));
  // The listing is taken after the plain run and so holds the inputs and the usual outputs. Adding
  // just two names makes the comparison fail on any further file, such as SNP-windows.txt or a
  // plot.
  std::set<std::string> files = listing(plain);
  files.insert({"SNP-weights.txt", "SNP-summary.tsv"});
  EXPECT_EQ(listing(reported), files);
  EXPECT_NE(reported.read("SNP-weights.txt").find("with C = 1.5 and"), std::string::npos);
  // Regions of windows of loci and no map: NA where the map would speak.
  ScratchDir bare;
  bare.copy_from(kComputing / "input");
  // A window without a unit counts loci, so this run needs no map.
  ASSERT_EQ(run_program(bare, MBS_BINARY, {"--regions", "--window", "3", "--region-threshold", "10"}).exit_status, 0);
  const std::string rows_text = bare.read("SNP-regions.txt");
  const std::vector<std::string_view> rows = split_lines(rows_text);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(split_tabs(rows[2])[2], "NA");
  EXPECT_FALSE(bare.exists("plots"));
}

// An empty map leaves the run without a chip.map, and an empty statistics line keeps the example's
// file as it is.
struct StopCase {
  const char* title;
  std::vector<std::string> args;
  std::string map;
  std::string statistics_line_3;  // replaces line 3 of genotype_statistics.txt, when not empty
  std::string message;            // the end of standard output
};

TEST(LocusReports, InputsTheReportsCannotUseStopTheRunBeforeAnyOutput) {
  std::string unordered = uneven_map();
  const std::string third = "snp3\t0\t9000";
  // The new position is one below the 4000 of snp2, the smallest step out of order. If uneven_map
  // no longer held this text, find would return npos and replace would throw.
  unordered.replace(unordered.find(third), third.size(), "snp3\t0\t3999");
  // In the second case the mean 2.5 would give p = 1.25, beyond 1, and a negative 2p(1-p) of
  // -0.625.
  const StopCase cases[] = {
      {"positions out of order for base-pair windows", {"--regions", "--map", "chip.map", "--window", "1Mb"}, unordered, "",
       " Line 3 of the map file chip.map: position 3999 is below the 4000 of the line before on chromosome 1;\n"
       " windows in base pairs need each chromosome's loci in position order.\n Program is stopped!\n"},
      {"a mean beyond 2 for the weights", {"--weights", "u2"}, "", "3 2.5 0.5",
       " Locus 3 has the mean genotype code 2.5 in genotype_statistics.txt;\n"
       " --weights needs means from 0 to 2, for the allele frequency p = mean / 2.\n Program is stopped!\n"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    dir.copy_from(kComputing / "input");
    if (!c.map.empty()) dir.write("chip.map", c.map);
    if (!c.statistics_line_3.empty()) replace_line(dir, "genotype_statistics.txt", 3, c.statistics_line_3);
    // Taken once the inputs are prepared and before the run, so whatever the stopped run creates
    // shows up as a difference.
    std::set<std::string> files = listing(dir);
    const RunResult result = run_program(dir, MBS_BINARY, c.args);
    EXPECT_EQ(result.exit_status, 9) << result.out << result.err;
    EXPECT_TRUE(result.out.ends_with(c.message)) << result.out;
    files.insert("WARNING_ERROR_marker_backsolv.log");  // opened first, in every run
    EXPECT_EQ(listing(dir), files);
  }
  // Windows of loci need no order: the same map runs.
  ScratchDir dir;
  dir.copy_from(kComputing / "input");
  dir.write("chip.map", unordered);
  EXPECT_EQ(run_program(dir, MBS_BINARY, {"--regions", "--map", "chip.map"}).exit_status, 0);
}

}  // namespace
}  // namespace mbs::testing::e2e

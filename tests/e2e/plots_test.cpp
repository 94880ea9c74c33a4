// --plots through the executable, on the worked example of a computing run with the
// validation report (01) and of a stored-effects run (02): without it nothing changes;
// with it the run writes the same files plus the variance files and well-formed SVGs,
// and two more steps on the console; a map of the wrong length stops the run before any
// output. (Options that cannot apply are in the command line's table of refusals.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "e2e/demo_data.h"
#include "e2e/run_compare.h"
#include "support/run_program.h"
#include "support/svg_check.h"

namespace mbs::testing::e2e {
namespace {

const fs::path kComputing = fs::path(MBS_EXAMPLES_DIR) / "01-compute-vanraden2";
const fs::path kStored = fs::path(MBS_EXAMPLES_DIR) / "02-stored-effects";
constexpr int kLoci = 16;  // both examples

std::set<std::string> names_under(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.insert(fs::relative(entry.path(), dir).string());
  }
  return names;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// What the example expects: the exit status, the console output and every file.
struct Expected {
  int exit_status;
  std::string out;
  std::set<std::string> files;  // relative paths, directories included
};
Expected expected_of(const fs::path& example) {
  Expected e{std::stoi(read_file(example / "expected" / "exit_status")), read_file(example / "expected" / "stdout.txt"),
             names_under(example / "expected")};
  e.files.erase("exit_status");
  e.files.erase("stdout.txt");
  return e;
}

// The console output without the start and end lines of the given steps.
std::string without_steps(const std::string& out, const std::vector<std::string>& steps) {
  std::string kept;
  for (std::string_view line : split_lines(out)) {
    bool drop = false;
    for (const std::string& step : steps) {
      drop = drop || line == " Start " + step || line.ends_with("s  : Done " + step);
    }
    if (!drop) kept += std::string(line) + "\n";
  }
  return kept;
}

const std::set<std::string> kVarianceOutputs = {
    "SNP-variance.txt", "SNP-windows.txt", "plots", "plots/SNP-variance-trait1.svg", "plots/SNP-variance-trait2.svg"};
const std::set<std::string> kValidationPlots = {"plots/GEBV-vs-DGV-trait1.svg", "plots/GEBV-vs-DGV-trait2.svg"};

void expect_well_formed_svgs(const ScratchDir& dir, const std::set<std::string>& names) {
  for (const std::string& name : names) {
    if (!name.ends_with(".svg")) continue;
    const RenderedSvg svg = render_svg(dir, name);
    EXPECT_EQ(svg.error, "") << name;
    EXPECT_GT(svg.count_inked(), 0) << name << " is blank";
  }
}

TEST(Plots, WithoutPlotsTheComputingRunIsTheExamplesExactly) {
  const Expected expected = expected_of(kComputing);
  ScratchDir dir;
  dir.copy_from(kComputing / "input");
  std::set<std::string> files = listing(dir);
  const RunResult result = run_program(dir);
  EXPECT_EQ(result.exit_status, expected.exit_status);
  EXPECT_EQ(mask_timings(result.out), expected.out);
  files.insert(expected.files.begin(), expected.files.end());
  EXPECT_EQ(listing(dir), files);
}

TEST(Plots, ComputingRunWritesTheSameFilesPlusVarianceFilesAndWellFormedPlots) {
  const Expected expected = expected_of(kComputing);
  ScratchDir dir;
  dir.copy_from(kComputing / "input");
  std::set<std::string> files = listing(dir);
  const RunResult result = run_program(dir, MBS_BINARY, {"--plots", "--window", "5"});
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");

  const std::string out = mask_timings(result.out);
  const std::string variance_step = " Start writing SNP variance, windows and plots\n";
  const std::string validation_step = " Start writing validation plots\n";
  EXPECT_EQ(without_steps(out, {"writing SNP variance, windows and plots", "writing validation plots"}), expected.out);
  // Each step comes right after what it needs: the effects written, the report printed.
  EXPECT_NE(out.find("Done writing files for vantor\n" + variance_step), std::string::npos) << out;
  EXPECT_NE(out.find(" +++++++++++++++++++++++++++++++++++++++++++++++++++++ \n" + validation_step,
                     out.find("The intercept for trait   2")),
            std::string::npos)
      << out;

  for (const std::string& name : expected.files) {
    if (fs::is_regular_file(kComputing / "expected" / name)) {
      EXPECT_TRUE(dir.read(name) == read_file(kComputing / "expected" / name)) << name << " differs";
    }
  }
  files.insert(expected.files.begin(), expected.files.end());
  files.insert(kVarianceOutputs.begin(), kVarianceOutputs.end());
  files.insert(kValidationPlots.begin(), kValidationPlots.end());
  EXPECT_EQ(listing(dir), files);
  // A heading line, then one line per locus; one window per start locus.
  EXPECT_EQ(split_lines(dir.read("SNP-variance.txt")).size(), kLoci + 1u);
  EXPECT_EQ(split_lines(dir.read("SNP-windows.txt")).size(), kLoci + 1u);
  EXPECT_NE(dir.read("SNP-windows.txt").find("windows of 5 adjacent loci"), std::string::npos);
  expect_well_formed_svgs(dir, files);
}

TEST(Plots, StoredEffectsRunWritesVarianceFilesButNoValidationPlots) {
  ScratchDir plain, plotted;
  for (const ScratchDir* dir : {&plain, &plotted}) {
    dir->copy_from(kStored / "input");
    replace_line(*dir, "marker_backsolve.inp", 2, "genotypes.txt RP");  // asked for, but unavailable here
  }
  const std::set<std::string> inputs = listing(plotted);
  const RunResult reference = run_program(plain);
  const RunResult result = run_program(plotted, MBS_BINARY, {"--plots"});
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_EQ(without_steps(mask_timings(result.out), {"writing SNP variance, windows and plots"}),
            mask_timings(reference.out));
  EXPECT_EQ(result.out.find("validation plots"), std::string::npos) << result.out;
  std::set<std::string> files = listing(plain);
  files.insert(kVarianceOutputs.begin(), kVarianceOutputs.end());
  EXPECT_EQ(listing(plotted), files);
  EXPECT_EQ(plotted.read("GEBVs.txt"), plain.read("GEBVs.txt"));
  expect_well_formed_svgs(plotted, files);
}

// A map file: one "chromosome name 0 position" line per locus.
std::string map_lines(int loci, int chromosomes = 2) {
  std::string text;
  for (int l = 1; l <= loci; ++l) {
    text += std::to_string(1 + (l - 1) * chromosomes / loci) + " snp" + std::to_string(l) + " 0 " +
            std::to_string(1000 * l) + "\n";
  }
  return text;
}

struct MapCase {
  const char* title;
  std::string map;
  int exit_status;
  std::string message;  // the end of standard output; empty for a complete run
};

TEST(Plots, MapOfTheWrongLengthStopsBeforeAnyOutput) {
  const MapCase cases[] = {
      {"one line per locus", map_lines(kLoci), 0, ""},
      {"a line too few", map_lines(kLoci - 1), 9,
       " The map file chip.map ends after 15 loci, but the run has 16;\n"
       " it needs one line per locus, in locus order.\n Program is stopped!\n"},
      {"two lines too many", map_lines(kLoci + 2), 9,
       " The map file chip.map holds 18 loci, but the run has 16;\n"
       " line 17 is the first too many (one line per locus, in locus order).\n Program is stopped!\n"},
      {"empty", "", 9,
       " The map file chip.map ends after 0 loci, but the run has 16;\n"
       " it needs one line per locus, in locus order.\n Program is stopped!\n"},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    dir.copy_from(kComputing / "input");
    dir.write("chip.map", c.map);
    const std::set<std::string> inputs = listing(dir);
    const RunResult result = run_program(dir, MBS_BINARY, {"--plots", "--map", "chip.map"});
    EXPECT_EQ(result.exit_status, c.exit_status) << result.out << result.err;
    if (c.exit_status == 0) {
      EXPECT_TRUE(dir.exists("plots/SNP-variance-trait1.svg"));
      // Windows stay within a chromosome: the first window ends with chromosome 1's locus 8.
      EXPECT_NE(dir.read("SNP-windows.txt").find("\n         1         8 "), std::string::npos)
          << dir.read("SNP-windows.txt");
      continue;
    }
    EXPECT_TRUE(result.out.ends_with(c.message)) << result.out;
    std::set<std::string> files = inputs;
    files.insert("WARNING_ERROR_marker_backsolv.log");  // the log is opened first, in every run
    EXPECT_EQ(listing(dir), files);
  }
}

}  // namespace
}  // namespace mbs::testing::e2e

// Lines that are not data in the genotype file and in "genotype_statistics.txt": a heading,
// a stray line between the data, a file that is not text. Each stops the run with exit 9
// and a message that names the file and the line, before the file's data are used; the
// run publishes none of its outputs (only its empty log), an earlier "GEBVs.txt" is kept.
// Lines after the last data line are ignored, as they always were.
//
// The starting point is a generated computing run of 200 animals, 50 loci and two
// traits, with the validation report asked for and an earlier run's "GEBVs.txt" present.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "e2e/demo_data.h"
#include "e2e/run_compare.h"
#include "support/run_program.h"

namespace mbs::testing::e2e {
namespace {

const char* const kEarlierGebvs = "an earlier run's breeding values\n";

const ScratchDir& base_inputs() {
  static const ScratchDir dir;
  static const bool made = [] {
    generate(dir, {"--animals", "200", "--young", "0", "--snps", "50", "--traits", "2", "--seed", "3"});
    dir.write("GEBVs.txt", kEarlierGebvs);
    return true;
  }();
  EXPECT_TRUE(made);
  return dir;
}

// The same inputs read with stored effects ("effects.txt", from a computing run).
void make_stored_effects_run(const ScratchDir& dir) {
  ScratchDir computing;
  computing.copy_from(base_inputs().path());
  const RunResult result = run_program(computing);
  ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
  dir.write("effects.txt", computing.read("SNP-effects.txt"));
  replace_line(dir, "marker_backsolve.inp", 7, "read_SNP_effects effects.txt");
}

std::string stray_genotype_line(int line, const std::string& what) {
  return " Genotype file genotypes.txt, line " + std::to_string(line) + ":\n  " + what + "\n Program is stopped!\n";
}
const std::string kNoHeading =
    "the line does not begin with an animal ID (an integer within 32 bits): genotype files have no heading line.";
const std::string kBetweenAnimals =
    "the line does not begin with an animal ID (an integer within 32 bits), but animal lines follow it: every line "
    "between the animals must be an animal's.";
const std::string kNotText =
    "the line holds bytes that are not text: is this a binary file, or a compressed one in a format not read here?";

std::string stray_statistics_line(int line, bool statistics_follow) {
  return " Line" + std::string(12 - std::to_string(line).size(), ' ') + std::to_string(line) +
         " of genotype_statistics.txt does not hold a locus number, a mean and an SD,\n" +
         (statistics_follow ? " but statistics lines follow it: no other line may stand between the loci.\n"
                            : " and no statistics line comes before it: the file has no heading line.\n") +
         " Program is stopped!\n";
}

struct StrayCase {
  const char* title;
  std::function<void(const ScratchDir&)> change;
  int exit_status;
  std::string message;  // the end of standard output; empty for a complete run
  bool stored_effects = false;
};

void PrintTo(const StrayCase& c, std::ostream* os) { *os << c.title; }

const StrayCase kCases[] = {
    // ---- the genotype file, read after "SNP-effects.txt" is written (and left unpublished) ----
    {"genotype file with a heading line",
     [](auto& d) { insert_line(d, "genotypes.txt", 1, "ID SNP1 SNP2 SNP3"); }, 9, stray_genotype_line(1, kNoHeading)},
    {"abc on line 101 of 200 animals", [](auto& d) { insert_line(d, "genotypes.txt", 101, "abc"); }, 9,
     stray_genotype_line(101, kBetweenAnimals)},
    {"fixed layout, ID 3000000000 on line 5",
     [](auto& d) {
       d.write("genotypes.txt", d.read("genotypes_fixed.txt"));
       std::string line = file_line(d, "genotypes.txt", 5);
       line.replace(0, 10, "3000000000");
       replace_line(d, "genotypes.txt", 5, line);
     },
     9, stray_genotype_line(5, kBetweenAnimals)},
    {"the matrix given as genotype file", [](auto& d) { d.write("genotypes.txt", d.read("ZPZZP-1.bin")); }, 9,
     stray_genotype_line(1, kNotText)},
    {"stored effects, abc on line 101 of 200 animals", [](auto& d) { insert_line(d, "genotypes.txt", 101, "abc"); },
     9, stray_genotype_line(101, kBetweenAnimals), true},

    // ---- "genotype_statistics.txt", read before anything is written ----
    {"statistics line 6 too short", [](auto& d) { replace_line(d, "genotype_statistics.txt", 6, "6 1.0"); }, 9,
     stray_statistics_line(6, true)},
    {"statistics heading", [](auto& d) { insert_line(d, "genotype_statistics.txt", 1, "SNP mean SD"); }, 9,
     stray_statistics_line(1, false)},
    {"statistics line 6 of 6 1.0 oops", [](auto& d) { replace_line(d, "genotype_statistics.txt", 6, "6 1.0 oops"); },
     9, stray_statistics_line(6, true)},
    {"stored effects, statistics heading",
     [](auto& d) { insert_line(d, "genotype_statistics.txt", 1, "SNP mean SD"); }, 9, stray_statistics_line(1, false),
     true},

    // ---- lines after the last data line: ignored ----
    {"trailing lines after the animals",
     [](auto& d) { d.write("genotypes.txt", d.read("genotypes.txt") + "end of file\n# 200 animals, 50 loci\n"); }, 0,
     ""},
    {"trailing lines after the statistics",
     [](auto& d) {
       d.write("genotype_statistics.txt", d.read("genotype_statistics.txt") + "end\ntotal of 50 loci\n");
     },
     0, ""},
};

// The outputs of the unchanged run, made once per kind of run.
const ScratchDir& reference_run(bool stored_effects, RunResult& result) {
  static ScratchDir dirs[2];
  static RunResult results[2];
  static bool made[2] = {false, false};
  const int k = stored_effects ? 1 : 0;
  if (!made[k]) {
    dirs[k].copy_from(base_inputs().path());
    if (stored_effects) make_stored_effects_run(dirs[k]);
    results[k] = run_program(dirs[k]);
    made[k] = true;
  }
  result = results[k];
  return dirs[k];
}

class StrayLines : public ::testing::TestWithParam<StrayCase> {};

TEST_P(StrayLines, StopWithTheFileAndLineOrAreIgnoredAfterTheData) {
  const StrayCase& c = GetParam();
  ScratchDir dir;
  dir.copy_from(base_inputs().path());
  if (c.stored_effects) make_stored_effects_run(dir);
  c.change(dir);
  const std::set<std::string> inputs = listing(dir);

  const RunResult result = run_program(dir, MBS_BINARY, {}, [] { alarm(60); });
  EXPECT_EQ(result.exit_status, c.exit_status) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  if (c.exit_status != 0) {
    EXPECT_TRUE(result.out.ends_with(c.message)) << "expected the end:\n" << c.message << "\nout:\n" << result.out;
    EXPECT_EQ(dir.read("GEBVs.txt"), kEarlierGebvs);
    std::set<std::string> expected = inputs;
    expected.insert("WARNING_ERROR_marker_backsolv.log");
    EXPECT_EQ(listing(dir), expected);
    return;
  }
  // Ignored: the same console output and outputs as the unchanged files give.
  RunResult reference;
  const ScratchDir& unchanged = reference_run(c.stored_effects, reference);
  ASSERT_EQ(reference.exit_status, 0) << reference.out << reference.err;
  EXPECT_EQ(mask_timings(result.out), mask_timings(reference.out));
  for (const char* output : {"SNP-effects.txt", "GEBVs.txt", "WARNING_ERROR_marker_backsolv.log"}) {
    EXPECT_TRUE(dir.read(output) == unchanged.read(output)) << output << " differs";
  }
}

std::string case_name(const ::testing::TestParamInfo<StrayCase>& info) {
  std::string name;
  for (const char* p = info.param.title; *p != '\0'; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += *p;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(BadInputs, StrayLines, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace mbs::testing::e2e

// The matrix pass through a whole run: a value of the matrix that is not finite stops it,
// and the value named is the first in the file's order on any number of threads, in blocks
// of any size and at few or many traits (bands whole or in panels of rows), also when
// finite values overflow the sums of another locus first.
#include "passes/matrix_pass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_driver.h"
#include "support/phase_run.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

using testing::matrix_record;
using testing::PhaseEnd;
using testing::PhaseRun;
using testing::run_phase;
using testing::WorkingScratchDir;

constexpr int kLoci = 37, kAnimals = 11;

struct Element {
  int locus, animal;  // from 0
  double value;
};

// The matrix's value at locus k, animal a (from 0): small integers, so that every order of
// the sums gives the same numbers.
double matrix_value(int k, int a) { return (k * 7 + a * 3) % 5 - 2; }

// Animal a's DGV for trait t (from 0), integers too.
int dgv_value(int a, int t) { return t == 0 ? a * a % 13 : t == 1 ? 3 - a : (a * (t + 1)) % 7 - 3; }

// Two traits, or more than one register tile of the product holds: there the bands go in
// panels of rows.
constexpr int kFewTraits = 2, kManyTraits = 7;

// effects: where SNP-effects.txt is put when the run completes, or null.
PhaseRun run_with(const std::vector<Element>& changes, const char* threads, std::uint64_t memory,
                  std::string* effects = nullptr, int n_traits = kFewTraits) {
  std::vector<double> matrix;
  for (int a = 0; a < kAnimals; ++a)
    for (int k = 0; k < kLoci; ++k) matrix.push_back(matrix_value(k, a));
  for (const Element& e : changes) matrix[static_cast<std::size_t>(e.animal * kLoci + e.locus)] = e.value;
  std::string ids = "ID\n", dgv, statistics;
  for (int a = 0; a < kAnimals; ++a) {
    ids += std::to_string(101 + a) + "\n";
    dgv += std::to_string(101 + a);
    for (int t = 0; t < n_traits; ++t) dgv += " " + std::to_string(dgv_value(a, t)) + ".0";
    dgv += "\n";
  }
  for (int k = 1; k <= kLoci; ++k) statistics += std::to_string(k) + " 0.0 1.0\n";
  WorkingScratchDir dir;
  dir.write("marker_backsolve.inp", "dgv.txt\nno\n2\n" + std::to_string(n_traits + 1) + "\n" + threads +
                                        "\nVanRaden\ncompute_SNP_effects\n");
  dir.write("ZPZZP-1_first_10_lines.txt", "37 11 37\n");
  dir.write("Animal_ID_in_ZPZZP-1.txt", ids);
  dir.write("dgv.txt", dgv);
  dir.write("genotype_statistics.txt", statistics);
  dir.write("ZPZZP-1.bin", matrix_record(matrix, {1000, 2000}));
  RunState state;
  state.options.working_memory = memory;
  std::unique_ptr<OutputUnit> log;
  PhaseRun run = run_phase([&] { run_marker_backsolve(state, log); });
  if (run.end == PhaseEnd::stopped) {
    EXPECT_FALSE(dir.exists("SNP-effects.txt"));
  } else if (effects != nullptr) {
    *effects = dir.read("SNP-effects.txt");
  }
  return run;
}

TEST(MatrixPass, TheFirstValueThatIsNotFiniteStopsTheRun) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // 1.5e308 times the second trait's centred DGV of animal 1 (5.0) overflows: locus 6's
  // sums become infinite in the first block, with no value that is not finite there.
  const Element overflow{5, 0, 1.5e308};
  struct Case {
    const char* what;
    std::vector<Element> changes;
    std::string first_line;
  };
  const Case cases[] = {
      {"NaN", {{30, 6, kNaN}},
       " ZPZZP-1.bin holds NaN in locus row          31 of animal column           7 (animal         107),\n"},
      {"the first in the file of three", {{35, 6, -kInf}, {2, 9, kInf}, {30, 6, kNaN}},
       " ZPZZP-1.bin holds NaN in locus row          31 of animal column           7 (animal         107),\n"},
      {"infinity in a later row of an earlier column", {{36, 3, kInf}, {0, 4, kNaN}},
       " ZPZZP-1.bin holds Infinity in locus row          37 of animal column           4 (animal         104),\n"},
      {"after sums that overflowed", {overflow, {5, 8, -kInf}},
       " ZPZZP-1.bin holds -Infinity in locus row           6 of animal column           9 (animal         109),\n"},
      {"in the last element", {{36, 10, kNaN}},
       " ZPZZP-1.bin holds NaN in locus row          37 of animal column          11 (animal         111),\n"},
  };
  for (const Case& c : cases)
  for (const char* threads : {"1", "2", "3"})
  for (const std::uint64_t memory : {std::uint64_t{1}, RunOptions::kDefaultWorkingMemory})
  for (const int n_traits : {kFewTraits, kManyTraits}) {
    SCOPED_TRACE(std::string(c.what) + ", " + threads + " threads, memory " + std::to_string(memory) + ", " +
                 std::to_string(n_traits) + " traits");
    const PhaseRun run = run_with(c.changes, threads, memory, nullptr, n_traits);
    ASSERT_EQ(run.end, PhaseEnd::stopped) << run;
    const std::size_t at = run.out.find(" ZPZZP-1.bin holds ");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(at), c.first_line + " but every value of the matrix must be a finite number.\n"
                                                 " Program is stopped!\n");
  }
}

// Sums that overflow are not a value of the file: the run goes on (their effects are the
// writers' concern).
TEST(MatrixPass, OverflowingSumsAloneDoNotStop) {
  const PhaseRun run = run_with({{5, 0, 1.5e308}}, "2", 1);
  EXPECT_NE(run.end, PhaseEnd::stopped) << run;
  EXPECT_EQ(run.out.find("ZPZZP-1.bin holds"), std::string::npos) << run.out;
}

// The matrix of run_with on 37 loci (bands of rows that end between vector steps) and 11
// animals in three subrecords, with integer values so that every order of the sums gives
// the same numbers: on one to three threads, in blocks of one animal or of all, at 2 and
// at 7 traits (bands in panels of 8 rows at the least memory), "SNP-effects.txt" holds the
// exact product of each row with the centred DGVs.
TEST(MatrixPass, CoversEveryElementOnceWhateverTheThreadsAndBlocks) {
  double dgv_mean[kManyTraits] = {};
  for (int t = 0; t < kManyTraits; ++t) {
    for (int a = 0; a < kAnimals; ++a) dgv_mean[t] += dgv_value(a, t);
    dgv_mean[t] /= kAnimals;
  }
  for (const char* threads : {"1", "2", "3"})
  for (const std::uint64_t memory : {std::uint64_t{1}, RunOptions::kDefaultWorkingMemory})
  for (const int n_traits : {kFewTraits, kManyTraits}) {
    SCOPED_TRACE(std::string(threads) + " threads, memory " + std::to_string(memory) + ", " +
                 std::to_string(n_traits) + " traits");
    std::string written;
    const PhaseRun run = run_with({}, threads, memory, &written, n_traits);
    ASSERT_EQ(run.end, PhaseEnd::completed) << run;
    std::istringstream effects(written);
    int locus = -1;
    double effect[kManyTraits];
    const auto read_line = [&] {
      if (!(effects >> locus)) return false;
      for (int t = 0; t < n_traits; ++t)
        if (!(effects >> effect[t])) return false;
      return true;
    };
    ASSERT_TRUE(read_line());  // the intercepts
    EXPECT_EQ(locus, 0);
    for (int k = 0; k < kLoci; ++k) {
      ASSERT_TRUE(read_line()) << "line " << k + 2;
      EXPECT_EQ(locus, k + 1);
      for (int t = 0; t < n_traits; ++t) {
        double sum = 0.0;
        for (int a = 0; a < kAnimals; ++a) sum += matrix_value(k, a) * (dgv_value(a, t) - dgv_mean[t]);
        EXPECT_NEAR(effect[t], sum, 5e-9) << "locus " << k + 1 << ", trait " << t + 1;
      }
    }
  }
}

}  // namespace
}  // namespace mbs

// The numbers, end to end: generated evaluations run through the executable, and its
// effects and breeding values checked against the model that generated them, with
// tolerances derived from lambda and from the 8 decimals of the files.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/demo_data.h"

namespace mbs::testing::e2e {
namespace {

constexpr int kAnimals = 200, kSnps = 1000, kYoung = 50, kTraits = 2;
constexpr double kLambda = 0.001;
// Half a unit in the 8th decimal: the rounding of every value in "SNP-effects.txt" and
// "GEBVs.txt".
constexpr double kHalfDecimal = 0.5e-8;
// Rounding of the double-precision sums behind one breeding value (a thousand terms of
// order 1 and an intercept of order 100: about 1e-13), with a wide margin.
constexpr double kSumRounding = 1e-10;

std::vector<std::string> demo_options(int method, std::vector<std::string> more = {}) {
  std::vector<std::string> options = {"--animals", std::to_string(kAnimals), "--snps", std::to_string(kSnps),
                                      "--young", std::to_string(kYoung), "--traits", std::to_string(kTraits),
                                      "--lambda", std::to_string(kLambda), "--method", std::to_string(method)};
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

std::string stored_parameters(int method, const std::string& genotype_file) {
  return "dgv.txt\n" + genotype_file + "\n4\n" + std::to_string(3 + kTraits) + "\n2\n" +
         (method == 2 ? "VanRaden2" : "VanRaden") + "\nread_SNP_effects SNP-effects.txt\n";
}

// The values of the report lines "<label> for trait <t>, is: <value>", by trait.
std::vector<double> report_values(const std::string& out, const std::string& label) {
  const std::regex line("^ *" + label + " for trait +([0-9]+), is: *(\\S+)$");
  std::vector<double> values;
  std::istringstream lines(out);
  std::string text;
  std::smatch match;
  while (std::getline(lines, text)) {
    if (!std::regex_match(text, match, line)) continue;
    EXPECT_EQ(std::stoi(match[1]), static_cast<int>(values.size()) + 1) << text;
    values.push_back(to_double(match[2].str()));
  }
  return values;
}

struct ScienceCase {
  int method;
  bool alleles;
};
void PrintTo(const ScienceCase& c, std::ostream* os) { *os << "method " << c.method << (c.alleles ? ", alleles" : ""); }

class BackSolvingRun : public ::testing::TestWithParam<ScienceCase> {};

// The back-solved effects reproduce the matrix animals' DGVs: the report shows it, and
// "GEBVs.txt" does within the bound of lambda. As the generator's own test derives it,
// DGV - GEBV = lambda (K + lambda I)^-1 v for the centred DGVs v and K = ZZ', at most
// lambda / (k_min + lambda) ||v|| plus the part of v outside the range of K, which only
// the 8-decimal rounding of "dgv.txt" puts there (0.5e-8 sqrt(N) at most). "GEBVs.txt"
// rounds once more.
TEST_P(BackSolvingRun, ReproducesTheDgvsOfTheMatrixAnimals) {
  const ScienceCase c = GetParam();
  ScratchDir dir;
  generate(dir, demo_options(c.method, c.alleles ? std::vector<std::string>{"--allele-coding"}
                                                 : std::vector<std::string>{}));
  RunResult run = run_program(dir);
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;

  const std::vector<double> correlations = report_values(run.out, "Correlation");
  const std::vector<double> slopes = report_values(run.out, "The slope");
  const std::vector<double> intercepts = report_values(run.out, "The intercept");
  ASSERT_EQ(correlations.size(), static_cast<std::size_t>(kTraits)) << run.out;
  ASSERT_EQ(slopes.size(), static_cast<std::size_t>(kTraits)) << run.out;
  ASSERT_EQ(intercepts.size(), static_cast<std::size_t>(kTraits)) << run.out;
  for (int t = 0; t < kTraits; ++t) {
    EXPECT_GE(correlations[t], 0.999) << "trait " << t + 1;
    EXPECT_NEAR(slopes[t], 1.0, 0.01) << "trait " << t + 1;
    // The mean of (K + lambda I)^-1 v is that of v over lambda, zero for centred DGVs: the
    // recomputed values keep the DGVs' mean, so the intercept prints as 0.000000.
    EXPECT_EQ(intercepts[t], 0.0) << "trait " << t + 1;
  }

  DemoSet set = read_demo_set(dir, kTraits);
  if (c.alleles) {  // the codes that the allele pairs stand for
    auto statistics = read_numbers(dir, "genotype_statistics.txt");
    for (auto& row : set.codes) {
      std::vector<double> counts(kSnps);
      for (int l = 0; l < kSnps; ++l) counts[l] = (row[2 * l] == statistics[l][4]) + (row[2 * l + 1] == statistics[l][4]);
      row = counts;
    }
  }
  std::vector<double> z = centred_codes(set, set.codes, c.method == 2);
  const double k_min = smallest_positive_eigenvalue(gram_eigenvalues(z, kAnimals, kSnps));
  ASSERT_GT(k_min, 0.0);

  FixedRows gebv = read_fixed_rows(dir, "GEBVs.txt", kTraits);
  ASSERT_EQ(gebv.keys, set.matrix_ids);
  for (int t = 0; t < kTraits; ++t) {
    double norm = 0.0;
    for (int a = 0; a < kAnimals; ++a) norm += std::pow(set.dgv[a][t] - set.dgv_mean[t], 2);
    norm = std::sqrt(norm);
    const double bound = kLambda / (k_min + kLambda) * norm + kHalfDecimal * std::sqrt(kAnimals) + kHalfDecimal +
                         kSumRounding;
    for (int a = 0; a < kAnimals; ++a) {
      ASSERT_LE(std::abs(gebv.values[a][t] - set.dgv[a][t]), bound)
          << "animal " << set.matrix_ids[a] << ", trait " << t + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, BackSolvingRun,
                         ::testing::Values(ScienceCase{1, false}, ScienceCase{2, false}, ScienceCase{2, true}),
                         [](const auto& info) {
                           return "Method" + std::to_string(info.param.method) + (info.param.alleles ? "Alleles" : "");
                         });

// The stored effects differ from the computed ones by at most half a unit in the 8th
// decimal each, the intercept included, so a breeding value from them differs by at most
// 0.5e-8 (1 + sum over loci of |code|); both "GEBVs.txt" round once more.
TEST(EndToEnd, StoredEffectsReproduceTheComputedBreedingValues) {
  ScratchDir dir;
  generate(dir, demo_options(2));
  RunResult computing = run_program(dir);
  ASSERT_EQ(computing.exit_status, 0) << computing.out << computing.err;
  FixedRows computed = read_fixed_rows(dir, "GEBVs.txt", kTraits);

  dir.write("marker_backsolve.inp", stored_parameters(2, "genotypes_fixed.txt"));  // the same codes, fixed layout
  RunResult stored = run_program(dir);
  ASSERT_EQ(stored.exit_status, 0) << stored.out << stored.err;
  FixedRows recomputed = read_fixed_rows(dir, "GEBVs.txt", kTraits);
  ASSERT_EQ(recomputed.keys, computed.keys);

  DemoSet set = read_demo_set(dir, kTraits);
  for (int a = 0; a < kAnimals; ++a) {
    double code_sum = 0.0;
    for (double code : set.codes[a]) code_sum += std::abs(code);
    const double bound = kHalfDecimal * (1.0 + code_sum) + 2 * kHalfDecimal + kSumRounding;
    for (int t = 0; t < kTraits; ++t) {
      ASSERT_LE(std::abs(recomputed.values[a][t] - computed.values[a][t]), bound)
          << "animal " << computed.keys[a] << ", trait " << t + 1;
    }
  }
}

// Young animals, not in the matrix, get mu + Z_young u_hat: computed here from the mean
// DGVs of "dgv.txt", the locus means and the effects of "SNP-effects.txt", missing codes
// (9) taken as the locus mean. The program's intercept is mu - sum of mean x effect with
// unrounded effects, written to 8 decimals: against the rounded effects used here that is
// at most 0.5e-8 (1 + sum over loci of the mean) apart, and "GEBVs.txt" rounds once more.
TEST(EndToEnd, YoungAnimalsGetMeanPlusTheirCentredCodesTimesTheEffects) {
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    ScratchDir dir;
    generate(dir, demo_options(method));
    RunResult computing = run_program(dir);
    ASSERT_EQ(computing.exit_status, 0) << computing.out << computing.err;

    dir.write("marker_backsolve.inp", dir.read("stored.inp"));  // young_fixed.txt
    RunResult fixed_run = run_program(dir);
    ASSERT_EQ(fixed_run.exit_status, 0) << fixed_run.out << fixed_run.err;
    const std::string fixed_gebv = dir.read("GEBVs.txt");
    dir.write("marker_backsolve.inp", stored_parameters(method, "young.txt"));
    RunResult separated_run = run_program(dir);
    ASSERT_EQ(separated_run.exit_status, 0) << separated_run.out << separated_run.err;
    EXPECT_EQ(dir.read("GEBVs.txt"), fixed_gebv) << "both layouts hold the same codes";

    DemoSet set = read_demo_set(dir, kTraits);
    FixedRows effects = read_fixed_rows(dir, "SNP-effects.txt", kTraits);
    ASSERT_EQ(effects.keys.size(), static_cast<std::size_t>(kSnps) + 1);
    auto young = read_numbers(dir, "young.txt");
    FixedRows gebv = read_fixed_rows(dir, "GEBVs.txt", kTraits);
    ASSERT_EQ(gebv.keys.size(), static_cast<std::size_t>(kYoung));

    int missing = 0;
    const double bound = kHalfDecimal * (1.0 + set.sum_of_means()) + kHalfDecimal + kSumRounding;
    for (int a = 0; a < kYoung; ++a) {
      EXPECT_EQ(gebv.keys[a], static_cast<std::int64_t>(young[a][0]));
      for (int t = 0; t < kTraits; ++t) {
        double value = set.dgv_mean[t];
        for (int l = 0; l < kSnps; ++l) {
          const double code = young[a][1 + l];
          missing += t == 0 && code == 9;
          if (code != 9) value += (code - set.mean[l]) * effects.values[1 + l][t];
        }
        ASSERT_LE(std::abs(gebv.values[a][t] - value), bound) << "young animal " << gebv.keys[a] << ", trait " << t + 1;
      }
    }
    ASSERT_GT(missing, 0);
    const std::string count_line = std::string(12 - std::to_string(missing).size(), ' ') + std::to_string(missing) +
                                   "missing genotypes were replaced by the mean genotype on the locus\n";
    EXPECT_NE(fixed_run.out.find(count_line), std::string::npos) << fixed_run.out;
  }
}

// The matrix file is read the same whether its record is one subrecord or many.
TEST(EndToEnd, SplitMatrixRecordGivesTheSameEffects) {
  ScratchDir whole, split;
  generate(whole, demo_options(1));
  generate(split, demo_options(1, {"--split-bytes", "65539"}));  // 25 subrecords, doubles cut apart
  EXPECT_NE(whole.read("ZPZZP-1.bin").size(), split.read("ZPZZP-1.bin").size());
  RunResult one = run_program(whole);
  RunResult many = run_program(split);
  ASSERT_EQ(one.exit_status, 0) << one.out << one.err;
  ASSERT_EQ(many.exit_status, 0) << many.out << many.err;
  EXPECT_EQ(whole.read("SNP-effects.txt"), split.read("SNP-effects.txt"));
  EXPECT_EQ(whole.read("GEBVs.txt"), split.read("GEBVs.txt"));
}

}  // namespace
}  // namespace mbs::testing::e2e

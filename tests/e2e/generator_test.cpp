// The demo data generator on its own: its files agree with each other and with the
// model they claim, whatever the program does with them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "e2e/demo_data.h"

namespace mbs::testing::e2e {
namespace {

const std::vector<std::string> kTextFiles = {
    "ZPZZP-1_first_10_lines.txt", "Animal_ID_in_ZPZZP-1.txt", "dgv.txt", "genotype_statistics.txt",
    "genotypes.txt", "genotypes_fixed.txt", "young.txt", "young_fixed.txt", "marker_backsolve.inp", "stored.inp"};

TEST(DemoGenerator, SameSeedGivesTheSameFilesAnotherSeedOthers) {
  ScratchDir first, second, other;
  const std::vector<std::string> size = {"--animals", "60", "--snps", "150", "--young", "20", "--traits", "2"};
  generate(first, size);
  generate(second, size);
  auto with_seed = size;
  with_seed.insert(with_seed.end(), {"--seed", "2"});
  generate(other, with_seed);
  for (const std::string& name : kTextFiles) EXPECT_EQ(first.read(name), second.read(name)) << name;
  EXPECT_EQ(first.read("ZPZZP-1.bin"), second.read("ZPZZP-1.bin"));
  for (const char* name : {"dgv.txt", "genotypes.txt", "young.txt", "Animal_ID_in_ZPZZP-1.txt", "ZPZZP-1.bin"}) {
    EXPECT_NE(first.read(name), other.read(name)) << name;
  }
}

TEST(DemoGenerator, FilesDescribeOneDataSet) {
  ScratchDir dir;
  generate(dir, {"--animals", "50", "--snps", "120", "--young", "30", "--traits", "3", "--method", "1",
                 "--missing", "0.05", "--monomorphic", "0.1"});
  EXPECT_EQ(dir.read("ZPZZP-1_first_10_lines.txt"), "       120        50       120\n");
  EXPECT_EQ(dir.read("marker_backsolve.inp"), "dgv.txt\ngenotypes.txt RP\n4\n6\n2\nVanRaden\ncompute_SNP_effects\n");
  EXPECT_EQ(dir.read("stored.inp"), "dgv.txt\nyoung_fixed.txt\n4\n6\n2\nVanRaden\nread_SNP_effects SNP-effects.txt\n");

  DemoSet set = read_demo_set(dir, 3);
  ASSERT_EQ(set.matrix_ids.size(), 50u);
  ASSERT_EQ(set.mean.size(), 120u);
  ASSERT_EQ(set.codes.size(), 50u);

  // The genotype file lists the matrix animals in matrix order; the DGV file all of them,
  // shuffled, with two extra columns before the traits.
  auto genotype_rows = read_numbers(dir, "genotypes.txt");
  auto dgv_rows = read_numbers(dir, "dgv.txt");
  ASSERT_EQ(dgv_rows.size(), 50u);
  bool shuffled = false;
  for (std::size_t a = 0; a < 50; ++a) {
    EXPECT_EQ(static_cast<std::int64_t>(genotype_rows[a].at(0)), set.matrix_ids[a]);
    EXPECT_EQ(dgv_rows[a].size(), 6u);
    shuffled |= static_cast<std::int64_t>(dgv_rows[a][0]) != set.matrix_ids[a];
  }
  EXPECT_TRUE(shuffled);

  // Means and SDs (divisor N - 1) are those of the matrix animals' codes, written so that
  // they read back as the exact doubles; monomorphic loci have SD 0.
  int monomorphic = 0;
  for (int l = 0; l < set.n_snps; ++l) {
    double sum = 0.0, squares = 0.0;
    for (const auto& row : set.codes) sum += row[l];
    double mean = sum / set.n_animals;
    for (const auto& row : set.codes) squares += (row[l] - mean) * (row[l] - mean);
    EXPECT_EQ(set.mean[l], mean) << "locus " << l + 1;
    EXPECT_NEAR(set.sd[l], std::sqrt(squares / (set.n_animals - 1)), 1e-15) << "locus " << l + 1;
    monomorphic += set.sd[l] == 0.0;
  }
  EXPECT_GT(monomorphic, 0);

  // Fixed layout: the same codes, ID right-justified in 10 columns, one blank, one digit
  // per locus. Matrix animals have no missing code, young animals a few 9s.
  auto check_layouts = [&](const std::string& separated, const std::string& fixed, bool missing_allowed) {
    std::string fixed_text = dir.read(fixed);
    auto fixed_lines = split_lines(fixed_text);
    auto rows = read_numbers(dir, separated);
    ASSERT_EQ(fixed_lines.size(), rows.size());
    int missing = 0;
    for (std::size_t a = 0; a < rows.size(); ++a) {
      ASSERT_EQ(fixed_lines[a].size(), 11u + set.n_snps) << fixed << " line " << a + 1;
      EXPECT_EQ(to_double(split_words(fixed_lines[a].substr(0, 10)).at(0)), rows[a][0]);
      EXPECT_EQ(fixed_lines[a][10], ' ');
      ASSERT_EQ(rows[a].size(), 1u + set.n_snps);
      for (int l = 0; l < set.n_snps; ++l) {
        double code = rows[a][1 + l];
        EXPECT_EQ(fixed_lines[a][11 + l], static_cast<char>('0' + code));
        EXPECT_TRUE(code == 0 || code == 1 || code == 2 || (missing_allowed && code == 9));
        if (code == 9) {
          ++missing;
        } else if (set.sd[l] == 0.0) {
          EXPECT_EQ(code, set.mean[l]) << "a locus without variation in the matrix animals is fixed";
        }
      }
    }
    if (missing_allowed) {
      EXPECT_GT(missing, 0) << separated;
    }
  };
  check_layouts("genotypes.txt", "genotypes_fixed.txt", false);
  check_layouts("young.txt", "young_fixed.txt", true);

  // Every ID is a distinct positive 32-bit integer, the young animals' included.
  std::set<std::int64_t> ids(set.matrix_ids.begin(), set.matrix_ids.end());
  for (const auto& row : read_numbers(dir, "young.txt")) ids.insert(static_cast<std::int64_t>(row.at(0)));
  EXPECT_EQ(ids.size(), 80u);
  EXPECT_GE(*ids.begin(), 1);
  EXPECT_LE(*ids.rbegin(), INT32_MAX);
}

// GEBV - DGV for the matrix animals, computed here from the files alone. With v the
// centred DGVs, K = ZZ' and X = ZPZZP-1 = Z'(K + lambda I)^-1, the effects are u_hat = X v
// and the recomputed values Z u_hat = K (K + lambda I)^-1 v, so
//   DGV - GEBV = lambda (K + lambda I)^-1 v.
// For the part of v in the range of K this is at most lambda / (k_min + lambda) ||v|| in
// norm (k_min: the smallest positive eigenvalue of K); the part outside the range (only
// the 8-decimal rounding of dgv.txt, since the DGVs are mu + Z u) passes unchanged, at
// most 0.5e-8 sqrt(N) in norm. Rounding of the solve and the sums adds far less than
// 1e-10 ||v||.
struct LambdaCase {
  int method;
  const char* lambda;
};
void PrintTo(const LambdaCase& c, std::ostream* os) { *os << "method " << c.method << ", lambda " << c.lambda; }
class LambdaBound : public ::testing::TestWithParam<LambdaCase> {};

TEST_P(LambdaBound, MatrixReproducesTheDgvsOfTheMatrixAnimals) {
  const LambdaCase c = GetParam();
  const double lambda = std::stod(c.lambda);
  ScratchDir dir;
  generate(dir, {"--animals", "150", "--snps", "600", "--young", "0", "--traits", "2", "--method",
                 std::to_string(c.method), "--lambda", c.lambda});
  DemoSet set = read_demo_set(dir, 2);
  const int n = set.n_animals, m = set.n_snps;
  Record record = read_record(dir, "ZPZZP-1.bin");
  ASSERT_EQ(record.data.size(), static_cast<std::size_t>(n) * m);
  std::vector<double> z = centred_codes(set, set.codes, c.method == 2);
  const double k_min = smallest_positive_eigenvalue(gram_eigenvalues(z, n, m));
  ASSERT_GT(k_min, 0.0);

  for (int t = 0; t < 2; ++t) {
    std::vector<double> v(n), u_hat(m, 0.0);
    double norm = 0.0;
    for (int a = 0; a < n; ++a) {
      v[a] = set.dgv[a][t] - set.dgv_mean[t];
      norm += v[a] * v[a];
    }
    norm = std::sqrt(norm);
    for (int a = 0; a < n; ++a) {
      for (int l = 0; l < m; ++l) u_hat[l] += record.data[static_cast<std::size_t>(a) * m + l] * v[a];
    }
    const double bound = lambda / (k_min + lambda) * norm + 0.5e-8 * std::sqrt(n) + 1e-10 * norm;
    double worst = 0.0;
    for (int a = 0; a < n; ++a) {
      double gebv = set.dgv_mean[t];
      for (int l = 0; l < m; ++l) gebv += z[a * m + l] * u_hat[l];
      worst = std::max(worst, std::abs(gebv - set.dgv[a][t]));
    }
    EXPECT_LE(worst, bound) << "trait " << t + 1 << ", k_min " << k_min << ", ||v|| " << norm;
    // The bound is tight enough to mean something: far below the DGVs' spread.
    EXPECT_LT(bound, 0.05 * norm / std::sqrt(n));
  }
}

INSTANTIATE_TEST_SUITE_P(DemoGenerator, LambdaBound,
                         ::testing::Values(LambdaCase{1, "0.001"}, LambdaCase{2, "0.001"}, LambdaCase{1, "0.1"},
                                           LambdaCase{2, "1e-7"}),
                         [](const auto& info) {
                           std::string name = "Method" + std::to_string(info.param.method) + "Lambda" +
                                              info.param.lambda;
                           for (char& ch : name) {
                             if (ch == '.' || ch == '-') ch = '_';
                           }
                           return name;
                         });

TEST(DemoGenerator, SplitRecordHoldsTheSameMatrix) {
  ScratchDir whole, split;
  const std::vector<std::string> size = {"--animals", "40", "--snps", "100", "--young", "0"};
  generate(whole, size);
  auto with_split = size;
  with_split.insert(with_split.end(), {"--split-bytes", "4093"});  // cuts doubles apart
  generate(split, with_split);

  Record one = read_record(whole, "ZPZZP-1.bin");
  Record many = read_record(split, "ZPZZP-1.bin");
  EXPECT_EQ(one.data, many.data);
  EXPECT_EQ(one.leading, std::vector<std::int32_t>{32000});
  EXPECT_EQ(one.trailing, std::vector<std::int32_t>{32000});
  // 32000 bytes = 7 x 4093 + 3349: leading markers negative while the record goes on,
  // trailing markers negative on every subrecord after the first.
  std::vector<std::int32_t> leading(7, -4093), trailing(8, -4093);
  leading.push_back(3349);
  trailing.front() = 4093;
  trailing.back() = -3349;
  EXPECT_EQ(many.leading, leading);
  EXPECT_EQ(many.trailing, trailing);
}

TEST(DemoGenerator, AlleleCodingCountsCopiesOfTheLargerAllele) {
  ScratchDir genotypes, alleles;
  const std::vector<std::string> size = {"--animals", "30", "--snps", "80", "--young", "10"};
  generate(genotypes, size);
  auto with_alleles = size;
  with_alleles.push_back("--allele-coding");
  generate(alleles, with_alleles);

  auto statistics = read_numbers(alleles, "genotype_statistics.txt");
  auto plain_statistics = read_numbers(genotypes, "genotype_statistics.txt");
  ASSERT_EQ(statistics.size(), 80u);
  for (std::size_t l = 0; l < 80; ++l) {
    ASSERT_EQ(statistics[l].size(), 5u);
    EXPECT_EQ(std::vector<double>(statistics[l].begin(), statistics[l].begin() + 3), plain_statistics[l]);
    EXPECT_GE(statistics[l][3], 1);
    EXPECT_LT(statistics[l][3], statistics[l][4]);
    EXPECT_LE(statistics[l][4], 4);
  }
  for (const char* name : {"genotypes.txt", "young.txt"}) {
    auto pairs = read_numbers(alleles, name);
    auto codes = read_numbers(genotypes, name);
    ASSERT_EQ(pairs.size(), codes.size());
    for (std::size_t a = 0; a < pairs.size(); ++a) {
      ASSERT_EQ(pairs[a].size(), 1u + 2 * 80);
      EXPECT_EQ(pairs[a][0], codes[a][0]);
      for (std::size_t l = 0; l < 80; ++l) {
        const double low = statistics[l][3], high = statistics[l][4];
        const double first = pairs[a][1 + 2 * l], second = pairs[a][2 + 2 * l];
        EXPECT_TRUE((first == low || first == high) && (second == low || second == high));
        const double copies = (first == high) + (second == high);
        // Missing young codes exist only in genotype coding; there the pair is drawn anyway.
        if (codes[a][1 + l] != 9) {
          EXPECT_EQ(copies, codes[a][1 + l]) << name << " animal " << a + 1;
        }
      }
    }
  }
  std::string fixed_text = alleles.read("young_fixed.txt");
  auto fixed = split_lines(fixed_text);
  ASSERT_EQ(fixed.size(), 10u);
  EXPECT_EQ(fixed[0].size(), 11u + 2 * 80);
  EXPECT_EQ(alleles.read("ZPZZP-1.bin"), genotypes.read("ZPZZP-1.bin"));
}

TEST(DemoGenerator, RefusesBadOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--animals", "1"}, "make_demo_data: option --animals: 1 is out of range (see --help)\n"},
      {{"--method", "3"}, "make_demo_data: option --method: 3 is out of range (see --help)\n"},
      {{"--lambda", "0"}, "make_demo_data: option --lambda: 0 is out of range (see --help)\n"},
      {{"--split-bytes", "2147483648"}, "make_demo_data: option --split-bytes: 2147483648 is out of range (see --help)\n"},
      {{"--traits", "two"}, "make_demo_data: option --traits: 'two' is not a number (see --help)\n"},
      {{"--snps"}, "make_demo_data: option --snps needs a value (see --help)\n"},
      {{"--size", "5"}, "make_demo_data: unknown option '--size' (see --help)\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    RunResult result = run_program(dir, MBS_DEMO_DATA, c.args);
    EXPECT_EQ(result.exit_status, 2) << c.message;
    EXPECT_EQ(result.err, c.message);
    EXPECT_FALSE(dir.exists("dgv.txt"));
  }
}

}  // namespace
}  // namespace mbs::testing::e2e

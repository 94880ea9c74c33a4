// The validation's console lines: the report of what the validation finds, the line that
// counts the animals it leaves out, and the lines that say why a run has no report.
#include "app/validation_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/arrays_of.h"
#include "support/phase_run.h"

namespace mbs {
namespace {

using testing::PhaseEnd;
using testing::run_phase;
using testing::columns_of;
using testing::rows_of;
using testing::vector_of;

const std::string kOpening =
    " +++++++++++++++++++++++++++++++++++++++++++++++++++++ \n"
    "  For all traits, the correlation between initial DGV \n"
    "   and DGV computed from back-solved SNP-effects \n"
    "   should be very close to 1.0. \n"
    "  Strong deviations from 1.0 may indicate an error.\n"
    "  \n";
const std::string kRegressionHeading =
    "  \n"
    "  Coefficients of the regression of initial DGV \n"
    "  on DGV computed from back-solved SNP-effects, are:\n";
const std::string kClosing = " +++++++++++++++++++++++++++++++++++++++++++++++++++++ \n";

// The report of one pairing, with how it ended: it stops nothing and prints no diagnostic.
std::string report(const GenotypedAnimals& genotyped, const MatrixAnimals& matrix_animals) {
  const auto run = run_phase([&] { print_dgv_validation(validate_dgv(pair_by_id(genotyped, matrix_animals))); });
  EXPECT_EQ(run.end, PhaseEnd::completed) << run;
  EXPECT_EQ(run.err, "");
  return run.out;
}

// Four animals, two traits. Trait 1 is recomputed exactly (the centred DGVs plus their
// mean 5); trait 2 as twice its centred DGVs (mean 0.75), so slope 0.5 and intercept 0.75.
struct FourAnimals {
  MatrixAnimals matrix;
  GenotypedAnimals genotyped;
  FourAnimals() {
    matrix.ids = vector_of<std::int32_t>({11, 12, 13, 14});
    matrix.dgv = rows_of<double>(4, 2, {-3, 1,
                                        -1, -1,
                                        1, 2,
                                        3, -2});
    matrix.dgv_mean = vector_of<double>({5.0, 0.75});
    genotyped.ids = vector_of<std::int32_t>({11, 12, 13, 14});
    genotyped.gebv = columns_of<double>(2, 4, {2, 2,  // an animal a line
                                               4, -2,
                                               6, 4,
                                               8, -4});
    genotyped.count_matches_matrix = true;
  }
};

const std::string kFourAnimalsReport = kOpening +
                                       "   Correlation for trait   1, is:  1.000000\n"
                                       "   Correlation for trait   2, is:  1.000000\n" +
                                       kRegressionHeading +
                                       "     The slope for trait   1, is:  1.000000\n"
                                       "     The slope for trait   2, is:  0.500000\n"
                                       "  \n"
                                       " The intercept for trait   1, is:  0.000000\n"
                                       " The intercept for trait   2, is:  0.750000\n" +
                                       kClosing;

TEST(PrintDgvValidation, ExactAndDoubledRecomputation) {
  FourAnimals four;
  EXPECT_EQ(report(four.genotyped, four.matrix), kFourAnimalsReport);
}

TEST(PrintDgvValidation, NoTraitsStillPrintsTheFrame) {
  MatrixAnimals matrix;
  matrix.ids = vector_of<std::int32_t>({1, 2, 3});
  matrix.dgv = Array2<double>(3, 0);
  matrix.dgv_mean = Array1<double>(0);
  GenotypedAnimals genotyped;
  genotyped.ids = vector_of<std::int32_t>({1, 2, 3});
  genotyped.gebv = Array2<double>(0, 3);
  EXPECT_EQ(report(genotyped, matrix), kOpening + kRegressionHeading + "  \n" + kClosing);
}

// Animals are paired by ID: a genotype file in another order gives the report of matrix
// order, and nothing more.
TEST(PrintDgvValidation, AnotherOrderGivesTheSameReport) {
  FourAnimals four;
  four.genotyped.ids = vector_of<std::int32_t>({13, 11, 14, 12});
  four.genotyped.gebv = columns_of<double>(2, 4, {6, 4,
                                                  2, 2,
                                                  8, -4,
                                                  4, -2});
  EXPECT_EQ(report(four.genotyped, four.matrix), kFourAnimalsReport);
}

// Animals without an initial DGV are counted in one line before the report of the others;
// when none has one, one line says so and there is no report.
TEST(PrintDgvValidation, OneLineCountsTheAnimalsLeftOut) {
  struct Case {
    const char* title;
    std::vector<std::int32_t> ids;
    std::string first_line;
    bool report_follows;
  };
  const Case cases[] = {
      {"one animal",
       {11, 12, 13, 99},
       " The report leaves out 1 animal of the genotype file: its ID is not in Animal_ID_in_ZPZZP-1.txt, so it has "
       "no initial DGV.\n",
       true},
      {"two animals",
       {98, 12, 13, 99},
       " The report leaves out 2 animals of the genotype file: their IDs are not in Animal_ID_in_ZPZZP-1.txt, so "
       "they have no initial DGV.\n",
       true},
      {"every animal",
       {1, 2, 3, 4},
       " No validation report: none of the 4 animals of the genotype file has an ID of Animal_ID_in_ZPZZP-1.txt, so "
       "none has an initial DGV.\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    FourAnimals four;
    four.genotyped.ids = vector_of(c.ids);
    const std::string out = report(four.genotyped, four.matrix);
    EXPECT_EQ(out.substr(0, c.first_line.size()), c.first_line);
    if (c.report_follows) {
      EXPECT_EQ(out.substr(c.first_line.size(), kOpening.size()), kOpening);
      EXPECT_EQ(out.substr(out.size() - kClosing.size()), kClosing);
      // Trait 1 of the animals that remain is still recomputed exactly: their own mean
      // DGV is compared with their mean recomputed value.
      EXPECT_NE(out.find("   Correlation for trait   1, is:  1.000000\n"), std::string::npos) << out;
      EXPECT_NE(out.find(" The intercept for trait   1, is:  0.000000\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, c.first_line);
    }
  }
}

// Stored effects come without initial DGVs: one line says so (the driver decides when).
TEST(PrintDgvValidation, StoredEffectsHaveNoDgvsToCompareWith) {
  const auto run = run_phase([] { print_validation_unavailable(); });
  ASSERT_EQ(run.end, PhaseEnd::completed) << run;
  EXPECT_EQ(run.out,
            " No validation report: stored SNP-effects were read, so no initial DGVs are available to compare "
            "with.\n");
}

// One animal leaves n - 1 = 0: correlation and slope are not finite, yet every line keeps
// its layout (label, trait number, a 10-column field).
TEST(PrintDgvValidation, NonFiniteFiguresKeepTheirFieldWidth) {
  MatrixAnimals matrix;
  matrix.ids = vector_of<std::int32_t>({1});
  matrix.dgv = rows_of<double>(1, 1, {0});
  matrix.dgv_mean = vector_of<double>({2.0});
  GenotypedAnimals genotyped;
  genotyped.ids = vector_of<std::int32_t>({1});
  genotyped.gebv = columns_of<double>(1, 1, {1.5});
  std::istringstream lines(report(genotyped, matrix));
  std::vector<std::string> per_trait;
  for (std::string line; std::getline(lines, line);)
    if (line.find("for trait") != std::string::npos) per_trait.push_back(line);
  ASSERT_EQ(per_trait.size(), 3u);
  EXPECT_EQ(per_trait[0].substr(0, 33), "   Correlation for trait   1, is:");
  EXPECT_EQ(per_trait[1].substr(0, 33), "     The slope for trait   1, is:");
  EXPECT_EQ(per_trait[2], " The intercept for trait   1, is:  0.500000");
  for (const auto& line : per_trait) EXPECT_EQ(line.size(), 43u) << line;
}

}  // namespace
}  // namespace mbs

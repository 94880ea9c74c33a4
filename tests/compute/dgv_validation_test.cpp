// What the validation finds: each genotyped animal paired with its own DGV by its ID, and
// the fit of every trait over the pairs.
#include "compute/dgv_validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/arrays_of.h"

namespace mbs {
namespace {

using testing::columns_of;
using testing::rows_of;
using testing::values_of;
using testing::vector_of;

// Three animals, two traits: trait 1 recomputed exactly (centred DGVs plus their mean 1),
// trait 2 as the negated centred DGVs (mean 0), so slope -1 and correlation -1.
struct ThreeAnimals {
  MatrixAnimals matrix;
  GenotypedAnimals genotyped;
  ThreeAnimals() {
    matrix.ids = vector_of<std::int32_t>({7, 8, 9});
    matrix.dgv = rows_of<double>(3, 2, {-1, 2,
                                        0, 0,
                                        1, -2});
    matrix.dgv_mean = vector_of<double>({1.0, 0.0});
    genotyped.ids = vector_of<std::int32_t>({7, 8, 9});
    genotyped.gebv = columns_of<double>(2, 3, {0, -2,  // an animal a line
                                               1, 0,
                                               2, 2});
  }
  // The genotype file lists the animals as `order` gives them (0-based matrix positions).
  void reorder(const std::vector<std::int64_t>& order) {
    const GenotypedAnimals in_matrix_order = std::move(genotyped);
    genotyped.ids = Array1<std::int32_t>(static_cast<std::int64_t>(order.size()));
    genotyped.gebv = Array2<double>(2, static_cast<std::int64_t>(order.size()));
    for (std::size_t a = 0; a < order.size(); ++a) {
      genotyped.ids[a] = in_matrix_order.ids[order[a]];
      for (int t = 0; t < 2; ++t) genotyped.gebv.at(t, a) = in_matrix_order.gebv.at(t, order[a]);
    }
  }
};

void expect_exact_and_negated(const DgvValidation& validation) {
  ASSERT_EQ(validation.fits.size(), 2u);
  EXPECT_DOUBLE_EQ(validation.fits[0].correlation, 1.0);
  EXPECT_DOUBLE_EQ(validation.fits[0].slope, 1.0);
  EXPECT_NEAR(validation.fits[0].intercept, 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(validation.fits[1].correlation, -1.0);
  EXPECT_DOUBLE_EQ(validation.fits[1].slope, -1.0);
  EXPECT_NEAR(validation.fits[1].intercept, 0.0, 1e-15);
}

TEST(ValidateDgv, FitsEveryTrait) {
  ThreeAnimals three;
  const DgvValidation validation = validate_dgv(pair_by_id(three.genotyped, three.matrix));
  expect_exact_and_negated(validation);
  EXPECT_EQ(validation.n_paired, 3);
  EXPECT_EQ(validation.without_dgv, 0);
}

// A genotype file in matrix order pairs the matrix's own values, bit for bit: the report
// is the one that pairing by position gave.
TEST(PairById, InMatrixOrderTheMatrixArraysThemselves) {
  ThreeAnimals three;
  const PairedAnimals paired = pair_by_id(three.genotyped, three.matrix);
  EXPECT_EQ(values_of(paired.recomputed), values_of(three.genotyped.gebv));
  EXPECT_EQ(values_of(paired.dgv), values_of(three.matrix.dgv));
  EXPECT_EQ(values_of(paired.dgv_mean), values_of(three.matrix.dgv_mean));
}

// Whatever the order of the genotype file, each animal meets its own DGV.
TEST(PairById, EveryOrderPairsEachAnimalWithItsOwnDgv) {
  for (const std::vector<std::int64_t>& order : std::vector<std::vector<std::int64_t>>{{2, 1, 0}, {1, 2, 0}, {0, 2, 1}}) {
    SCOPED_TRACE(::testing::PrintToString(order));
    ThreeAnimals three;
    three.reorder(order);
    const PairedAnimals paired = pair_by_id(three.genotyped, three.matrix);
    ASSERT_EQ(paired.n_paired(), 3);
    for (std::int64_t p = 0; p < 3; ++p) {
      for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(paired.recomputed.at(t, p), three.genotyped.gebv.at(t, p));
        EXPECT_EQ(paired.dgv.at(p, t), three.matrix.dgv.at(order[p], t));
      }
    }
    expect_exact_and_negated(validate_dgv(paired));
  }
}

// Animals without a DGV are left out and counted. The rest are centred on their own mean,
// so that an exact recomputation of them has intercept 0 (the matrix's mean would give the
// difference between theirs and all animals').
TEST(PairById, AnimalsWithoutADgvAreLeftOutAndCounted) {
  struct Case {
    const char* title;
    std::vector<std::int32_t> genotype_ids;  // in place of 7, 8, 9, keeping the recomputed values
    std::int64_t without_dgv;
    std::vector<double> dgv;       // paired, n_paired x 2, a row per animal
    std::vector<double> dgv_mean;  // of the paired animals
  };
  const Case cases[] = {
      {"the last animal unknown", {7, 8, 10}, 1, {-0.5, 1.0, 0.5, -1.0}, {0.5, 1.0}},
      {"the middle one", {7, 11, 9}, 1, {-1.0, 2.0, 1.0, -2.0}, {1.0, 0.0}},
      {"two of three", {12, 8, 10}, 2, {0.0, 0.0}, {1.0, 0.0}},
      {"none", {1, 2, 3}, 3, {}, {1.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ThreeAnimals three;
    three.genotyped.ids = vector_of(c.genotype_ids);
    const PairedAnimals paired = pair_by_id(three.genotyped, three.matrix);
    EXPECT_EQ(paired.without_dgv, c.without_dgv);
    ASSERT_EQ(paired.n_paired(), 3 - c.without_dgv);
    std::vector<double> dgv_by_rows;
    for (std::int64_t p = 0; p < paired.n_paired(); ++p) {
      for (int t = 0; t < 2; ++t) dgv_by_rows.push_back(paired.dgv.at(p, t));
    }
    EXPECT_EQ(dgv_by_rows, c.dgv);
    EXPECT_EQ(values_of(paired.dgv_mean), c.dgv_mean);
    const DgvValidation validation = validate_dgv(paired);
    EXPECT_EQ(validation.without_dgv, c.without_dgv);
    EXPECT_EQ(validation.n_paired, 3 - c.without_dgv);
    if (validation.n_paired >= 2) {
      EXPECT_DOUBLE_EQ(validation.fits[0].correlation, 1.0);
      EXPECT_DOUBLE_EQ(validation.fits[0].slope, 1.0);
      EXPECT_EQ(validation.fits[0].intercept, 0.0);
    }
  }
}

TEST(ValidateDgv, NoTraitsNoFits) {
  ThreeAnimals three;
  three.matrix.dgv = Array2<double>(3, 0);
  three.matrix.dgv_mean = Array1<double>(0);
  three.genotyped.gebv = Array2<double>(0, 3);
  const DgvValidation validation = validate_dgv(pair_by_id(three.genotyped, three.matrix));
  EXPECT_TRUE(validation.fits.empty());
  EXPECT_EQ(validation.n_paired, 3);
}

}  // namespace
}  // namespace mbs

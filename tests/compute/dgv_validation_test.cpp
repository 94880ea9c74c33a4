// What the validation finds: the fit of every trait and where the genotype file first
// leaves matrix order.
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
};

TEST(ValidateDgv, FitsEveryTrait) {
  ThreeAnimals three;
  const DgvValidation validation = validate_dgv(three.genotyped, three.matrix);
  ASSERT_EQ(validation.fits.size(), 2u);
  EXPECT_DOUBLE_EQ(validation.fits[0].correlation, 1.0);
  EXPECT_DOUBLE_EQ(validation.fits[0].slope, 1.0);
  EXPECT_NEAR(validation.fits[0].intercept, 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(validation.fits[1].correlation, -1.0);
  EXPECT_DOUBLE_EQ(validation.fits[1].slope, -1.0);
  EXPECT_NEAR(validation.fits[1].intercept, 0.0, 1e-15);
  EXPECT_FALSE(validation.first_order_break.has_value());
}

TEST(ValidateDgv, NamesTheFirstAnimalOutOfMatrixOrder) {
  struct OrderCase {
    const char* title;
    std::vector<std::int32_t> genotype_ids;
    std::int64_t position;  // -1: none
    std::int32_t genotype_id, matrix_id;
  };
  const OrderCase cases[] = {
      {"in order", {7, 8, 9}, -1, 0, 0},
      {"first animal", {9, 8, 7}, 0, 9, 7},
      {"last two swapped", {7, 9, 8}, 1, 9, 8},
      {"an ID the matrix lacks", {7, 8, 10}, 2, 10, 9},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.title);
    ThreeAnimals three;
    three.genotyped.ids = vector_of<std::int32_t>(c.genotype_ids);
    const DgvValidation validation = validate_dgv(three.genotyped, three.matrix);
    if (c.position < 0) {
      EXPECT_FALSE(validation.first_order_break.has_value());
      continue;
    }
    ASSERT_TRUE(validation.first_order_break.has_value());
    EXPECT_EQ(validation.first_order_break->position, c.position);
    EXPECT_EQ(validation.first_order_break->genotype_id, c.genotype_id);
    EXPECT_EQ(validation.first_order_break->matrix_id, c.matrix_id);
    EXPECT_EQ(validation.fits.size(), 2u) << "the fits do not depend on the IDs";
  }
}

TEST(ValidateDgv, NoTraitsNoFits) {
  ThreeAnimals three;
  three.matrix.dgv = Array2<double>(3, 0);
  three.matrix.dgv_mean = Array1<double>(0);
  three.genotyped.gebv = Array2<double>(0, 3);
  EXPECT_TRUE(validate_dgv(three.genotyped, three.matrix).fits.empty());
}

}  // namespace
}  // namespace mbs

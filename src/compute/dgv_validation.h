#pragma once
// How well the recomputed values reproduce the initial DGVs: what the validation report
// prints (app/validation_report.h).
#include <cstdint>
#include <optional>
#include <vector>

#include "compute/trait_fit.h"
#include "core/run_state.h"

namespace mbs {

struct DgvValidation {
  // The first animal whose ID is not the matrix animal's at its position: the report
  // pairs animals by position, so the reader is told where the genotype file leaves
  // matrix order.
  struct OrderBreak {
    std::int64_t position;      // 0-based, in both files
    std::int32_t genotype_id;   // ID in the genotype file
    std::int32_t matrix_id;     // ID in Animal_ID_in_ZPZZP-1.txt
  };
  std::optional<OrderBreak> first_order_break;
  std::vector<TraitFit> fits;  // n_traits
};

// Pairs the genotyped animals with the matrix animals by position (the counts agree).
DgvValidation validate_dgv(const GenotypedAnimals& genotyped, const MatrixAnimals& matrix_animals);

}  // namespace mbs

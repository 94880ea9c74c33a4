#pragma once
// How well the recomputed values reproduce the initial DGVs: what the validation report
// prints (app/validation_report.h) and the validation plots draw.
#include <cstdint>
#include <vector>

#include "compute/trait_fit.h"
#include "core/arrays.h"
#include "core/run_state.h"

namespace mbs {

// The genotyped animals that have an initial DGV, each beside its own, in genotype file
// order.
struct PairedAnimals {
  Array2<double> recomputed;     // n_traits x n_paired: the recomputed values, a column per animal
  Array2<double> dgv;            // n_paired x n_traits: the same animals' initial DGVs, centred on dgv_mean
  Array1<double> dgv_mean;       // n_traits: the mean initial DGV, as read, of the paired animals
  std::int64_t without_dgv = 0;  // genotyped animals whose ID no matrix animal has: left out
  std::int64_t n_paired() const { return dgv.rows(); }
};

// Pairs each genotyped animal with the matrix animal of its ID (the first, should the ID
// list name one twice).
PairedAnimals pair_by_id(const GenotypedAnimals& genotyped, const MatrixAnimals& matrix_animals);

struct DgvValidation {
  std::int64_t n_paired = 0;     // animals compared
  std::int64_t without_dgv = 0;  // genotyped animals left out: no initial DGV
  std::vector<TraitFit> fits;    // n_traits
};

DgvValidation validate_dgv(const PairedAnimals& paired);

}  // namespace mbs

// Breeding values of the genotyped animals: one BLAS product of the transposed genotype
// matrix (used in place, one column per animal) with the effects of all traits, then the
// intercepts. The codes enter as they are: the locus means are already in the intercepts.
#include "compute/gebv_recompute.h"

#include <algorithm>
#include <cstdint>

#include "compute/blas.h"
#include "core/progress.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {

void recompute_gebv(RunState& state) {
  progress_message(false, "Start computing genomic breeding values");
  state.gebv = Array2<double>(state.n_animals, state.n_traits);
  Array2<double>& gebv = state.gebv;

  state.n_threads = std::min(state.n_threads, blas_max_threads());
  list_write(OutputUnit::console(), {"Maximum number of threads to re-compute DGVs is: ", state.n_threads});
  blas_set_threads(state.n_threads);

  multiply_transposed(state.genotypes.data(), state.snp_effects.data(), gebv.rows(), gebv.cols(),
                      std::max<std::int32_t>(state.n_snps, 0), gebv.data());
  for (std::int64_t j = 0; j < gebv.cols(); ++j) {
    const double intercept = state.trait_intercept[j];
    double* column = gebv.column(j);
    for (std::int64_t a = 0; a < gebv.rows(); ++a) column[a] += intercept;
  }
  progress_message(true, "Done computing genomic breeding values");
}

}  // namespace mbs

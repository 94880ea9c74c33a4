// Bound of the two products: one bare OpenBLAS DGEMM of each shape the program runs,
// on a matrix of the same size in fresh huge-page-advised memory.
//   backsolve: zpzzp (n_snps x n_animals) times the DGVs (n_animals x n_traits);
//   recompute: genotypes (n_snps x n_animals) transposed, times the effects
//              (n_snps x n_traits).
// Both shapes stream the same big matrix once per call; each is timed `reps` times and
// every time is printed, so the caller takes the median. The BLAS is whichever
// libopenblas.so.0 the loader finds (LD_LIBRARY_PATH chooses the variant).
//
//   dgemm_shapes N_SNPS N_ANIMALS N_TRAITS THREADS REPS
#include <cblas.h>

#include <algorithm>
#include <vector>

#include "bare_common.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: dgemm_shapes N_SNPS N_ANIMALS N_TRAITS THREADS REPS\n");
    return 2;
  }
  const auto n_snps = static_cast<int>(bare::number_argument(argv[1], "N_SNPS"));
  const auto n_animals = static_cast<int>(bare::number_argument(argv[2], "N_ANIMALS"));
  const auto n_traits = static_cast<int>(bare::number_argument(argv[3], "N_TRAITS"));
  const auto threads = static_cast<int>(bare::number_argument(argv[4], "THREADS"));
  const auto reps = static_cast<int>(bare::number_argument(argv[5], "REPS"));

  openblas_set_num_threads(threads);
  // The threading of the library the loader found: 0 sequential, 1 pthread, 2 OpenMP.
  std::fprintf(stderr, "dgemm_shapes: %s, %d threads\n", openblas_get_config(), openblas_get_num_threads());
  std::printf("parallel %d\n", openblas_get_parallel());
  std::printf("threads %d\n", openblas_get_num_threads());

  const std::size_t cells = static_cast<std::size_t>(n_snps) * static_cast<std::size_t>(n_animals);
  auto* big = static_cast<double*>(bare::huge_page_block(cells * sizeof(double)));
  std::fill(big, big + cells, 1.0);  // the values do not change a DGEMM's time, only touching does
  std::vector<double> dgv(static_cast<std::size_t>(n_animals) * n_traits), effects(static_cast<std::size_t>(n_snps) * n_traits);
  for (std::size_t i = 0; i < dgv.size(); ++i) dgv[i] = 0.25 * static_cast<double>(i % 17) - 2.0;
  for (std::size_t i = 0; i < effects.size(); ++i) effects[i] = 1e-3 * static_cast<double>(i % 29) - 0.014;
  std::vector<double> snp_out(effects.size()), gebv_out(dgv.size());

  for (int r = 0; r < reps; ++r) {
    const bare::Stopwatch backsolve;
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, n_snps, n_traits, n_animals, 1.0, big, n_snps, dgv.data(),
                n_animals, 0.0, snp_out.data(), n_snps);
    backsolve.report("dgemm_backsolve");
    const bare::Stopwatch recompute;
    cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, n_animals, n_traits, n_snps, 1.0, big, n_snps,
                effects.data(), n_snps, 0.0, gebv_out.data(), n_animals);
    recompute.report("dgemm_recompute");
  }
  std::fprintf(stderr, "dgemm_shapes: checksums %.6g %.6g\n", snp_out[0] + snp_out.back(), gebv_out[0] + gebv_out.back());
}

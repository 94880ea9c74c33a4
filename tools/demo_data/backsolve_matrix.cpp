#include "backsolve_matrix.h"

#include <cblas.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "output_files.h"
#include "progress_bar.h"

// LAPACK through OpenBLAS (Fortran calling convention; the trailing length is that of the
// one-character option string).
extern "C" {
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t uplo_length);
void dpotrs_(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda, double* b,
             const int* ldb, int* info, std::size_t uplo_length);
}

namespace demo {
namespace {

// Loci per BLAS call: large enough for full speed, small enough for a moving bar.
constexpr std::int64_t kLociPerStep = 2048;
// Animals per pass of the transposition: their rows of the result are gathered into one
// buffer from contiguous runs of the solved matrix.
constexpr std::int64_t kAnimalsPerBlock = 64;

int blas_int(std::int64_t n) {
  if (n < 0 || n > std::numeric_limits<int>::max()) throw std::length_error("dimension exceeds LAPACK's 32-bit range");
  return static_cast<int>(n);
}

}  // namespace

void write_backsolve_matrix(mbs::Array2<double>& z, double lambda, const std::filesystem::path& file,
                            std::int32_t max_subrecord, bool show_progress) {
  const std::int64_t n_animals = z.rows(), n_loci = z.cols();
  const int n = blas_int(n_animals);

  // G = ZZ' + lambda I, lower triangle, accumulated over blocks of loci.
  mbs::Array2<double> g(n_animals, n_animals);
  {
    ProgressBar bar(show_progress, "G = ZZ' + lambda I", n_loci);
    for (std::int64_t first = 0; first < n_loci; first += kLociPerStep) {
      const int k = blas_int(std::min(kLociPerStep, n_loci - first));
      cblas_dsyrk(CblasColMajor, CblasLower, CblasNoTrans, n, k, 1.0, z.column(first), n, 1.0, g.data(), n);
      bar.advance_to(first + k);
    }
  }
  for (std::int64_t a = 0; a < n_animals; ++a) g.at(a, a) += lambda;

  int info = 0;
  {
    ProgressBar bar(show_progress, "Cholesky factorisation", 1);
    if (n > 0) dpotrf_("L", &n, g.data(), &n, &info, 1);
  }
  if (info != 0) {
    throw std::runtime_error("ZZ' + lambda I is not positive definite (LAPACK dpotrf info " + std::to_string(info) +
                             "): choose a larger --lambda");
  }

  // Z := G^-1 Z, in place.
  {
    ProgressBar bar(show_progress, "solving G X = Z", n_loci);
    for (std::int64_t first = 0; first < n_loci && n > 0; first += kLociPerStep) {
      const int k = blas_int(std::min(kLociPerStep, n_loci - first));
      dpotrs_("L", &n, &k, g.data(), &n, z.column(first), &n, &info, 1);
      if (info != 0) throw std::runtime_error("LAPACK dpotrs failed, info " + std::to_string(info));
      bar.advance_to(first + k);
    }
  }

  // The record holds X' column by column: animal a's column is row a of X.
  OutputFile out(file);
  RecordWriter record(out, static_cast<std::uint64_t>(n_animals) * n_loci * sizeof(double), max_subrecord);
  std::vector<double> block(static_cast<std::size_t>(std::min(kAnimalsPerBlock, n_animals) * n_loci));
  ProgressBar bar(show_progress, "writing ZPZZP-1.bin", n_animals);
  for (std::int64_t first = 0; first < n_animals; first += kAnimalsPerBlock) {
    const std::int64_t count = std::min(kAnimalsPerBlock, n_animals - first);
    for (std::int64_t locus = 0; locus < n_loci; ++locus) {
      const double* run = z.column(locus) + first;
      for (std::int64_t j = 0; j < count; ++j) block[j * n_loci + locus] = run[j];
    }
    record.append(block.data(), static_cast<std::size_t>(count * n_loci) * sizeof(double));
    bar.advance_to(first + count);
  }
  record.finish();
  out.close();
}

}  // namespace demo

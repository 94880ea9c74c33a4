#pragma once
// The back-solving matrix of a GBLUP evaluation, ZPZZP-1 = Z'(ZZ' + lambda I)^-1, built
// with LAPACK's Cholesky factorisation and written as the one record of "ZPZZP-1.bin".
#include <cstdint>
#include <filesystem>

#include "core/arrays.h"

namespace demo {

// `z` holds the centred (and possibly scaled) genotype codes, one row per animal and one
// column per locus. It is overwritten by (ZZ' + lambda I)^-1 Z, whose transpose, a loci x
// animals column-major matrix, is streamed into `file` as one record of subrecords of at
// most `max_subrecord` bytes. lambda > 0 makes the matrix positive definite (centring
// leaves ZZ' singular: its rows sum to zero).
void write_backsolve_matrix(mbs::Array2<double>& z, double lambda, const std::filesystem::path& file,
                            std::int32_t max_subrecord, bool show_progress);

}  // namespace demo

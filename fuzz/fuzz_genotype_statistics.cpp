// "genotype_statistics.txt": the first bytes give the number of loci (1 to 32), the
// matrix rows (1 to that number, or one more, which stops) and whether the effects are
// back-solved; the rest is the file. A stop on its content (RunStop) and the I/O
// diagnostics (IoError) are expected ends.
#include <cstdint>

#include "core/file_names.h"
#include "core/io_error.h"
#include "core/run_state.h"
#include "core/run_stop.h"
#include "fuzz_support.h"
#include "inputs/genotype_statistics.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::Bytes input(data, size);
  mbs::MatrixDimensions dimensions;
  dimensions.n_snps = input.byte() % 32 + 1;
  const std::uint8_t flags = input.byte();
  dimensions.n_matrix_snps = (flags / 2) % (dimensions.n_snps + 1) + 1;
  const bool compute_effects = flags & 1;
  mbs::fuzz::write_file(mbs::files::kStatistics.name, input.rest());
  try {
    const mbs::LocusTable loci = mbs::read_genotype_statistics(dimensions, compute_effects);
    // Every entry is read once, so that the sanitizers see any element that lies outside
    // the arrays.
    double sum = 0.0;
    for (std::int64_t s = 0; s < loci.mean.size(); ++s) {
      sum += loci.mean[s] + loci.sd[s] + loci.min_allele_code[s] + loci.max_allele_code[s] + loci.stat_loci[s];
    }
    mbs::fuzz::keep(sum);
  } catch (const mbs::RunStop&) {
  } catch (const mbs::IoError&) {
  }
  return 0;
}

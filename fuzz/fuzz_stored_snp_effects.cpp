// A stored SNP-effects file: the first bytes give the number of loci (1 to 32) and traits
// (0 to 4); the rest is the file. A stop on its content (RunStop) and the I/O diagnostics
// (IoError) are expected ends.
#include <cstdint>

#include "core/io_error.h"
#include "core/run_state.h"
#include "core/run_stop.h"
#include "fuzz_support.h"
#include "inputs/stored_snp_effects.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::Bytes input(data, size);
  const std::int32_t n_snps = input.byte() % 32 + 1;
  const std::int32_t n_traits = input.byte() % 5;
  mbs::fuzz::write_file("effects.txt", input.rest());
  try {
    // Statistics of every locus but the first: the check of the statistics is reached too.
    mbs::LocusTable loci;
    loci.stat_loci = mbs::Array1<std::int32_t>(n_snps);
    for (std::int32_t k = 1; k < n_snps; ++k) loci.stat_loci[k - 1] = k + 1;
    const mbs::SnpEffects stored =
        mbs::stored_snp_effects(mbs::read_stored_snp_effects("effects.txt", n_snps, n_traits), "effects.txt", loci);
    // Every effect and intercept is read once, so that the sanitizers see any element
    // that lies outside the arrays.
    double sum = 0.0;
    for (std::int64_t t = 0; t < stored.effects.cols(); ++t) {
      sum += stored.intercept[t];
      for (std::int64_t s = 0; s < stored.effects.rows(); ++s) sum += stored.effects.at(s, t);
    }
    mbs::fuzz::keep(sum);
  } catch (const mbs::RunStop&) {
  } catch (const mbs::IoError&) {
  }
  return 0;
}

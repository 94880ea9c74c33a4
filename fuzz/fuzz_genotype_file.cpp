// The genotype file in both layouts, genotype and allele coding: the first bytes give
// the number of loci (1 to 32), the coding and the report switch, and the animal count
// of the matrix; the rest is the file. A stop on its content (RunStop) and the I/O
// diagnostics (IoError) are expected ends.
#include <cstdint>

#include "core/run_state.h"
#include "core/run_stop.h"
#include "fuzz_support.h"
#include "inputs/genotype_file.h"
#include "textio/fixed_text.h"
#include "core/io_error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::Bytes input(data, size);
  mbs::RunState state;
  state.n_snps = input.byte() % 32 + 1;
  const std::uint8_t flags = input.byte();
  state.allele_coding = flags & 1;
  state.compare_dgv = flags & 2;
  state.n_animals = input.byte();
  state.genotype_file = mbs::fixed_text("genotypes.txt", 60);
  state.genotype_mean = mbs::Array1<double>(state.n_snps);
  state.max_allele_code = mbs::Array1<std::int32_t>(state.n_snps);
  for (std::int32_t s = 0; s < state.n_snps; ++s) {
    state.genotype_mean[s] = 0.25 * (s % 9);
    state.max_allele_code[s] = 1 + s % 4;
  }
  mbs::fuzz::write_file("genotypes.txt", input.rest());
  try {
    mbs::read_genotype_file(state);
    // Every stored genotype is read once, so that the sanitizers see any element that
    // lies outside the arrays or was never written.
    double sum = 0.0;
    for (std::int64_t i = 0; i < state.genotypes.size(); ++i) sum += state.genotypes.data()[i];
    for (std::int64_t a = 0; a < state.genotype_ids.size(); ++a) sum += state.genotype_ids[a];
    mbs::fuzz::keep(sum);
  } catch (const mbs::RunStop&) {
  } catch (const mbs::IoError&) {
  }
  return 0;
}

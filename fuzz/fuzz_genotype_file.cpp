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
  mbs::MatrixDimensions dimensions;
  dimensions.n_snps = input.byte() % 32 + 1;
  const std::uint8_t flags = input.byte();
  mbs::LocusTable loci;
  loci.allele_coding = flags & 1;
  mbs::RunParameters parameters;
  parameters.validation_requested = flags & 2;
  dimensions.n_matrix_animals = input.byte();
  parameters.genotype_file = mbs::fixed_text("genotypes.txt", 60);
  loci.mean = mbs::Array1<double>(dimensions.n_snps);
  loci.max_allele_code = mbs::Array1<std::int32_t>(dimensions.n_snps);
  for (std::int32_t s = 0; s < dimensions.n_snps; ++s) {
    loci.mean[s] = 0.25 * (s % 9);
    loci.max_allele_code[s] = 1 + s % 4;
  }
  mbs::fuzz::write_file("genotypes.txt", input.rest());
  try {
    bool count_matches = false;
    const mbs::GenotypeFileContents contents = mbs::read_genotype_file(parameters, loci, dimensions, count_matches);
    // Every stored genotype is read once, so that the sanitizers see any element that
    // lies outside the arrays or was never written.
    double sum = 0.0;
    for (std::int64_t i = 0; i < contents.genotypes.size(); ++i) sum += contents.genotypes.data()[i];
    for (std::int64_t a = 0; a < contents.ids.size(); ++a) sum += contents.ids[a];
    mbs::fuzz::keep(sum);
  } catch (const mbs::RunStop&) {
  } catch (const mbs::IoError&) {
  }
  return 0;
}

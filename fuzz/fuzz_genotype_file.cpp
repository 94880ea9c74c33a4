// The genotype file in both layouts, genotype and allele coding: the first bytes give
// the number of loci (1 to 32), the coding and how the data pass is cut into chunks and
// threads; the rest is the file. A stop on its content (RunStop) and the I/O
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
  loci.mean = mbs::Array1<double>(dimensions.n_snps);
  loci.max_allele_code = mbs::Array1<std::int32_t>(dimensions.n_snps);
  for (std::int32_t s = 0; s < dimensions.n_snps; ++s) {
    loci.mean[s] = 0.25 * (s % 9);
    loci.max_allele_code[s] = 1 + s % 4;
  }
  mbs::fuzz::write_file("genotypes.txt", input.rest());
  try {
    mbs::GenotypeFileReader reader("genotypes.txt", loci, dimensions.n_snps);
    // Small chunks and two parsing threads, so that chunk edges and the hand-over are met.
    reader.start(1024 * (1 + flags / 4 % 8), 1 + (flags & 4) / 4);
    // Every stored genotype is read once, so that the sanitizers see any element that
    // lies outside the arrays or was never written.
    double sum = 0.0;
    while (const mbs::GenotypeChunk* chunk = reader.next()) {
      for (std::int64_t a = 0; a < chunk->n_animals; ++a) {
        for (std::int32_t s = 0; s < dimensions.n_snps; ++s) {
          sum += chunk->is_digits[a] ? chunk->digits.at(s, a) : chunk->genotypes.at(s, a);
        }
      }
      for (const std::int32_t id : chunk->ids) sum += id;
    }
    mbs::fuzz::keep(sum);
  } catch (const mbs::RunStop&) {
  } catch (const mbs::IoError&) {
  }
  return 0;
}

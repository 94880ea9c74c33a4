// The VCF reader: the first bytes give the number of loci (1 to 16), whether a map places
// the loci (chromosome 1, positions 1, 2, ...; C counted), whether dosages are read,
// whether the file is written through htslib's BGZF writer, and how many loci a block
// takes; the rest is the file. As in a run, the reader is opened only when the file's
// first bytes make it a VCF or BCF. Every value of every block is read, so that the
// sanitizers see one outside the block or never written. A stop on the content (RunStop)
// and the I/O diagnostics (IoError) are expected ends.
#include <htslib/bgzf.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/io_error.h"
#include "core/locus_observations.h"
#include "core/run_stop.h"
#include "fuzz_support.h"
#include "inputs/genotype_container.h"
#include "inputs/vcf_genotypes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

namespace {

// The text as BGZF blocks, as bgzip writes it.
void write_bgzf(const char* name, std::string_view content) {
  BGZF* file = bgzf_open(name, "w");
  if (file == nullptr || bgzf_write(file, content.data(), content.size()) < 0 || bgzf_close(file) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::Bytes input(data, size);
  const std::int64_t n_snps = input.byte() % 16 + 1;
  const std::uint8_t flags = input.byte();
  if (flags & 4) {
    write_bgzf("g.vcf", input.rest());
  } else {
    mbs::fuzz::write_file("g.vcf", input.rest());
  }
  if (mbs::detect_genotype_container("g.vcf") != mbs::GenotypeContainer::vcf) return 0;
  std::vector<mbs::MapLocus> map;
  if (flags & 1) {
    for (std::int64_t s = 0; s < n_snps; ++s) map.push_back({"1", "m", 0.0, s + 1, "C", "A"});
  }
  std::vector<double> mean(static_cast<std::size_t>(n_snps));
  for (std::int64_t s = 0; s < n_snps; ++s) mean[static_cast<std::size_t>(s)] = 0.125 * static_cast<double>(s % 17);
  try {
    mbs::VcfReader reader("g.vcf", n_snps, mbs::LocusMap{map, "map.bim"}, (flags & 2) != 0, flags & 8 ? 1 : 0);
    const std::int64_t n = reader.n_animals();
    const std::int64_t block_loci = 1 + flags / 16 % 8;
    std::vector<double> block(static_cast<std::size_t>(block_loci * n));
    std::vector<mbs::LocusObservations> observations(static_cast<std::size_t>(n_snps));
    std::int64_t missing = 0;
    double total = 0.0;
    std::int64_t first = 0;
    for (std::int64_t got; (got = reader.read_loci(block.data(), block_loci, mean.data(), observations, missing)) > 0;
         first += got) {
      for (std::int64_t k = 0; k < got * n; ++k) total += block[static_cast<std::size_t>(k)];
      for (std::int64_t l = first; l < first + got; ++l) total += static_cast<double>(reader.locus_name(l).size());
      total += static_cast<double>(reader.bytes_read());
    }
    for (const mbs::LocusObservations& seen : observations) total += seen.sum + static_cast<double>(seen.n);
    for (const std::int32_t id : reader.ids()) total += id;
    mbs::fuzz::keep(total + static_cast<double>(missing));
  } catch (const mbs::RunStop&) {
  } catch (const mbs::IoError&) {
  }
  return 0;
}

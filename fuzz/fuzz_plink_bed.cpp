// The plink .bed reader with its .bim and .fam: the first bytes give the number of loci
// (1 to 16), whether a map names the counted alleles, and the block size; the rest is the
// .bim, a zero byte, the .fam, a zero byte and the .bed. Every block read goes through the
// code counts and the breeding-value kernel, so that the sanitizers see any byte read
// outside the block. A stop on the content (RunStop) and the I/O diagnostics (IoError)
// are expected ends.
#include <cstdint>
#include <string_view>
#include <vector>

#include "compute/locus_major_values.h"
#include "core/io_error.h"
#include "core/run_state.h"
#include "core/run_stop.h"
#include "fuzz_support.h"
#include "inputs/plink_bed.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mbs::fuzz::enter_scratch_directory();
  return 0;
}

namespace {

std::string_view take_part(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string_view part = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mbs::fuzz::Bytes input(data, size);
  const std::int64_t n_snps = input.byte() % 16 + 1;
  const std::uint8_t flags = input.byte();
  std::string_view rest = input.rest();
  mbs::fuzz::write_file("g.bim", take_part(rest));
  mbs::fuzz::write_file("g.fam", take_part(rest));
  mbs::fuzz::write_file("g.bed", rest);
  std::vector<mbs::MapLocus> map;
  if (flags & 1) {
    for (std::int64_t s = 0; s < n_snps; ++s) map.push_back({"1", "m", 0.0, s + 1, "C", "A"});
  }
  mbs::SnpEffects effects;
  effects.effects = mbs::Array2<double>(n_snps, 2);
  effects.intercept = mbs::Array1<double>(2);
  for (std::int64_t s = 0; s < n_snps; ++s) effects.effects.at(s, s % 2) = 0.5 + s;
  try {
    mbs::PlinkBedReader reader("g.bed", n_snps, mbs::LocusMap{map, "map.bim"});
    const std::int64_t block_loci = 1 + flags / 2 % 8;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(block_loci * reader.bytes_per_locus()));
    std::vector<mbs::PackedCodeValues> values;
    for (std::int64_t s = 0; s < n_snps; ++s) values.push_back(mbs::packed_code_values(reader.count_second()[s], 1.0));
    mbs::LocusMajorSums sums(reader.n_animals(), 2);
    double total = 0.0;
    std::int64_t first = 0;
    for (std::int64_t got; (got = reader.read_loci(block.data(), block_loci)) > 0; first += got) {
      for (std::int64_t l = 0; l < got; ++l)
        total += mbs::count_packed_codes(block.data() + l * reader.bytes_per_locus(), reader.n_animals()).count[1];
      sums.add_packed(block.data(), reader.bytes_per_locus(), got, values.data() + first, effects, first, 0,
                      sums.n_quads());
    }
    for (const double value : sums.breeding_values(effects)) total += value;
    for (const std::int32_t id : reader.ids()) total += id;
    mbs::fuzz::keep(total);
  } catch (const mbs::RunStop&) {
  } catch (const mbs::IoError&) {
  }
  return 0;
}

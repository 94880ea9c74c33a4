// The .bed is read in blocks of whole variants into the caller's buffer; the .bim and
// .fam are small text files read once, line by line in place.
#include "inputs/plink_bed.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "core/file_names.h"
#include "core/vector_code.h"
#include "textio/input_unit.h"
#include "textio/words.h"

namespace mbs {
namespace {

constexpr std::uint64_t kMagicBytes = 3;

// A stray CR parts the words of a .fam or .bim line like a blank.
constexpr WordBlanks kBlanks = WordBlanks::space_tab_cr;

typedef std::uint8_t Bytes32 __attribute__((vector_size(32)));

// Adds to `counts`, per byte, how many of its four two-bit fields have the low bit set,
// for bytes whose only set bits are low bits (0x55 positions): 0 to 4. (Vectors pass by
// reference: by value, their calling convention differs between the builds.)
[[gnu::always_inline]] inline void add_low_bits_per_byte(const Bytes32& v, Bytes32& counts) {
  const Bytes32 pairs = (v & 0x33) + ((v >> 2) & 0x33);  // two fields a nibble
  counts += (pairs & 0x0f) + (pairs >> 4);
}

[[gnu::always_inline]] inline std::int64_t sum_lanes(const Bytes32& v) {
  std::int64_t sum = 0;
  for (int i = 0; i < 32; ++i) sum += v[i];
  return sum;
}

}  // namespace

namespace {

[[gnu::always_inline]] inline PackedCodeCounts count_packed_codes_body(const std::uint8_t* row,
                                                                       std::int64_t n_animals) {
  // In a byte or word of codes, the low bit of each field is in the 0x55 positions: a
  // field is 01 when its low bit is set and its high bit not, and so on.
  constexpr std::uint64_t kLow = 0x5555555555555555ULL;
  const std::int64_t full_bytes = n_animals / 4;
  std::int64_t ones = 0, twos = 0, threes = 0;  // codes 01, 10, 11
  std::int64_t b = 0;
  // 32 bytes a step, each byte's counts (at most 4) added in byte lanes for up to 63 steps.
  constexpr std::int64_t kSteps = 63;
  while (b + 32 <= full_bytes) {
    Bytes32 lane_ones{}, lane_twos{}, lane_threes{};
    for (std::int64_t step = 0; step < kSteps && b + 32 <= full_bytes; ++step, b += 32) {
      Bytes32 w;
      std::memcpy(&w, row + b, sizeof w);
      const Bytes32 low = w & 0x55, high = (w >> 1) & 0x55;
      add_low_bits_per_byte(low & ~high, lane_ones);
      add_low_bits_per_byte(high & ~low, lane_twos);
      add_low_bits_per_byte(low & high, lane_threes);
    }
    ones += sum_lanes(lane_ones);
    twos += sum_lanes(lane_twos);
    threes += sum_lanes(lane_threes);
  }
  for (; b + 8 <= full_bytes; b += 8) {
    std::uint64_t w;
    std::memcpy(&w, row + b, 8);
    const std::uint64_t low = w & kLow, high = (w >> 1) & kLow;
    ones += std::popcount(low & ~high);
    twos += std::popcount(high & ~low);
    threes += std::popcount(low & high);
  }
  std::uint64_t tail = 0;  // the remaining bytes, the last one cut to its animals
  const std::int64_t rest = (n_animals + 3) / 4 - b;
  if (rest > 0) std::memcpy(&tail, row + b, static_cast<std::size_t>(rest));  // no row at all for no animal
  const std::int64_t fields = n_animals - 4 * b;
  if (fields < 32) tail &= (std::uint64_t{1} << (2 * fields)) - 1;
  const std::uint64_t low = tail & kLow, high = (tail >> 1) & kLow;
  ones += std::popcount(low & ~high);
  twos += std::popcount(high & ~low);
  threes += std::popcount(low & high);
  PackedCodeCounts counts;
  counts.count[1] = ones;
  counts.count[2] = twos;
  counts.count[3] = threes;
  counts.count[0] = n_animals - ones - twos - threes;
  return counts;
}

// Compiled for AVX2, for the population-count instruction and for the baseline, picked
// when the program starts; the baseline's vectors are SSE2 pairs, and its population
// count a library call.
MBS_TARGET_AVX2 PackedCodeCounts count_packed_codes_avx2(const std::uint8_t* row, std::int64_t n_animals) {
  return count_packed_codes_body(row, n_animals);
}
MBS_TARGET_POPCNT PackedCodeCounts count_packed_codes_popcnt(const std::uint8_t* row, std::int64_t n_animals) {
  return count_packed_codes_body(row, n_animals);
}

}  // namespace

PackedCodeCounts count_packed_codes(const std::uint8_t* row, std::int64_t n_animals) {
  if (cpu_has_avx2()) return count_packed_codes_avx2(row, n_animals);
  if (cpu_has_popcnt()) return count_packed_codes_popcnt(row, n_animals);
  return count_packed_codes_body(row, n_animals);
}

std::string plink_companion(std::string_view bed_name, std::string_view extension) {
  const std::size_t slash = bed_name.rfind('/');
  const std::size_t dot = bed_name.rfind('.');
  std::string stem(bed_name);
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1)) stem.resize(dot);
  return stem + std::string(extension);
}

PlinkBedReader::PlinkBedReader(std::string_view bed_name, std::int64_t n_snps, const LocusMap& map)
    : name_(bed_name), bed_(files::kGenotypeUnit, bed_name) {
  check_mode();
  read_fam(plink_companion(bed_name, ".fam"));
  read_bim(plink_companion(bed_name, ".bim"), n_snps, map);
  file_size_ = bed_.size().value_or(0);
  const std::uint64_t expected =
      kMagicBytes + static_cast<std::uint64_t>(n_loci_) * static_cast<std::uint64_t>(bytes_per_locus());
  if (!bed_.size() || file_size_ != expected) {
    stop_on_genotype_file({"The genotype file " + name_ + " holds " + std::to_string(file_size_) +
                               " bytes, but " + std::to_string(n_loci_) + " variants of " +
                               std::to_string(n_animals()) + " animals take",
                           "3 + " + std::to_string(n_loci_) + " x " + std::to_string(bytes_per_locus()) + " = " +
                               std::to_string(expected) + " bytes: it is " +
                               (file_size_ < expected ? "cut short." : "longer than its .bim and .fam say.")});
  }
  bed_.advise_sequential();
}

// The third byte is the mode: 01 variant-major, the only one read here; 00 the
// sample-major .bed of plink before 1.0, one row per animal.
void PlinkBedReader::check_mode() {
  unsigned char magic[kMagicBytes];
  bed_.read_exactly(reinterpret_cast<char*>(magic), kMagicBytes);
  if (magic[2] == 0x01) return;
  const std::string stem = plink_companion(name_, "");
  const std::string convert = "plink --bfile " + stem + " --make-bed --out " + stem + "-variant-major";
  if (magic[2] == 0x00) {
    stop_on_genotype_file({"The genotype file " + name_ + " is a .bed in the old sample-major mode (third byte 00),",
                           "which is not read: only the variant-major mode (01) is. Convert it with",
                           convert + " and name " + stem + "-variant-major.bed."});
  }
  char byte[8];
  std::snprintf(byte, sizeof byte, "%02x", magic[2]);
  stop_on_genotype_file({"The genotype file " + name_ + " begins as a .bed (6c 1b), but its mode byte is " + byte + ":",
                         "a .bed has 01 (variant-major, the mode read here) or 00 (sample-major). If plink reads it,",
                         "convert it with " + convert + " and name " + stem + "-variant-major.bed."});
}

void PlinkBedReader::read_fam(const std::string& fam_name) {
  InputUnit unit(files::kGenotypeUnit, fam_name);
  std::string_view line;
  std::string_view words[2];
  std::vector<std::int64_t> lines;  // per animal, for a repeated ID
  while (unit.next_line(line)) {
    const int count = split_words(line, words, 2, kBlanks);
    if (count == 0) continue;
    std::int32_t id = 0;
    if (count < 2 || !parse_animal_id(words[1], id)) {
      stop_on_genotype_file({line_of(unit.line_number(), fam_name) +
                             (count < 2 ? std::string(" has no animal ID (column 2).")
                                        : ": the animal ID " + quoted(words[1]) +
                                              " (column 2) is not an integer within 32 bits.")});
    }
    ids_.push_back(id);
    lines.push_back(unit.line_number());
  }
  if (ids_.empty()) {
    stop_on_genotype_file({"The genotype file " + name_ + " has no animals: " + fam_name + " lists none."});
  }
  // An animal on two lines: sorted by ID, then by line, the repeat nearest the top is named.
  std::vector<std::pair<std::int32_t, std::int64_t>> by_id(ids_.size());
  for (std::size_t a = 0; a < ids_.size(); ++a) by_id[a] = {ids_[a], lines[a]};
  std::sort(by_id.begin(), by_id.end());
  std::int64_t first = 0, repeat = 0;
  std::int32_t repeated_id = 0;
  for (std::size_t k = 1; k < by_id.size(); ++k) {
    if (by_id[k].first == by_id[k - 1].first && (repeat == 0 || by_id[k].second < repeat) &&
        (k < 2 || by_id[k - 2].first != by_id[k].first)) {
      repeated_id = by_id[k].first;
      first = by_id[k - 1].second;
      repeat = by_id[k].second;
    }
  }
  if (repeat > 0) {
    stop_on_genotype_file({line_of(repeat, fam_name) + " repeats the animal ID " + std::to_string(repeated_id) +
                           " of line " + std::to_string(first) + ": an animal may have one line only."});
  }
}

void PlinkBedReader::read_bim(const std::string& bim_name, std::int64_t n_snps, const LocusMap& map) {
  InputUnit unit(files::kGenotypeUnit, bim_name);
  std::string_view line;
  std::string_view words[7];
  // Reserved: growing would move every name into fresh memory at each doubling.
  count_second_.reserve(static_cast<std::size_t>(std::max<std::int64_t>(n_snps, 0)));
  names_.reserve(static_cast<std::size_t>(std::max<std::int64_t>(n_snps, 0)));
  while (unit.next_line(line)) {
    const int count = split_words(line, words, 7, kBlanks);
    if (count == 0) continue;
    if (count != 6) {
      stop_on_genotype_file({line_of(unit.line_number(), bim_name) + " has " + std::to_string(count) +
                                 (count == 7 ? " or more" : "") + " columns, but a .bim line has 6",
                             "(chromosome, name, genetic position, base-pair position, first and second allele)."});
    }
    if (n_loci_ == n_snps) {
      std::int64_t more = n_loci_ + 1;
      while (unit.next_line(line))
        if (split_words(line, words, 1, kBlanks) > 0) ++more;
      stop_on_genotype_file({"The genotype file " + name_ + " holds " + std::to_string(more) + " variants (" +
                             bim_name + "), but the run has " + std::to_string(n_snps) + " loci."});
    }
    VariantSite site{words[0], words[1], 0, words[4], words[5]};
    if (!parse_whole(words[3], site.position, LeadingPlus::refused) || site.position < 0) {
      stop_on_genotype_file({line_of(unit.line_number(), bim_name) + ": the base-pair position " + quoted(words[3]) +
                             " (column 4) is not a whole number of 0 or more."});
    }
    count_second_.push_back(count_other_allele(site, n_loci_, map, name_) ? 1 : 0);
    names_.emplace_back(site.name);
    ++n_loci_;
  }
  if (n_loci_ != n_snps) {
    stop_on_genotype_file({"The genotype file " + name_ + " holds " + std::to_string(n_loci_) + " variants (" +
                           bim_name + "), but the run has " + std::to_string(n_snps) + " loci."});
  }
}

std::int64_t PlinkBedReader::read_loci(std::uint8_t* buffer, std::int64_t max_loci) {
  const std::int64_t n = std::min(max_loci, n_loci_ - loci_read_);
  if (n <= 0) return 0;
  bed_.read_exactly(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n * bytes_per_locus()));
  loci_read_ += n;
  return n;
}

}  // namespace mbs

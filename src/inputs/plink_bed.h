#pragma once
// A plink 1 binary genotype file: the .bed (three magic bytes, then per variant one byte
// per four animals, two bits per genotype, variant-major), the .bim beside it (one line
// per variant: chromosome, name, genetic position, base-pair position, first and second
// allele) and the .fam (one line per animal, the ID in column 2). The variants are the
// run's loci in order; the animals come in .fam order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inputs/variant_sites.h"
#include "byte_sources/byte_source.h"

namespace mbs {

// How many of a locus's genotypes hold each two-bit code: 00 two copies of the first
// allele, 01 missing, 10 one of each, 11 two copies of the second allele.
struct PackedCodeCounts {
  std::int64_t count[4] = {};
};

// The codes of one locus's n_animals animals (the bits after the last animal ignored).
PackedCodeCounts count_packed_codes(const std::uint8_t* row, std::int64_t n_animals);

// The .bim or .fam beside a .bed: the name with its extension (if any) replaced.
std::string plink_companion(std::string_view bed_name, std::string_view extension);

class PlinkBedReader {
 public:
  // Checks the .bed's mode, reads the .fam and the .bim, matches the variants to the loci
  // (variant_sites.h) and checks the .bed's size. Any fault stops the run naming the file
  // and line: an empty .fam and an animal on two of its lines among them.
  PlinkBedReader(std::string_view bed_name, std::int64_t n_snps, const LocusMap& map);

  const std::vector<std::int32_t>& ids() const { return ids_; }  // .fam order
  std::int64_t n_animals() const { return static_cast<std::int64_t>(ids_.size()); }
  std::int64_t bytes_per_locus() const { return (n_animals() + 3) / 4; }
  // Per locus: 1 when the second allele is the counted one.
  const std::vector<std::uint8_t>& count_second() const { return count_second_; }

  // The next loci, at most max_loci, into buffer (bytes_per_locus() each, one after the
  // other); returns how many, 0 after the last.
  std::int64_t read_loci(std::uint8_t* buffer, std::int64_t max_loci);
  std::uint64_t bytes_read() const { return bed_.file_bytes_read(); }
  std::uint64_t file_size() const { return file_size_; }
  const std::string& locus_name(std::int64_t locus) const { return names_[static_cast<std::size_t>(locus)]; }

 private:
  void check_mode();
  void read_fam(const std::string& fam_name);
  void read_bim(const std::string& bim_name, std::int64_t n_snps, const LocusMap& map);

  std::string name_;
  PlainFileSource bed_;
  std::uint64_t file_size_ = 0;
  std::vector<std::int32_t> ids_;
  std::vector<std::uint8_t> count_second_;
  std::vector<std::string> names_;  // per locus, for messages
  std::int64_t n_loci_ = 0;
  std::int64_t loci_read_ = 0;
};

}  // namespace mbs

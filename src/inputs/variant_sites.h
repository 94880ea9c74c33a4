#pragma once
// The variants of a genotype file that names them (.bim lines, VCF records) against the
// run's loci: variant i is locus i, and with --map it must lie where the map places that
// locus; when the map is a .bim, its first allele is the one whose copies are counted, and
// the variant's alleles are matched to it by their letters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/genome_map.h"

namespace mbs {

// A variant as the genotype file writes it. `counted` is the allele the file's codes
// count (a .bed's first allele, a VCF's ALT), `other` the remaining one.
struct VariantSite {
  std::string_view chromosome;
  std::string_view name;
  std::int64_t position = 0;
  std::string_view counted;
  std::string_view other;
};

// The first place where a file's variants go back in position within one chromosome: its
// loci are taken in file order, so a file sorted otherwise than the evaluation's loci
// shows there. Fed one variant after the other.
struct PositionOrder {
  void see(const VariantSite& site, std::int64_t locus, std::string_view genotype_file);
  bool found() const { return !first_backwards.empty(); }

  std::string first_backwards;  // "variant ... of FILE follows position P (NAME)", empty while in order
  std::string chromosome;       // of the variant before
  std::string name;             // of the variant before
  std::int64_t position = -1;   // of the variant before; -1 before the first
};

// The map of --map and where its name comes from, for messages; an empty map checks
// nothing and counts every variant's `counted` allele, and then hands each variant to
// `order` (when given) instead.
struct LocusMap {
  const std::vector<MapLocus>& loci;
  std::string_view file_name;
  PositionOrder* order = nullptr;
};

// Whether the variant's `other` allele is the counted one at `locus` (0-based). Stops the
// run (RunStop) when the variant lies elsewhere than the map says, or when the map's first
// allele is neither of the variant's. Variants come in locus order.
bool count_other_allele(const VariantSite& site, std::int64_t locus, const LocusMap& map,
                        std::string_view genotype_file);

// "variant NAME (locus L, chromosome C, position P) of FILE", for messages.
std::string describe_variant(const VariantSite& site, std::int64_t locus, std::string_view genotype_file);

// A stop with the message lines, each a list-directed line, and the closing line.
[[noreturn]] void stop_on_genotype_file(std::vector<std::string> lines);

// An animal ID as the file writes it, when it is an integer within 32 bits.
bool parse_animal_id(std::string_view text, std::int32_t& id);

}  // namespace mbs

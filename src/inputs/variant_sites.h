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

// The map of --map and where its name comes from, for messages; an empty map checks
// nothing and counts every variant's `counted` allele.
struct LocusMap {
  const std::vector<MapLocus>& loci;
  std::string_view file_name;
};

// Whether the variant's `other` allele is the counted one at `locus` (0-based). Stops the
// run (RunStop) when the variant lies elsewhere than the map says, or when the map's first
// allele is neither of the variant's.
bool count_other_allele(const VariantSite& site, std::int64_t locus, const LocusMap& map,
                        std::string_view genotype_file);

// "variant NAME (locus L, chromosome C, position P) of FILE", for messages.
std::string describe_variant(const VariantSite& site, std::int64_t locus, std::string_view genotype_file);

// A stop with the message lines and "Program is stopped!".
[[noreturn]] void stop_on_genotype_file(std::vector<std::string> lines);

// An animal ID as the file writes it, when it is an integer within 32 bits.
bool parse_animal_id(std::string_view text, std::int32_t& id);

}  // namespace mbs

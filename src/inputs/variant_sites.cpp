/*
 * Pairs each variant of a genotype file with the locus at the same index and tells the reader
 * which of its two alleles to count. A reader calls count_other_allele for one variant after the
 * other, before it decodes that variant's genotypes. With a map, place and alleles are compared
 * and a mismatch ends the run; without one, the variant only passes through the caller's
 * PositionOrder, the one state kept between calls.
 */
#include "inputs/variant_sites.h"

#include "core/run_stop.h"
#include "textio/list_write.h"
#include "textio/words.h"

namespace mbs {
namespace {

// "chr1" and "1" name one chromosome: VCFs tend to write the prefix, .bim files not.
std::string_view without_chr(std::string_view chromosome) {
  // Longer than 3, so a bare "chr" stays whole and no name becomes empty. "Chr1" and "CHR1" both
  // give "1".
  if (chromosome.size() > 3 && (chromosome[0] == 'c' || chromosome[0] == 'C') &&
      (chromosome[1] == 'h' || chromosome[1] == 'H') && (chromosome[2] == 'r' || chromosome[2] == 'R')) {
    chromosome.remove_prefix(3);
  }
  return chromosome;
}

bool is_absent_allele(std::string_view allele) { return allele == "." || allele == "0"; }

}  // namespace

std::string describe_variant(const VariantSite& site, std::int64_t locus, std::string_view genotype_file) {
  return "variant " + std::string(site.name) + " (locus " + std::to_string(locus + 1) + ", chromosome " +
         std::string(site.chromosome) + ", position " + std::to_string(site.position) + ") of " +
         std::string(genotype_file);
}

void stop_on_genotype_file(std::vector<std::string> lines) {
  std::vector<std::string> console;
  for (const std::string& line : lines) console.push_back(list_line({line}));
  stop_program(std::move(console));
}

// A leading plus is accepted, so "+12" and "12" give the same ID; a caller that needs distinct
// animals must compare the numbers, not the texts.
bool parse_animal_id(std::string_view text, std::int32_t& id) {
  return parse_whole(text, id, LeadingPlus::allowed);
}

void PositionOrder::see(const VariantSite& site, std::int64_t locus, std::string_view genotype_file) {
  if (found()) return;
  // Equal positions pass, and a new chromosome starts afresh: 500 then 300 on "1" is recorded, 500
  // on "1" then 300 on "2" is not. Names are compared as written, prefix included.
  if (position >= 0 && site.position < position && site.chromosome == chromosome) {
    first_backwards = describe_variant(site, locus, genotype_file) + " follows position " + std::to_string(position) +
                      " (" + name + ")";
    return;
  }
  // Assigned in place: after the first few variants no name needs fresh memory.
  if (site.chromosome != chromosome) chromosome.assign(site.chromosome);
  name.assign(site.name);
  position = site.position;
}

bool count_other_allele(const VariantSite& site, std::int64_t locus, const LocusMap& map,
                        std::string_view genotype_file) {
  if (map.loci.empty()) {
    if (map.order) map.order->see(site, locus, genotype_file);
    return false;
  }
  // Unchecked index: the caller must keep locus below map.loci.size().
  const MapLocus& expected = map.loci[static_cast<std::size_t>(locus)];
  if (without_chr(site.chromosome) != without_chr(expected.chromosome) || site.position != expected.position) {
    stop_on_genotype_file({"The " + describe_variant(site, locus, genotype_file) + " is not where",
                           "the map file " + std::string(map.file_name) + " places locus " + std::to_string(locus + 1) +
                               " (" + expected.name + ", chromosome " + expected.chromosome + ", position " +
                               std::to_string(expected.position) + ")."});
  }
  if (expected.allele1.empty()) return false;  // a .map names no alleles
  // With REF A and ALT G in a VCF, a map allele G returns false (count ALT) and A returns true
  // (count REF).
  if (site.counted == expected.allele1) return false;
  if (site.other == expected.allele1) return true;
  // A locus where no animal carries one allele may name it "." (plink2) or "0" (plink
  // 1.9): it is the map's allele when the other is not.
  if (is_absent_allele(site.counted) && site.other != expected.allele1) return false;
  if (is_absent_allele(site.other) && site.counted != expected.allele1) return true;
  // Reached when both alleles are named and neither is the map's, such as C against A and G.
  stop_on_genotype_file({"The map file " + std::string(map.file_name) + " counts allele " + expected.allele1 +
                             " at locus " + std::to_string(locus + 1) + " (" + expected.name + "),",
                         "but the " + describe_variant(site, locus, genotype_file) + " has alleles " +
                             std::string(site.counted) + " and " + std::string(site.other) + "."});
}

}  // namespace mbs

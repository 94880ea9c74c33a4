/*
 * Runs one genotype pass over a text file, a PLINK .bed or a VCF. Opening detects the container
 * and keeps it; read() then builds the matching reader and hands it to the pass member for that
 * shape: animals, packed loci or value loci.
 */
#include "inputs/genotype_source.h"

#include "inputs/genotype_file.h"
#include "inputs/plink_bed.h"
#include "inputs/vcf_genotypes.h"

namespace mbs {

GenotypeSource::GenotypeSource(std::string_view file_name, GenotypeContainer kind,
                               const GenotypeSourceSettings& settings)
    : file_name_(file_name), kind_(kind), settings_(settings) {}

std::string_view GenotypeSource::contents() const {
  // Allele coding counts for text only: the other containers report genotypes even when the locus
  // table has it set.
  return kind_ == GenotypeContainer::text && settings_.loci.allele_coding ? "alleles" : "genotypes";
}

std::vector<std::string> GenotypeSource::files() const {
  if (kind_ != GenotypeContainer::plink_bed) return {file_name_};
  return {file_name_, plink_companion(file_name_, ".bim"), plink_companion(file_name_, ".fam")};
}

void GenotypeSource::read(GenotypeBlockShapes& pass) {
  // Carries the address of order_, which outlives the reader; the text case takes no map.
  const LocusMap map{settings_.map, settings_.map_file, &order_};
  switch (kind_) {
    case GenotypeContainer::text: {
      // The reader dies with this block, so the pass must not keep it, or a chunk from next(),
      // after animals() returns.
      GenotypeFileReader reader(file_name_, settings_.loci, settings_.dimensions.n_snps);
      pass.animals(reader);
      return;
    }
    case GenotypeContainer::plink_bed: {
      PlinkBedReader reader(file_name_, settings_.dimensions.n_snps, map);
      pass.packed_loci(reader);
      return;
    }
    case GenotypeContainer::vcf: {
      VcfReader reader(file_name_, settings_.dimensions.n_snps, map, settings_.vcf_dosages, settings_.inflaters);
      pass.value_loci(reader);
      return;
    }
  }
}

GenotypeSource open_genotype_source(std::string_view file_name, const GenotypeSourceSettings& settings) {
  return GenotypeSource(file_name, detect_genotype_container(file_name), settings);
}

}  // namespace mbs

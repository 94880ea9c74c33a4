#pragma once
// The genotype file when it holds one locus after another: a plink .bed (with its .bim and
// .fam) or a VCF/BCF. Read block of loci by block, each block added to every animal's
// sums; the counted-allele check before anything is handed on.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/run_state.h"
#include "inputs/genotype_container.h"
#include "textio/output_unit.h"

namespace mbs {

// The animals of the genotype file and their breeding values, as the driver takes them
// from any kind of genotype file.
struct GenotypeReading {
  std::vector<std::int32_t> ids;  // file order
  std::vector<double> values;     // animal-major: the traits of one animal side by side
  std::int64_t missing_replaced = 0;
};

// Reads the file (container plink_bed or vcf), printing the reading's own lines: what
// the file is, and the share of loci the counted-allele check finds suspect. Without
// --map it lists the suspect loci in the log, and warns (console and log) where the
// variants first go back in position within a chromosome. Tells on_animal_count the
// number of animals as soon as it is known. Stops the run when the check finds the file
// counting other alleles than the evaluation, before any value is handed on.
GenotypeReading read_locus_major_genotypes(const RunState& state, GenotypeContainer container,
                                           std::string_view file_name,
                                           const std::function<void(std::int64_t)>& on_animal_count,
                                           OutputUnit& log);

}  // namespace mbs

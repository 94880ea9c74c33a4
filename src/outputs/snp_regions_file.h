#pragma once
// "SNP-regions.txt" (--regions): the candidate regions of every trait
// (compute/snp_regions.h), tab-separated under a heading comment and a header line:
//   trait, region (numbered per trait), chromosome, first_base_pair_location,
//   last_base_pair_location, first_locus, last_locus, lead_locus, lead_variant_id,
//   variance_percent
// Without a map the chromosome, the positions and the lead's name are NA.
#include <span>
#include <string>
#include <vector>

#include "compute/snp_regions.h"
#include "compute/snp_variance.h"
#include "core/genome_map.h"

namespace mbs {

// The heading comment: what was taken and merged, starting with '#'.
std::string snp_regions_heading(const VarianceWindows& windows, const RegionRule& rule);

// A region's row, without terminator; number: its 1-based number within its trait.
std::string snp_regions_row(const CandidateRegion& region, std::int64_t number, std::span<const MapLocus> map);

void write_snp_regions_file(const std::vector<CandidateRegion>& regions, std::span<const MapLocus> map,
                            const VarianceWindows& windows, const RegionRule& rule);

}  // namespace mbs

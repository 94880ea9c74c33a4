#pragma once
// "SNP-changes.txt" of --previous: this evaluation beside an earlier one, per trait, in
// tab-separated tables after "#" headings (compute/effect_changes.h).
#include <span>
#include <string>
#include <string_view>

#include "compute/effect_changes.h"
#include "core/genome_map.h"

namespace mbs {

// The file's text; earlier: the earlier file's name; map: one entry per locus, or empty;
// earlier_map: the earlier evaluation's (loci matched by variant ID), or empty (by number).
std::string snp_changes_text(const EffectChanges& changes, std::string_view earlier, std::span<const MapLocus> map,
                             std::span<const MapLocus> earlier_map = {});

void write_snp_changes_file(const EffectChanges& changes, std::string_view earlier, std::span<const MapLocus> map,
                            std::span<const MapLocus> earlier_map = {});

}  // namespace mbs

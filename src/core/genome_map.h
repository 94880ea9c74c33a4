#pragma once
// Where each locus lies on the genome, as a plink .map or .bim file gives it: one entry
// per locus, in locus order. The run keeps it beside the other per-locus arrays; the
// windows and the plots only need to know where one chromosome ends and the next begins.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mbs {

struct MapLocus {
  std::string chromosome;   // chromosome code as written ("1", "X", "chr2"); any non-blank token
  std::string name;         // SNP name as written
  double genetic_position;  // genetic position as written (cM or Morgans; 0 when unknown)
  std::int64_t position;    // base-pair position, 0 or more
  std::string allele1;      // .bim column 5, the allele whose copies are counted; empty for a .map
  std::string allele2;      // .bim column 6; empty for a .map
};

// The first locus (0-based) of every run of consecutive loci with one chromosome code,
// in locus order; empty for an empty map. A code that comes back after another starts a
// run of its own: adjacent loci are what windows are made of.
inline std::vector<std::int64_t> chromosome_starts(std::span<const MapLocus> map) {
  std::vector<std::int64_t> starts;
  for (std::size_t i = 0; i < map.size(); ++i)
    if (i == 0 || map[i].chromosome != map[i - 1].chromosome) starts.push_back(static_cast<std::int64_t>(i));
  return starts;
}

}  // namespace mbs

#pragma once
// The map file (--map): a plink .map or .bim file giving each locus its chromosome and
// position, for the windows and the plots.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/genome_map.h"

namespace mbs {

// Reads one line per locus, in locus order: chromosome, SNP name, genetic position and
// base-pair position (.map, 4 columns), or the same followed by two allele codes (.bim, 6
// columns, the alleles kept for a genotype file that names its own), separated by blanks or tabs. Blank lines after the last
// locus are ignored. A line that does not read so, or a number of lines other than n_loci,
// stops the run (RunStop) with console lines naming the file and the line. A missing file
// is I/O error 29, an unreadable one 30.
std::vector<MapLocus> read_map_file(std::string_view file_name, std::int64_t n_loci);

}  // namespace mbs

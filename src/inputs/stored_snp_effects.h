#pragma once
// A SNP-effects file written by an earlier run: the intercepts and the effects.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"

namespace mbs {

// What the reading found: the effects, the console lines it has to say (the file's line,
// then each locus named again), and the fault that ended the reading (an IoError or a
// RunStop), if any. The caller prints the lines before it raises the fault.
struct StoredEffectsRead {
  SnpEffects effects;
  std::vector<std::int64_t> locus_lines;  // n_snps: the line that named each locus (the later of two)
  std::vector<std::string> console;       // finished console lines, without terminators
  std::exception_ptr fault;
};

// name: the file named on line 7 of the parameter file, printed in its name field.
// Reads the file and prints nothing, so that it may run beside other readers.
StoredEffectsRead read_stored_snp_effects(std::string_view name, std::int32_t n_snps, std::int32_t n_traits);
// The read's fault, raised; else the effects, once every locus with an effect is found
// among the loci that the statistics name.
SnpEffects stored_snp_effects(StoredEffectsRead read, std::string_view name, const LocusTable& loci);
// An earlier evaluation's SNP-effects file, for --previous: its intercepts and the loci it
// lists (any numbers from 1, in any order, each once) with their effects. A line it
// cannot use stops the run, naming the file and the line.
struct EarlierEffects {
  Array1<double> intercept;          // n_traits
  std::vector<std::int32_t> loci;    // the locus numbers, in file order
  std::vector<double> effects;       // loci.size() x n_traits: a locus's effects side by side
};
EarlierEffects read_earlier_snp_effects(std::string_view name, std::int32_t n_traits);

}  // namespace mbs

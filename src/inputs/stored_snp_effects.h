#pragma once
// A SNP-effects file written by an earlier run: the intercepts and the effects.
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "core/run_state.h"

namespace mbs {

// What the reading found, before anything of it is said: the effects, each locus named
// again, and the fault that ended the reading (an IoError or a RunStop), if any.
struct StoredEffectsRead {
  struct Repeat {
    std::int32_t locus;
    std::int64_t line, first_line;
  };
  SnpEffects effects;
  std::vector<std::int64_t> locus_lines;  // n_snps: the line that named each locus (the later of two)
  std::vector<Repeat> repeats;
  std::exception_ptr fault;
};

// name: the file named on line 7 of the parameter file, printed in its name field.
// Reads the file and writes nothing, so that it may run beside other readers.
StoredEffectsRead read_stored_snp_effects_silently(std::string_view name, std::int32_t n_snps,
                                                   std::int32_t n_traits);
// The console lines of a reading (the file's line, each repeated locus), then its fault,
// raised; else the effects, once every locus with an effect is found among the loci that
// the statistics name.
SnpEffects report_stored_snp_effects(StoredEffectsRead read, std::string_view name, const LocusTable& loci);
// An earlier evaluation's SNP-effects file, for --previous: its intercepts and the loci it
// lists (any numbers from 1, in any order, each once) with their effects. A line it
// cannot use stops the run, naming the file and the line.
struct EarlierEffects {
  Array1<double> intercept;          // n_traits
  std::vector<std::int32_t> loci;    // the locus numbers, in file order
  std::vector<double> effects;       // loci.size() x n_traits: a locus's effects side by side
};
EarlierEffects read_earlier_snp_effects(std::string_view name, std::int32_t n_traits);
// Both in turn.
SnpEffects read_stored_snp_effects(std::string_view name, std::int32_t n_snps, std::int32_t n_traits,
                                   const LocusTable& loci);

}  // namespace mbs

#pragma once
// The genotype file's one pass: whatever its kind, every animal's breeding values under
// the effects, computed block by block as the source yields its genotypes, so that
// nothing of the genotypes outlives its block. The pass owns the threads that decode and
// score and the buffers they use.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/run_state.h"
#include "inputs/genotype_source.h"
#include "textio/output_unit.h"

namespace mbs {

// The animals of the genotype file and their breeding values.
struct GenotypeReading {
  std::vector<std::int32_t> ids;  // file order
  std::vector<double> values;     // animal-major: the traits of one animal side by side
  std::int64_t missing_replaced = 0;
};

// From this many scored traits on, the integer codes of text digits and VCF genotype
// calls are added through tables of four loci's code combinations, as a .bed's are: a
// table costs about 340 additions of a row of traits per four loci and batch of animals,
// an animal one such addition where the multiplications take four multiply-adds a trait.
// A table serves eight traits for the cost of one, so below eight traits the
// multiplications (on the parsing threads, for a text file) are as fast: on the medium
// set's fixed layout the tables took 1.5 times as long at five traits and as long at
// eight. A text file's animals then wait in batches of at most kMostBatchAnimals, which
// makes building the tables a small part of the work.
inline constexpr std::int64_t kTableTraits = 8;
inline constexpr std::int64_t kMostBatchAnimals = 4096;

// Reads the source once, scoring each animal under state.effects (every column of it).
// Prints the reading's own lines: for a .bed or VCF what the file is, and the share of
// loci the counted-allele check finds suspect; without --map it lists the suspect loci
// in the log, and warns (console and log) where the variants first go back in position
// within a chromosome. Tells on_animal_count the number of animals as soon as it is
// known. Stops the run when the check finds the file counting other alleles than the
// evaluation, before any value is handed on.
GenotypeReading genotype_pass(const RunState& state, GenotypeSource& source,
                              const std::function<void(std::int64_t)>& on_animal_count, OutputUnit& log);

}  // namespace mbs

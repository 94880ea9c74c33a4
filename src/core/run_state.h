#pragma once
// What a run knows, in the parts its phases produce. Each part is filled once by the phase
// named beside it and read (const) by the phases after it; no member changes meaning
// during the run. File names are kept trimmed, other texts at their fixed lengths
// (blank-padded); arrays are column-major, element (i, j) of the 1-based description at
// at(i - 1, j - 1).
#include <cstdint>
#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/genome_map.h"
#include "core/run_options.h"
#include "core/thread_plan.h"

namespace mbs {

// "ZPZZP-1_first_10_lines.txt" (read_matrix_dimensions); every count >= 0.
struct MatrixDimensions {
  std::int32_t n_matrix_snps = 0;     // loci in the matrix (its rows)
  std::int32_t n_matrix_animals = 0;  // animals in the matrix (its columns)
  std::int32_t n_snps = 0;            // loci of the whole genotype set: rows of the effects and per-locus vectors
};

// "genotype_statistics.txt" (read_genotype_statistics): one entry per locus of the set.
struct LocusTable {
  bool allele_coding = false;            // statistics and genotype file hold allele pairs (5 columns) instead of genotype codes
  Array1<double> mean;                   // n_snps: mean genotype code (0.0 when unlisted)
  Array1<double> sd;                     // n_snps: SD of the genotype code (1.0 when unlisted)
  Array1<std::int32_t> min_allele_code;  // n_snps: smallest allele code
  Array1<std::int32_t> max_allele_code;  // n_snps: largest allele code
  Array1<std::int32_t> stat_loci;        // n_snps: locus named on the k-th statistics line; 0 after the last line
};

// The matrix animals and their DGVs (read_animal_ids, read_dgv_file).
struct MatrixAnimals {
  Array1<std::int32_t> ids;  // n_matrix_animals: IDs of the matrix columns, in column order
  Array2<double> dgv;        // n_matrix_animals x n_traits: DGVs centred on their trait mean, matrix order
  Array1<double> dgv_mean;   // n_traits: mean DGV per trait before centring
};

// The SNP model (SnpEffectsSolver or read_stored_snp_effects): a breeding value is the
// intercept plus the sum over loci of the genotype code times the effect.
struct SnpEffects {
  Array2<double> effects;    // n_snps x n_traits: allele-substitution effect per locus and trait
  Array1<double> intercept;  // n_traits
};

// The animals of the genotype file and their recomputed breeding values.
struct GenotypedAnimals {
  Array1<std::int32_t> ids;  // n_animals: IDs in file order
  Array2<double> gebv;       // n_traits x n_animals: recomputed breeding values, a column per animal, file order
  std::int64_t missing_replaced = 0;  // missing genotype codes replaced by their locus mean
  bool count_matches_matrix = false;  // as many animals as the matrix has: the validation report can pair them
};

// The whole run, owned by main.
struct RunState {
  RunOptions options;
  RunParameters parameters;
  ThreadPlan threads;
  MatrixDimensions dimensions;
  LocusTable loci;
  std::vector<MapLocus> map;  // n_snps entries from --map, or none
  MatrixAnimals matrix_animals;
  SnpEffects effects;
  GenotypedAnimals genotyped;
};

}  // namespace mbs

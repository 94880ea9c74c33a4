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

namespace mbs {

// How --weights turns a locus's effects into its weight for the next round of the
// evaluation (compute/snp_weights.h).
enum class WeightMethod {
  none,         // no weights asked for
  u2pq,         // effect^2 x 2p(1 - p)
  u2,           // effect^2
  nonlinear_a,  // C^(|effect| / SD of the trait's effects - 2)
};

// The command line's options; fixed for the whole run.
struct RunOptions {
  static constexpr std::uint64_t kDefaultWorkingMemory = std::uint64_t{16} << 20;
  std::uint64_t working_memory = kDefaultWorkingMemory;  // bytes for the blocks and buffers of the streamed passes (--memory)
  bool plots = false;                                    // write the variance files and the plots (--plots)
  std::string map_file;                                  // chromosome and position of every locus (--map), or empty
  std::int32_t window = 20;                              // loci per variance window (--window)
  std::int64_t window_bp = 0;                            // base pairs per window instead (--window 1Mb, needs the map), or 0
  bool window_step = false;                              // adjacent windows, each locus in one (--window-step), not one per start locus
  WeightMethod weights = WeightMethod::none;             // SNP-weights.txt and its method (--weights)
  double weights_c = 1.125;                              // C of nonlinearA, more than 0
  bool regions = false;                                  // write SNP-regions.txt (--regions)
  double region_threshold = 1.0;                         // percent of a trait's variance a window must reach (--region-threshold)
  std::int64_t region_gap = -1;                          // most loci, or bp with window_bp, between merged windows (--region-gap); -1: one window
  bool summary = false;                                  // write SNP-summary.tsv (--summary, needs the map)
  bool vcf_dosages = false;                              // a VCF genotype file's values from DS instead of GT (--vcf-dosage)
  bool report = false;                                   // write report.html, the run on one page (--report)
  std::string previous_file;                             // an earlier SNP-effects file to compare with (--previous), or empty
  std::string previous_map_file;                         // its map: loci matched by variant ID (--previous-map), or empty
};

// Traits an output line can hold: the value lines' format counts them in three digits.
inline constexpr std::int32_t kMostTraits = 999;

// The parameter file's settings (read_parameter_file); fixed for the whole run.
struct RunParameters {
  // File names: at most files::kNameLength characters, without trailing blanks.
  std::string dgv_file;          // DGV file name (line 1)
  std::string genotype_file;     // genotype file name, or "no" (line 2)
  std::string snp_effects_file;  // stored SNP-effects file of the stored-effects branch (line 7)
  bool genotype_file_given = false;     // line 2 is not "no": recompute breeding values
  bool validation_requested = false;    // line 2 holds "RP" after a genotype file name
  std::int32_t first_trait_column = 0;  // DGV file column of the first trait (ID = column 1), line 3
  std::int32_t last_trait_column = 0;   // DGV file column of the last trait, line 4
  std::int32_t n_traits = 0;            // last - first + 1 (<= 0: no traits)
  std::int32_t n_threads = 0;           // threads asked for (line 5)
  bool vanraden2 = false;               // G matrix by VanRaden's second method: effects are divided by the locus SD (line 6)
  bool compute_effects = true;          // back-solve the effects; false: read stored ones (line 7 "read_SNP_effects")
  bool write_single_snp_files = false;  // an eighth value asks for the single-SNP tool's files
};

// The run's threads (plan_threads), decided once after the parameter file.
struct ThreadPlan {
  std::int32_t shown = 0;           // line 5 capped at the environment's limit: the count both thread lines print
  int backsolve_workers = 1;        // threads that read and multiply the matrix: shown (<= 0: the environment's limit) within the cores
  int parse_workers = 1;            // threads that parse genotype chunks and multiply them: line 5 within 1 and the cores
};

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

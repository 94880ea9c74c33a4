#pragma once
// What the user asked of the run: the command line's options and the parameter file's
// settings, each fixed for the whole run once read. Kept apart from the run state so that
// a reader or a report can take the settings without the state the phases fill.
#include <cstdint>
#include <string>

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
  bool show_plan = false;                                // the threads' and memory's plan on standard error (--plan)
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

}  // namespace mbs

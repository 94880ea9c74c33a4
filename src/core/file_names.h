#pragma once
// The program's files and the unit numbers its diagnostics name them by. The numbers are
// part of every I/O diagnostic users may have scripts for, so they stay as they have
// always been, even where two files share one (54: the statistics and metrmul8.inp, which
// are never open together).
#include <cstddef>

namespace mbs {

struct FileUnit {
  int unit;
  const char* name;
};

namespace files {
// Characters of a file name read from the parameter file: a longer name is cut there.
// Messages that print a name in its field pad it back to this width.
inline constexpr std::size_t kNameLength = 60;
inline constexpr FileUnit kParameters{1, "marker_backsolve.inp"};
inline constexpr int kDgvUnit = 2;       // the DGV file named on line 1
inline constexpr int kGenotypeUnit = 2;  // the genotype file named on line 2
inline constexpr FileUnit kDimensions{3, "ZPZZP-1_first_10_lines.txt"};
inline constexpr FileUnit kAnimalIds{4, "Animal_ID_in_ZPZZP-1.txt"};
inline constexpr FileUnit kMatrix{4, "ZPZZP-1.bin"};
inline constexpr FileUnit kSnpEffects{5, "SNP-effects.txt"};  // written, and read back by a stored-effects run
inline constexpr FileUnit kGebv{8, "GEBVs.txt"};
inline constexpr FileUnit kLog{51, "WARNING_ERROR_marker_backsolv.log"};
inline constexpr FileUnit kSingleSnpEffects{52, "ase10000.sol"};   // in the trait's directory
inline constexpr FileUnit kSingleSnpIntercept{53, "ebv10000.sol"};
inline constexpr FileUnit kSingleSnpParameters{54, "metrmul8.inp"};
inline constexpr FileUnit kStatistics{54, "genotype_statistics.txt"};
inline constexpr int kMapUnit = 55;  // the map file named by --map
inline constexpr FileUnit kSnpVariance{56, "SNP-variance.txt"};  // --plots: per locus
inline constexpr FileUnit kSnpWindows{57, "SNP-windows.txt"};    // --plots: per window of loci
inline constexpr FileUnit kPlots{58, "plots"};  // --plots: the directory, and every SVG file in it
inline constexpr FileUnit kSnpWeights{59, "SNP-weights.txt"};   // --weights
inline constexpr FileUnit kSnpRegions{60, "SNP-regions.txt"};   // --regions
inline constexpr FileUnit kSnpSummary{61, "SNP-summary.tsv"};   // --summary
inline constexpr FileUnit kReport{62, "report.html"};           // --report
inline constexpr int kPreviousUnit = 63;                        // an earlier SNP-effects file (--previous)
inline constexpr FileUnit kSnpChanges{64, "SNP-changes.txt"};   // --previous
}  // namespace files

}  // namespace mbs

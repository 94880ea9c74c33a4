// The input files of the single-SNP tool: per trait a directory named by the trait number
// holding "ase10000.sol" (one line per SNP: its effect and fixed statistics), "ebv10000.sol"
// (the intercept) and "metrmul8.inp" (the tool's parameters). The tool reads fixed texts,
// so every line is written exactly so. The directory is made with mkdir(2), never through
// a shell; one that exists already is reused. One made by this run is removed again when
// the run fails, with the files it was to hold (core/pending_outputs.h).
#include "outputs/single_snp_files.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_names.h"
#include "core/io_error.h"
#include "core/pending_outputs.h"
#include "textio/fixed_text.h"
#include "textio/format.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// "t/name" for trait t, as a 20-character name used without its trailing blanks.
std::string trait_path(std::int32_t trait, const char* name) {
  return std::string(trim_trailing_blanks(internal_write(20, "(I0,2A)", {trait, "/", name})));
}

void write_ase_file(const SnpEffects& effects, const LocusTable& loci, std::int32_t trait) {
  const std::int64_t n_snps = effects.effects.rows();
  static const Format snp_line = Format::parse("(I9,2X,6G20.6,2I3,G20.6)");
  OutputUnit unit(files::kSingleSnpEffects.unit, trait_path(trait, files::kSingleSnpEffects.name));
  unit.write_line(fixed_text(" locus allele_substitution_effect allele_substitution_effect^2 observed_heterozygosity "
                             "2pq mean_genotype SD_genotype minimum_allele_code maximum_allele_code",
                             170));
  // The statistics columns are the constants 1, 1, 0, 1 (integers, written as by I20):
  // the effects are per unit of the raw code, with the locus means in the intercept.
  std::vector<WriteItem> items = {std::int32_t{0}, 0.0, 0.0, std::int32_t{1}, std::int32_t{1},
                                  std::int32_t{0}, std::int32_t{1}, std::int32_t{0}, std::int32_t{0}, 0.0};
  const double* trait_effects = effects.effects.column(trait - 1);
  for (std::int64_t i = 0; i < n_snps; ++i) {
    const double e = trait_effects[i];
    items[0] = WriteItem(static_cast<std::int32_t>(i + 1));
    items[1] = WriteItem(e);
    items[2] = WriteItem(e * e);
    items[7] = WriteItem(loci.min_allele_code[i]);
    items[8] = WriteItem(loci.max_allele_code[i]);
    items[9] = WriteItem(e);
    formatted_write(unit, snp_line, items);
  }
  unit.close();
}

void write_ebv_file(const SnpEffects& effects, std::int32_t trait) {
  OutputUnit unit(files::kSingleSnpIntercept.unit, trait_path(trait, files::kSingleSnpIntercept.name));
  for (int line = 0; line < 4; ++line) list_write(unit, {" "});
  list_write(unit, {"1 1 1 ", effects.intercept[trait - 1]});
  unit.close();
}

void write_parameter_file(std::int32_t trait, std::int32_t n_snps) {
  OutputUnit unit(files::kSingleSnpParameters.unit, trait_path(trait, files::kSingleSnpParameters.name));
  list_write(unit, {" "});
  list_write(unit, {"singlsnp"});
  list_write(unit, {n_snps, " 1 1"});
  list_write(unit, {" "});
  list_write(unit, {" "});
  list_write(unit, {"10000000"});
  list_write(unit, {" "});
  list_write(unit, {" "});
  list_write(unit, {" "});
  list_write(unit, {"0.0 "});
  list_write(unit, {" "});
  list_write(unit, {" "});
  unit.close();
}

}  // namespace

void write_single_snp_files(const SnpEffects& effects, const LocusTable& loci) {
  const auto n_traits = static_cast<std::int32_t>(effects.effects.cols());
  const auto n_snps = static_cast<std::int32_t>(effects.effects.rows());
  for (std::int32_t trait = 1; trait <= n_traits; ++trait) {
    // An existing directory is reused; one that cannot be made shows up as the failed
    // open of its first file, named with its unit and full path.
    const std::string directory(trim_trailing_blanks(internal_write(20, "(I0)", {trait})));
    if (mkdir(directory.c_str(), 0755) == 0) note_new_folder(full_path(directory));
    write_ase_file(effects, loci, trait);
    write_ebv_file(effects, trait);
    write_parameter_file(trait, n_snps);
  }
}

}  // namespace mbs

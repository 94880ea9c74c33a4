/*
 * Writes the comparison of initial DGVs with those computed from SNP-effects to the console unit.
 * print_dgv_validation first accounts for the animals without an initial DGV, then goes over the
 * same per-trait fits three times, for correlations, slopes and intercepts. The other two
 * functions print the reason when there is no comparison. The statistics arrive ready in
 * DgvValidation; nothing is computed here.
 */
#include "app/validation_report.h"

#include <cstdint>
#include <string>

#include "core/file_names.h"
#include "textio/format.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {

void print_dgv_validation(const DgvValidation& validation) {
  OutputUnit& console = OutputUnit::console();
  if (validation.without_dgv > 0) {
    const std::string count = std::to_string(validation.without_dgv);
    if (validation.n_paired == 0) {
      list_write(console, {"No validation report: none of the " + count + " animals of the genotype file has an ID of " +
                           files::kAnimalIds.name + ", so none has an initial DGV."});
      return;
    }
    // One animal gets a sentence of its own because noun, verb and pronoun all change with the
    // number.
    list_write(console, {validation.without_dgv == 1
                             ? "The report leaves out 1 animal of the genotype file: its ID is not in " +
                                   std::string(files::kAnimalIds.name) + ", so it has no initial DGV."
                             : "The report leaves out " + count + " animals of the genotype file: their IDs are not in " +
                                   files::kAnimalIds.name + ", so they have no initial DGV."});
  }

  const auto n_traits = static_cast<std::int32_t>(validation.fits.size());
  // Parsed once, on the first call that gets here, and shared by the three tables. A24 is exactly
  // as wide as the longest label, " The intercept for trait"; shorter labels are padded on the
  // left, so the numbers line up: the 22 characters of " Correlation for trait" get two blanks.
  static const Format trait_line = Format::parse("(A24,I4,A5,F10.6)");
  const char* const banner = "+++++++++++++++++++++++++++++++++++++++++++++++++++++ ";
  list_write(console, {banner});
  list_write(console, {" For all traits, the correlation between initial DGV "});
  list_write(console, {"  and DGV computed from back-solved SNP-effects "});
  list_write(console, {"  should be very close to 1.0. "});
  list_write(console, {" Strong deviations from 1.0 may indicate an error."});
  list_write(console, {" "});
  // fits is indexed from 0, but traits are numbered from 1 on the console, hence t + 1.
  for (std::int32_t t = 0; t < n_traits; ++t)
    formatted_write(console, trait_line, {" Correlation for trait", t + 1, ", is:", validation.fits[t].correlation});
  list_write(console, {" "});
  list_write(console, {" Coefficients of the regression of initial DGV "});
  list_write(console, {" on DGV computed from back-solved SNP-effects, are:"});
  for (std::int32_t t = 0; t < n_traits; ++t)
    formatted_write(console, trait_line, {" The slope for trait", t + 1, ", is:", validation.fits[t].slope});
  list_write(console, {" "});
  for (std::int32_t t = 0; t < n_traits; ++t)
    formatted_write(console, trait_line, {" The intercept for trait", t + 1, ", is:", validation.fits[t].intercept});
  list_write(console, {banner});
}

void print_count_mismatch() {
  OutputUnit& console = OutputUnit::console();
  const std::string plus_line(74, '+');
  list_write(console, {plus_line});
  list_write(console, {"+ The number of animals in the genotype file "});
  list_write(console, {"+  is different from the number of animals used to compute the GRM "});
  list_write(console, {"+ Therefore, DGV computed from SNP-effects will not be compared"});
  list_write(console, {"+  to DGV computed by Quellix!"});
  list_write(console, {plus_line});
}

void print_validation_unavailable() {
  list_write(OutputUnit::console(), {"No validation report: stored SNP-effects were read, so no initial DGVs are "
                                     "available to compare with."});
}

}  // namespace mbs

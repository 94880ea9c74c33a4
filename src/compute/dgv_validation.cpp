// How well the recomputed breeding values reproduce the initial DGVs: per trait the
// correlation, the slope of the regression of the initial values on the recomputed ones,
// and the difference of their means. Rows are paired by position, so the genotype file
// must list the matrix animals in matrix order; a mismatch is pointed out, not hidden.
#include "compute/dgv_validation.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compute/trait_fit.h"
#include "textio/format.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// The report pairs animals by position; say where the genotype file leaves matrix order.
void warn_on_id_order(const Array1<std::int32_t>& genotype_ids, const Array1<std::int32_t>& matrix_ids,
                      OutputUnit& console) {
  const std::int64_t n = std::min(genotype_ids.size(), matrix_ids.size());
  for (std::int64_t i = 0; i < n; ++i) {
    if (genotype_ids[i] == matrix_ids[i]) continue;
    static const Format warning = Format::parse("(A,I0,A,I0,A,I0,A)");
    const WriteItem items[] = {"WARNING: animal ", static_cast<std::int32_t>(i + 1), " of the genotype file has ID ",
                               genotype_ids[i], " where Animal_ID_in_ZPZZP-1.txt has ", matrix_ids[i],
                               "; the report pairs animals by position."};
    std::string text;
    append_formatted(text, warning, items);
    list_write(console, {text});
    return;
  }
}

}  // namespace

void report_count_mismatch() {
  OutputUnit& console = OutputUnit::console();
  const std::string plus_line(74, '+');
  list_write(console, {plus_line});
  list_write(console, {"+ The number of animals in the genotype file "});
  list_write(console, {"+  is different from the number of animals used to compute the GRM "});
  list_write(console, {"+ Therefore, DGV computed from SNP-effects will not be compared"});
  list_write(console, {"+  to DGV computed by Quellix!"});
  list_write(console, {plus_line});
}

void report_validation_unavailable() {
  list_write(OutputUnit::console(), {"No validation report: stored SNP-effects were read, so no initial DGVs are "
                                     "available to compare with."});
}

void report_dgv_validation(const GenotypedAnimals& genotyped, const MatrixAnimals& matrix_animals) {
  OutputUnit& console = OutputUnit::console();
  warn_on_id_order(genotyped.ids, matrix_animals.ids, console);

  const auto n_traits = static_cast<std::int32_t>(genotyped.gebv.rows());
  const std::int64_t n = genotyped.gebv.cols();
  std::vector<TraitFit> fits;
  fits.reserve(static_cast<std::size_t>(n_traits));
  for (std::int32_t t = 0; t < n_traits; ++t)
    fits.push_back(fit_trait(genotyped.gebv.data() + t, n_traits, matrix_animals.dgv.column(t), n,
                             matrix_animals.dgv_mean[t]));

  static const Format trait_line = Format::parse("(A24,I4,A5,F10.6)");
  const char* const banner = "+++++++++++++++++++++++++++++++++++++++++++++++++++++ ";
  list_write(console, {banner});
  list_write(console, {" For all traits, the correlation between initial DGV "});
  list_write(console, {"  and DGV computed from back-solved SNP-effects "});
  list_write(console, {"  should be very close to 1.0. "});
  list_write(console, {" Strong deviations from 1.0 may indicate an error."});
  list_write(console, {" "});
  for (std::int32_t t = 0; t < n_traits; ++t)
    formatted_write(console, trait_line, {" Correlation for trait", t + 1, ", is:", fits[t].correlation});
  list_write(console, {" "});
  list_write(console, {" Coefficients of the regression of initial DGV "});
  list_write(console, {" on DGV computed from back-solved SNP-effects, are:"});
  for (std::int32_t t = 0; t < n_traits; ++t)
    formatted_write(console, trait_line, {" The slope for trait", t + 1, ", is:", fits[t].slope});
  list_write(console, {" "});
  for (std::int32_t t = 0; t < n_traits; ++t)
    formatted_write(console, trait_line, {" The intercept for trait", t + 1, ", is:", fits[t].intercept});
  list_write(console, {banner});
}

}  // namespace mbs

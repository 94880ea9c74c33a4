#include "app/validation_report.h"

#include <cstdint>
#include <string>

#include "textio/format.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {

void print_dgv_validation(const DgvValidation& validation) {
  OutputUnit& console = OutputUnit::console();
  if (const auto& order_break = validation.first_order_break) {
    static const Format warning = Format::parse("(A,I0,A,I0,A,I0,A)");
    const WriteItem items[] = {"WARNING: animal ", static_cast<std::int32_t>(order_break->position + 1),
                               " of the genotype file has ID ", order_break->genotype_id,
                               " where Animal_ID_in_ZPZZP-1.txt has ", order_break->matrix_id,
                               "; the report pairs animals by position."};
    std::string text;
    append_formatted(text, warning, items);
    list_write(console, {text});
  }

  const auto n_traits = static_cast<std::int32_t>(validation.fits.size());
  static const Format trait_line = Format::parse("(A24,I4,A5,F10.6)");
  const char* const banner = "+++++++++++++++++++++++++++++++++++++++++++++++++++++ ";
  list_write(console, {banner});
  list_write(console, {" For all traits, the correlation between initial DGV "});
  list_write(console, {"  and DGV computed from back-solved SNP-effects "});
  list_write(console, {"  should be very close to 1.0. "});
  list_write(console, {" Strong deviations from 1.0 may indicate an error."});
  list_write(console, {" "});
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

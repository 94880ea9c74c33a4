// "SNP-effects.txt": the intercept line (locus 0), then one line per locus with its effect
// on every trait, in I10 and F16.8 fields. The file can hold millions of lines, so every
// line reuses one item vector and is formatted straight into the unit's buffer.
#include "outputs/snp_effects_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/progress.h"
#include "outputs/single_snp_files.h"
#include "outputs/value_lines.h"
#include "textio/format.h"
#include "textio/output_unit.h"

namespace mbs {

void write_snp_effects_file(RunState& state) {
  progress_message(false, "Start writing SNP-effects to file");
  const std::int32_t n_traits = std::max(state.n_traits, 0);
  const std::int64_t n_snps = std::max(state.n_snps, 0);
  const Format line_format = value_line_format(n_traits, "SNP-effects.txt");

  OutputUnit unit(5, "SNP-effects.txt");
  std::vector<WriteItem> items(1 + static_cast<std::size_t>(n_traits), WriteItem(0.0));
  items[0] = WriteItem(std::int32_t{0});
  for (std::int32_t t = 0; t < n_traits; ++t) items[1 + t] = WriteItem(state.trait_intercept[t]);
  formatted_write(unit, line_format, items);
  for (std::int64_t i = 0; i < n_snps; ++i) {
    items[0] = WriteItem(static_cast<std::int32_t>(i + 1));
    for (std::int32_t t = 0; t < n_traits; ++t) items[1 + t] = WriteItem(state.snp_effects.at(i, t));
    formatted_write(unit, line_format, items);
  }
  unit.close();
  progress_message(true, "Done writing SNP-effects to file");

  if (state.write_vantor_files) {
    progress_message(false, "Start writing files for vantor");
    write_single_snp_files(state, state.n_snps, state.n_traits);
    progress_message(true, "Done writing files for vantor");
  }
}

}  // namespace mbs

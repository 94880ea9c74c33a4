// "SNP-effects.txt": the intercept line (locus 0), then one line per locus with its effect
// on every trait, in I10 and F16.8 fields. The file can hold millions of lines, so every
// line reuses one item vector and is formatted straight into the unit's buffer.
#include "outputs/snp_effects_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/file_names.h"
#include "outputs/value_lines.h"
#include "textio/format.h"
#include "textio/output_unit.h"

namespace mbs {

void write_snp_effects_file(const SnpEffects& effects) {
  const auto n_traits = static_cast<std::int32_t>(effects.effects.cols());
  const std::int64_t n_snps = effects.effects.rows();
  const Format line_format = value_line_format(n_traits, files::kSnpEffects.name);

  OutputUnit unit(files::kSnpEffects.unit, files::kSnpEffects.name);
  std::vector<WriteItem> items(1 + static_cast<std::size_t>(n_traits), WriteItem(0.0));
  items[0] = WriteItem(std::int32_t{0});
  for (std::int32_t t = 0; t < n_traits; ++t) items[1 + t] = WriteItem(effects.intercept[t]);
  formatted_write(unit, line_format, items);
  for (std::int64_t i = 0; i < n_snps; ++i) {
    items[0] = WriteItem(static_cast<std::int32_t>(i + 1));
    for (std::int32_t t = 0; t < n_traits; ++t) items[1 + t] = WriteItem(effects.effects.at(i, t));
    formatted_write(unit, line_format, items);
  }
  unit.close();
}

}  // namespace mbs

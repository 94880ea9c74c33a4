// "SNP-effects.txt": the intercept line (locus 0), then one line per locus with its effect
// on every trait, in I10 and F16.8 fields. A locus's effects lie n_snps apart in the
// column-major array.
#include "outputs/snp_effects_file.h"

#include <cstdint>

#include "core/file_names.h"
#include "outputs/value_lines.h"

namespace mbs {

void write_snp_effects_file(const SnpEffects& effects) {
  const std::int64_t n_snps = effects.effects.rows();
  ValueLinesFile file(files::kSnpEffects, static_cast<std::int32_t>(effects.effects.cols()));
  file.write(0, effects.intercept.data());
  for (std::int64_t i = 0; i < n_snps; ++i)
    file.write(static_cast<std::int32_t>(i + 1), effects.effects.data() + i, n_snps);
  file.close();
}

}  // namespace mbs

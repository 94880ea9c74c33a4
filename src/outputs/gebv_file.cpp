// "GEBVs.txt": one line per genotyped animal, its ID (I10) and its breeding value for
// every trait (F16.8), in genotype-file order. A line's values lie n_animals apart in the
// column-major array; they are gathered into one reused item vector per line and
// formatted straight into the unit's buffer.
#include "outputs/gebv_file.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/file_names.h"
#include "outputs/value_lines.h"
#include "textio/format.h"
#include "textio/output_unit.h"

namespace mbs {

void write_gebv_file(const GenotypedAnimals& genotyped) {
  const auto n_traits = static_cast<std::int32_t>(genotyped.gebv.cols());
  const std::int64_t n_animals = genotyped.gebv.rows();
  const Format line_format = value_line_format(n_traits, files::kGebv.name);

  OutputUnit unit(files::kGebv.unit, files::kGebv.name);
  std::vector<WriteItem> items(1 + static_cast<std::size_t>(n_traits), WriteItem(0.0));
  for (std::int64_t i = 0; i < n_animals; ++i) {
    items[0] = WriteItem(genotyped.ids[i]);
    for (std::int32_t t = 0; t < n_traits; ++t) items[1 + t] = WriteItem(genotyped.gebv.at(i, t));
    formatted_write(unit, line_format, items);
  }
  unit.close();
}

}  // namespace mbs

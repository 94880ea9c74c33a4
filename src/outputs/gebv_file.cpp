// "GEBVs.txt": one line per genotyped animal, its ID (I10) and its breeding value for
// every trait (F16.8), in genotype-file order. The values are held animal by animal, so a
// line's values lie side by side.
#include "outputs/gebv_file.h"

#include <cstdint>

#include "core/file_names.h"
#include "outputs/value_lines.h"

namespace mbs {

void write_gebv_file(const GenotypedAnimals& genotyped) {
  ValueLinesFile file(files::kGebv, static_cast<std::int32_t>(genotyped.gebv.rows()));
  for (std::int64_t a = 0; a < genotyped.gebv.cols(); ++a) file.write(genotyped.ids[a], genotyped.gebv.column(a));
  file.close();
}

}  // namespace mbs

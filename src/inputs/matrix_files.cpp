// "ZPZZP-1_first_10_lines.txt" and "ZPZZP-1.bin".
//
// The matrix is the largest object of a run (4 GB for 50,000 SNPs and 10,000 animals), so
// it is read straight into its array with plain read(2) calls: the bytes on disk already are
// little-endian IEEE doubles in column-major order, exactly the array's layout, so there is
// nothing to convert and no reason for a staging buffer. A second copy would cost as much
// memory as the matrix and one more pass over it. zpzzp itself comes from huge-page-advised
// memory (see core/arrays.h), which keeps the kernel's page faults during the copy few.
//
// The matrix is the first record of a sequential unformatted file (textio/record_reader.h).
// Only that record is read, and only as far as the matrix needs; whatever follows is
// never touched.
#include "inputs/matrix_files.h"

#include <cstdint>
#include <string>
#include <utility>

#include "core/file_names.h"
#include "core/run_stop.h"
#include "textio/byte_source.h"
#include "textio/input_unit.h"
#include "textio/list_read.h"
#include "textio/list_write.h"
#include "textio/record_reader.h"

namespace mbs {

MatrixDimensions read_matrix_dimensions() {
  MatrixDimensions dimensions;
  {
    InputUnit unit(files::kDimensions.unit, files::kDimensions.name);
    list_read(unit, {dimensions.n_matrix_snps, dimensions.n_matrix_animals, dimensions.n_snps});
  }
  // A negative count describes no matrix and no genotype set: taken as zero, it would
  // give a run that ends normally with every effect 0. The file is damaged: stop.
  const std::pair<std::int32_t, const char*> counts[] = {{dimensions.n_matrix_snps, "matrix SNPs"},
                                                         {dimensions.n_matrix_animals, "matrix animals"},
                                                         {dimensions.n_snps, "SNPs"}};
  for (const auto& [count, what] : counts) {
    if (count < 0) {
      stop_run({list_line({"ZPZZP-1_first_10_lines.txt gives", count, std::string(" ") + what + ","}),
                list_line({"but a count cannot be negative."}), list_line({"Program is stopped!"})});
    }
  }
  return dimensions;
}

Array2<double> read_zpzzp(const MatrixDimensions& dimensions) {
  PlainFileSource file(files::kMatrix.unit, files::kMatrix.name);
  // The matrix is read once from front to back: let the kernel read ahead generously.
  file.advise_sequential();
  Array2<double> zpzzp(dimensions.n_matrix_snps, dimensions.n_matrix_animals);
  RecordReader record(file);
  // The read starts with the record's leading marker even when the matrix is empty: an
  // empty file is an end-of-file error either way.
  record.begin_record();
  record.read_data(reinterpret_cast<char*>(zpzzp.data()), static_cast<std::uint64_t>(zpzzp.size()) * sizeof(double));
  return zpzzp;
}

}  // namespace mbs

// "ZPZZP-1_first_10_lines.txt" and "ZPZZP-1.bin".
//
// The matrix is the largest input of a run: 4 GB for 50,000 SNPs and 10,000 animals,
// up to 1 TB in a national evaluation. It is never held whole. Its structure is checked
// where the run reads its files, without reading the data; the data are then streamed in
// blocks of animals at the back-solving step. The matrix is stored one column per animal,
// so the rows of one animal's column are a contiguous run of bytes: pread(2) puts them
// straight into a reused buffer, already the little-endian IEEE doubles in column-major
// order that the product takes, with nothing to convert.
//
// The matrix is the first record of a sequential unformatted file (textio/record_reader.h).
// Only that record is read, and only as far as the matrix needs; whatever follows is
// never touched.
#include "inputs/matrix_files.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "core/file_names.h"
#include "core/memory_plan.h"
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

std::uint64_t matrix_bytes(const MatrixDimensions& dimensions) {
  // Error 179 when the byte count does not fit, as for any array of that size.
  return static_cast<std::uint64_t>(
             checked_element_count(dimensions.n_matrix_snps, dimensions.n_matrix_animals, sizeof(double))) *
         sizeof(double);
}

std::uint64_t check_zpzzp(const MatrixDimensions& dimensions) {
  PlainFileSource file(files::kMatrix.unit, files::kMatrix.name);
  const std::uint64_t bytes = matrix_bytes(dimensions);
  RecordReader record(file);
  // The record's leading marker is read even when the matrix is empty: an empty file is
  // an end-of-file error either way.
  record.begin_record();
  record.skip_data(bytes);
  return bytes + record.rest_of_record();
}

MatrixColumns::MatrixColumns(const MatrixDimensions& dimensions)
    : column_bytes_(static_cast<std::uint64_t>(std::max(dimensions.n_matrix_snps, 0)) * sizeof(double)),
      n_animals_(std::max(dimensions.n_matrix_animals, 0)),
      file_(files::kMatrix.unit, files::kMatrix.name) {
  RecordReader record(file_);
  record.begin_record();
  segments_ = record.map_data(matrix_bytes(dimensions));
}

std::vector<RecordSegment>::const_iterator MatrixColumns::segment_of(std::uint64_t data_offset) const {
  // The last segment that starts at or before data_offset.
  const auto starts_after = [](std::uint64_t offset, const RecordSegment& s) { return offset < s.data_offset; };
  return std::prev(std::upper_bound(segments_.begin(), segments_.end(), data_offset, starts_after));
}

void MatrixColumns::read_data(std::uint64_t data_offset, char* dest, std::uint64_t bytes) const {
  if (bytes == 0) return;  // an empty matrix has no segments
  for (auto segment = segment_of(data_offset); bytes > 0; ++segment) {
    const std::uint64_t within = data_offset - segment->data_offset;
    const std::uint64_t step = std::min(bytes, segment->bytes - within);
    file_.read_at(segment->file_offset + within, dest, static_cast<std::size_t>(step));
    dest += step;
    data_offset += step;
    bytes -= step;
  }
}

void MatrixColumns::read(std::int64_t first_animal, std::int64_t n_animals, std::int64_t first_row,
                         std::int64_t n_rows, double* dest) const {
  const std::uint64_t row_offset = static_cast<std::uint64_t>(first_row) * sizeof(double);
  const std::uint64_t bytes = static_cast<std::uint64_t>(n_rows) * sizeof(double);
  for (std::int64_t k = 0; k < n_animals; ++k) {
    const std::uint64_t column = static_cast<std::uint64_t>(first_animal + k);
    read_data(column * column_bytes_ + row_offset, reinterpret_cast<char*>(dest + k * n_rows), bytes);
  }
}

void MatrixColumns::read_ahead(std::int64_t first_animal, std::int64_t n_animals) const {
  n_animals = std::min(n_animals, n_animals_ - first_animal);
  if (n_animals <= 0 || column_bytes_ == 0) return;
  const std::uint64_t first = static_cast<std::uint64_t>(first_animal) * column_bytes_;
  const std::uint64_t last = first + static_cast<std::uint64_t>(n_animals) * column_bytes_ - 1;
  // The file's bytes from the first column's first to the last column's last, markers
  // between subrecords included.
  const auto file_offset = [&](std::uint64_t data_offset) {
    const auto segment = segment_of(data_offset);
    return segment->file_offset + (data_offset - segment->data_offset);
  };
  const std::uint64_t from = file_offset(first);
  file_.advise_will_need(from, file_offset(last) + 1 - from);
}

}  // namespace mbs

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
#include <optional>
#include <string>
#include <utility>

#include "core/file_names.h"
#include "core/memory_plan.h"
#include "core/run_stop.h"
#include "byte_sources/byte_source.h"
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
      stop_program({list_line({std::string(files::kDimensions.name) + " gives", count, std::string(" ") + what + ","}),
                    list_line({"but a count cannot be negative."})});
    }
  }
  // The matrix rows are loci of the genotype set: more rows than loci means that a count
  // is wrong (the statistics and effects files would then be blamed for it).
  if (dimensions.n_matrix_snps > dimensions.n_snps) {
    stop_program(
        {list_line({std::string(files::kDimensions.name) + " gives the matrix", dimensions.n_matrix_snps, " SNPs,"}),
         list_line({"more than the", dimensions.n_snps, " SNPs of the whole genotype set."})});
  }
  return dimensions;
}

std::uint64_t matrix_bytes(const MatrixDimensions& dimensions) {
  // Error 179 when the byte count does not fit, as for any array of that size.
  return static_cast<std::uint64_t>(
             checked_element_count(dimensions.n_matrix_snps, dimensions.n_matrix_animals, sizeof(double))) *
         sizeof(double);
}

namespace {

// The value of type T at `offset` of the file, when the file holds it.
template <class T>
std::optional<T> value_at(const PlainFileSource& file, std::uint64_t offset) {
  const std::uint64_t size = file.size().value_or(0);
  if (offset > size || size - offset < sizeof(T)) return std::nullopt;
  T value;
  file.read_at(offset, reinterpret_cast<char*>(&value), sizeof value);
  return value;
}

// How the file's first subrecord reads when its markers are not 4-byte little-endian:
// "8 bytes long" or "big-endian" when that layout fits it (a leading and a trailing marker
// of the same length around the data), empty when neither does.
std::string foreign_marker_layout(const PlainFileSource& file) {
  if (const std::optional<std::int64_t> leading = value_at<std::int64_t>(file, 0); leading && *leading != INT64_MIN) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(*leading < 0 ? -*leading : *leading);
    const std::optional<std::int64_t> trailing = bytes < file.size().value_or(0) ? value_at<std::int64_t>(file, 8 + bytes)
                                                                                 : std::nullopt;
    if (trailing && (*trailing == *leading || *trailing == -*leading)) return "8 bytes long";
  }
  if (const std::optional<std::uint32_t> leading = value_at<std::uint32_t>(file, 0)) {
    const std::int64_t length = static_cast<std::int32_t>(__builtin_bswap32(*leading));
    const std::uint64_t bytes = static_cast<std::uint64_t>(length < 0 ? -length : length);
    const std::optional<std::uint32_t> trailing = value_at<std::uint32_t>(file, 4 + bytes);
    if (trailing) {
      const std::int64_t back = static_cast<std::int32_t>(__builtin_bswap32(*trailing));
      if (back == length || back == -length) return "big-endian";
    }
  }
  return {};
}

[[noreturn]] void stop_on_foreign_markers(const std::string& layout) {
  stop_program({list_line({"The record markers of " + std::string(files::kMatrix.name) + " are " + layout +
                           ", but this program reads 4-byte little-endian record lengths."}),
                list_line({layout == "big-endian" ? "Write the file in little-endian byte order, its values included."
                                                  : "Write the file with 4-byte record markers."})});
}

[[noreturn]] void stop_on_marker_mismatch(const PlainFileSource& file, const RecordMarkerMismatch& mismatch) {
  if (const std::string layout = foreign_marker_layout(file); !layout.empty()) stop_on_foreign_markers(layout);
  stop_program(
      {list_line({std::string(files::kMatrix.name) + "'s record marker at byte " +
                  std::to_string(mismatch.leading_offset) + " gives " + std::to_string(mismatch.leading_bytes) +
                  " bytes, its trailing marker at byte " + std::to_string(mismatch.trailing_offset) + " gives " +
                  std::to_string(mismatch.trailing) + ":"}),
       list_line({"these are not the 4-byte little-endian record lengths this program reads."})});
}

// A first subrecord longer than the whole file: a file cut short (the end-of-file error
// that follows says so), unless its markers are of another layout.
void check_first_marker(const PlainFileSource& file) {
  const std::optional<std::int32_t> leading = value_at<std::int32_t>(file, 0);
  if (!leading) return;
  const std::uint64_t bytes =
      *leading < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(*leading)) : static_cast<std::uint64_t>(*leading);
  if (bytes + 8 <= *file.size()) return;
  if (const std::string layout = foreign_marker_layout(file); !layout.empty()) stop_on_foreign_markers(layout);
}

// The counts name the matrix's shape, the record its size: when they disagree, every
// column read would be shifted, so the run cannot go on. What does fit is named, since
// one count mistyped is the usual cause.
[[noreturn]] void stop_on_matrix_size(const MatrixDimensions& dimensions, std::uint64_t record_bytes) {
  const std::uint64_t rows = static_cast<std::uint64_t>(std::max(dimensions.n_matrix_snps, 0));
  const std::uint64_t animals = static_cast<std::uint64_t>(std::max(dimensions.n_matrix_animals, 0));
  const std::uint64_t values = record_bytes / sizeof(double);
  std::vector<std::string> fits;
  if (record_bytes % sizeof(double) == 0) {
    if (animals > 0 && values % animals == 0) {
      fits.push_back(std::to_string(values / animals) + " SNPs of " + std::to_string(animals) + " animals");
    }
    if (rows > 0 && values % rows == 0 && values / rows != animals) {
      fits.push_back(std::to_string(rows) + " SNPs of " + std::to_string(values / rows) + " animals");
    }
  }
  std::string fit;
  if (record_bytes % sizeof(double) != 0) {
    fit = "the record is not a whole number of 8-byte values.";
  } else if (fits.empty()) {
    fit = "no count of SNPs for " + std::to_string(animals) + " animals and no count of animals for " +
          std::to_string(rows) + " SNPs fits its " + std::to_string(values) + " values.";
  } else {
    fit = fits.front() + (fits.size() > 1 ? ", or " + fits.back() : "") + " would fit its " + std::to_string(values) +
          " values.";
  }
  stop_program({list_line({std::string(files::kMatrix.name) + "'s first record holds " + std::to_string(record_bytes) +
                           " bytes, but " + std::string(files::kDimensions.name) + " gives " + std::to_string(rows) +
                           " matrix SNPs of " + std::to_string(animals) + " animals, " +
                           std::to_string(matrix_bytes(dimensions)) + " bytes."}),
                list_line({"The counts cannot describe this matrix: " + fit})});
}

}  // namespace

std::uint64_t check_zpzzp(const MatrixDimensions& dimensions) {
  PlainFileSource file(files::kMatrix.unit, files::kMatrix.name);
  const std::uint64_t bytes = matrix_bytes(dimensions);
  if (file.size()) check_first_marker(file);
  RecordReader record(file);
  std::uint64_t record_bytes = 0;
  try {
    // The record's leading marker is read even when the matrix is empty: an empty file is
    // an end-of-file error either way.
    record.begin_record();
    const std::uint64_t within = record.skip_data_within(bytes);
    record_bytes = within + record.rest_of_record();
  } catch (const RecordMarkerMismatch& mismatch) {
    stop_on_marker_mismatch(file, mismatch);
  }
  // Whole columns more than the counts need are columns never read: the matrix the counts
  // describe is still read as written, so a warning suffices.
  const std::uint64_t column_bytes = static_cast<std::uint64_t>(std::max(dimensions.n_matrix_snps, 0)) * sizeof(double);
  const bool whole_columns_more =
      record_bytes > bytes && column_bytes > 0 && (record_bytes - bytes) % column_bytes == 0;
  if (record_bytes != bytes && !whole_columns_more) stop_on_matrix_size(dimensions, record_bytes);
  return record_bytes;
}

MatrixColumns::MatrixColumns(const MatrixDimensions& dimensions)
    : column_bytes_(static_cast<std::uint64_t>(std::max(dimensions.n_matrix_snps, 0)) * sizeof(double)),
      n_animals_(std::max(dimensions.n_matrix_animals, 0)),
      file_(files::kMatrix.unit, files::kMatrix.name) {
  RecordReader record(file_);
  try {
    record.begin_record();
    segments_ = record.map_data(matrix_bytes(dimensions));
  } catch (const RecordMarkerMismatch& mismatch) {
    stop_on_marker_mismatch(file_, mismatch);
  }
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

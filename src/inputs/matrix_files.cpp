// "ZPZZP-1_first_10_lines.txt" and "ZPZZP-1.bin".
//
// The matrix is the largest input of a run: 4 GB for 50,000 SNPs and 10,000 animals,
// up to 1 TB in a national evaluation. It is never held whole. Its structure is checked
// where the run reads its files, without reading the data; the data are then streamed in
// blocks of animals at the back-solving step. The matrix is stored one column per animal,
// so a block of animals is a contiguous run of bytes: read(2) puts it straight into a
// reused buffer, already the little-endian IEEE doubles in column-major order that the
// product takes, with nothing to convert.
//
// The matrix is the first record of a sequential unformatted file (textio/record_reader.h).
// Only that record is read, and only as far as the matrix needs; whatever follows is
// never touched.
#include "inputs/matrix_files.h"

#include <algorithm>
#include <cstdint>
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

MatrixColumnBlocks::MatrixColumnBlocks(const MatrixDimensions& dimensions, std::uint64_t working_memory)
    : column_bytes_(static_cast<std::uint64_t>(std::max(dimensions.n_matrix_snps, 0)) * sizeof(double)),
      n_animals_(std::max(dimensions.n_matrix_animals, 0)),
      file_(files::kMatrix.unit, files::kMatrix.name),
      record_(file_),
      bar_("ZPZZP-1.bin", matrix_bytes(dimensions)) {
  file_.advise_sequential();
  // Two blocks are in memory at a time: the one multiplied and the one being read.
  block_animals_ = animals_per_buffer(working_memory, 2, column_bytes_, n_animals_);
  n_blocks_ = n_animals_ == 0 ? 0 : (n_animals_ + block_animals_ - 1) / block_animals_;
  record_.begin_record();
  pipeline_.emplace(static_cast<std::size_t>(column_bytes_ * block_animals_), n_blocks_,
                    [this](std::int64_t index, char* buffer, std::size_t& filled) {
                      const std::uint64_t bytes = column_bytes_ * block_size(index);
                      record_.read_data(buffer, bytes);
                      filled = static_cast<std::size_t>(bytes);
                      return false;  // the data end after n_blocks_ blocks
                    });
}

std::int64_t MatrixColumnBlocks::block_size(std::int64_t index) const {
  return std::min(block_animals_, n_animals_ - index * block_animals_);
}

bool MatrixColumnBlocks::next(Block& block) {
  if (next_index_ == n_blocks_) return false;
  block.columns = reinterpret_cast<const double*>(pipeline_->next().data());
  block.first_animal = next_index_ * block_animals_;
  block.n_animals = block_size(next_index_);
  ++next_index_;
  bar_.update(column_bytes_ * static_cast<std::uint64_t>(block.first_animal + block.n_animals));
  return true;
}

}  // namespace mbs

#pragma once
// The line layout that "SNP-effects.txt" and "GEBVs.txt" share, and its writer: an ID in
// an I10 field, then one row of values, each in an F16.8 field.
#include <cstdint>

#include "core/file_names.h"
#include "textio/format.h"
#include "textio/output_unit.h"

namespace mbs {

// One such file, written line by line. The files can hold millions of lines, so a line
// is laid out field by field straight into the unit's buffer, without the format's
// interpreter; a line that cannot be written goes through the interpreter, which names
// the field and stops the run.
class ValueLinesFile {
 public:
  // The count of values has room for three digits in the line format: more than 999
  // stop the run with a message naming the file, before it is opened.
  ValueLinesFile(FileUnit file, std::int32_t n_values);
  // One line: the ID, then values[0], values[stride], ... (n_values of them).
  void write(std::int32_t id, const double* values, std::int64_t stride = 1);
  void close() { unit_.close(); }

 private:
  // The line through the format, for a line with a field of asterisks or a value that is
  // not a finite number: the interpreter fails the run naming them.
  void write_through_format(std::int32_t id, const double* values, std::int64_t stride);

  std::int32_t n_values_;
  Format format_;  // "(i10,NNNf16.8)": the layout write() follows field by field
  OutputUnit unit_;
};

}  // namespace mbs

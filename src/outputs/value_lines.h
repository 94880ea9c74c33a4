#pragma once
// The line layout that "SNP-effects.txt" and "GEBVs.txt" share, and its writer: an ID in
// an I10 field, then one row of values, each in an F16.8 field.
#include <cstdint>
#include <vector>

#include "core/file_names.h"
#include "textio/format.h"
#include "textio/items.h"
#include "textio/output_unit.h"

namespace mbs {

// One such file, written line by line. The files can hold millions of lines, so every
// line reuses one item vector and is formatted straight into the unit's buffer.
class ValueLinesFile {
 public:
  // The count of values has room for three digits in the line format: more than 999
  // stop the run with a message naming the file, before it is opened.
  ValueLinesFile(FileUnit file, std::int32_t n_values);
  // One line: the ID, then values[0], values[stride], ... (n_values of them).
  void write(std::int32_t id, const double* values, std::int64_t stride = 1);
  void close() { unit_.close(); }

 private:
  Format format_;
  OutputUnit unit_;
  std::vector<WriteItem> items_;  // the ID, then the values
};

}  // namespace mbs

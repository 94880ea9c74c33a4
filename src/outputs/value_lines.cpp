#include "outputs/value_lines.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/run_options.h"
#include "core/run_stop.h"
#include "textio/items.h"
#include "textio/list_write.h"
#include "textio/number_format.h"

namespace mbs {
namespace {

// The fields of the format below, which write() lays out without it.
constexpr int kIdWidth = 10;     // I10
constexpr int kValueWidth = 16;  // F16.8
constexpr int kDecimals = 8;

// The line format for n_values values: the template "(i10,000f16.8)" with the count in
// its three zeros. The count has room for three digits, so a run of more than 999
// traits stops with a message naming the file that cannot hold them.
Format value_line_format(std::int32_t n_values, std::string_view file_name) {
  if (n_values > kMostTraits) {
    static const Format message = Format::parse("(2A,I0,A)");
    const WriteItem items[] = {file_name, " holds at most 999 traits; this run has ", n_values, "."};
    std::string text;
    append_formatted(text, message, items);
    stop_run({list_line({text})});
  }
  std::string format = "(i10,000f16.8)";
  format.replace(5, 3, internal_write(3, "(I3.3)", {n_values}));
  return Format::parse(format);
}

}  // namespace

ValueLinesFile::ValueLinesFile(FileUnit file, std::int32_t n_values)
    : n_values_(n_values), format_(value_line_format(n_values, file.name)), unit_(file.unit, file.name) {}

void ValueLinesFile::write(std::int32_t id, const double* values, std::int64_t stride) {
  char* const start = unit_.reserve(kIdWidth + static_cast<std::size_t>(n_values_) * kValueWidth);
  bool overflow = false;
  bool finite = true;
  char* p = put_integer(start, id, kIdWidth, -1, overflow);
  for (std::int32_t k = 0; k < n_values_; ++k) {
    const double value = values[k * stride];
    finite &= std::isfinite(value);
    p = put_fixed(p, value, kValueWidth, kDecimals, overflow);
  }
  if (overflow || !finite) {
    write_through_format(id, values, stride);
    return;
  }
  unit_.commit(p);
  unit_.end_line();
}

void ValueLinesFile::write_through_format(std::int32_t id, const double* values, std::int64_t stride) {
  std::vector<WriteItem> items(1 + static_cast<std::size_t>(n_values_), WriteItem(0.0));
  items[0] = WriteItem(id);
  for (std::size_t k = 1; k < items.size(); ++k) items[k] = WriteItem(values[static_cast<std::int64_t>(k - 1) * stride]);
  formatted_write(unit_, format_, items);
}

}  // namespace mbs

#include "outputs/value_lines.h"

#include <string>

#include "core/run_options.h"
#include "core/run_stop.h"
#include "textio/list_write.h"

namespace mbs {
namespace {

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
    : format_(value_line_format(n_values, file.name)),
      unit_(file.unit, file.name),
      items_(1 + static_cast<std::size_t>(n_values), WriteItem(0.0)) {}

void ValueLinesFile::write(std::int32_t id, const double* values, std::int64_t stride) {
  items_[0] = WriteItem(id);
  for (std::size_t k = 1; k < items_.size(); ++k)
    items_[k] = WriteItem(values[static_cast<std::int64_t>(k - 1) * stride]);
  formatted_write(unit_, format_, items_);
}

}  // namespace mbs

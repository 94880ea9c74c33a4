// "GEBVs.txt": one line per genotyped animal, its ID (I10) and its breeding value for
// every trait (F16.8), in genotype-file order. A line's values lie n_animals apart in the
// column-major array; they are gathered into one reused item vector per line and
// formatted straight into the unit's buffer.
#include "outputs/gebv_file.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "control/run_stop.h"
#include "textio/format.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// The line format for n_traits values: the template with the count in its three zeros.
std::string gebv_line_format(std::int32_t n_traits) {
  std::string format = "(i10,000f16.8)";
  format.replace(5, 3, internal_write(3, "(I3.3)", {n_traits}));
  return format;
}

}  // namespace

void write_gebv_file(RunState& state) {
  const std::int32_t n_traits = std::max(state.n_traits, 0);
  // The line format has room for three digits of trait count.
  if (n_traits > 999) {
    static const Format message = Format::parse("(A,I0,A)");
    const WriteItem items[] = {"GEBVs.txt holds at most 999 traits; this run has ", n_traits, "."};
    std::string text;
    append_formatted(text, message, items);
    list_write(OutputUnit::console(), {text});
    stop_run();
  }
  const std::int64_t n_animals = std::max(state.n_animals, 0);
  const Format line_format = Format::parse(gebv_line_format(n_traits));

  OutputUnit unit(8, "GEBVs.txt");
  std::vector<WriteItem> items(1 + static_cast<std::size_t>(n_traits), WriteItem(0.0));
  for (std::int64_t i = 0; i < n_animals; ++i) {
    items[0] = WriteItem(state.genotype_ids[i]);
    for (std::int32_t t = 0; t < n_traits; ++t) items[1 + t] = WriteItem(state.gebv.at(i, t));
    formatted_write(unit, line_format, items);
  }
  unit.close();
}

}  // namespace mbs

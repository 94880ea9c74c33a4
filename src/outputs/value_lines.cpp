#include "outputs/value_lines.h"

#include <string>

#include "core/run_state.h"
#include "core/run_stop.h"
#include "textio/list_write.h"

namespace mbs {

Format value_line_format(std::int32_t n_traits, std::string_view file_name) {
  if (n_traits > kMostTraits) {
    static const Format message = Format::parse("(2A,I0,A)");
    const WriteItem items[] = {file_name, " holds at most 999 traits; this run has ", n_traits, "."};
    std::string text;
    append_formatted(text, message, items);
    stop_run({list_line({text})});
  }
  std::string format = "(i10,000f16.8)";
  format.replace(5, 3, internal_write(3, "(I3.3)", {n_traits}));
  return Format::parse(format);
}

}  // namespace mbs

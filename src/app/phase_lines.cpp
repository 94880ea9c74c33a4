/*
 * Prints the lines that frame each step and hands the step's times to the run record, where the
 * report page finds them; steps share one stopwatch, so a nested start also cuts short the outer
 * step's times.
 */
#include "app/phase_lines.h"

#include <array>

#include "core/run_record.h"
#include "core/stopwatch.h"
#include "textio/fixed_text.h"
#include "textio/format.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// Appends the end line; false when a time did not fit its field and holds asterisks.
bool append_end_line(std::string& line, float cpu_seconds, double wall_seconds, std::string_view message) {
  static const Format layout = Format::parse("(F20.5,A,F20.5,2A)");
  const std::array<WriteItem, 5> items{cpu_seconds, " (", wall_seconds, ")s  : ", trim_trailing_blanks(message)};
  return append_formatted(line, layout, items);
}

}  // namespace

// Drops the flag for a time that did not fit, so a caller sees that only as asterisks in the text.
std::string end_line(float cpu_seconds, double wall_seconds, std::string_view message) {
  std::string line;
  append_end_line(line, cpu_seconds, wall_seconds, message);
  return line;
}

void phase_start(std::string_view message) {
  restart_stopwatch();
  list_write(OutputUnit::console(), {trim_trailing_blanks(message)});
}

void phase_end(std::string_view message) {
  // Read first, so that formatting and printing the end line are not counted in the step.
  const StopwatchReading reading = read_stopwatch();
  OutputUnit& console = OutputUnit::console();
  std::string line;
  if (!append_end_line(line, reading.cpu_seconds, reading.wall_seconds, message)) console.warn_output_conversion();
  console.write_line(line);
  // Takes the unformatted times, so the record holds real numbers even where the console line
  // shows asterisks.
  note_step(std::string(trim_trailing_blanks(message)), reading.cpu_seconds, reading.wall_seconds);
}

}  // namespace mbs

/*
 * Sends one text, in order, to the console, the log and the run's record.
 */
#include "outputs/run_warning.h"

#include "core/run_record.h"
#include "textio/list_write.h"

namespace mbs {

void warn(OutputUnit& log, const std::string& text) {
  list_write(OutputUnit::console(), {text});
  list_write(log, {text});
  note_warning(text);
}

}  // namespace mbs

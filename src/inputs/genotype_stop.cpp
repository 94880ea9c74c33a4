/*
 * Tells text from binary bytes and stops the run on a faulty genotype line with a two-line
 * message.
 */
#include "inputs/genotype_stop.h"

#include "core/run_stop.h"
#include "textio/list_write.h"

namespace mbs {

bool looks_like_text(std::string_view line) {
  for (const char c : line) {
    // Where char is signed, bytes from 0x80 up, as in UTF-8 names, would otherwise be negative and
    // count as control bytes.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t' && byte != '\r') || byte == 0x7f) return false;
  }
  return true;
}

// Index 0 gives " (animal 1)"; the leading space lets it directly follow the line number.
std::string animal_label(std::int64_t animal) { return " (animal " + std::to_string(animal + 1) + ")"; }

void stop_at_genotype_line(std::string_view file_name, std::int64_t line_number, const std::string& animal,
                           const std::string& what) {
  stop_program(
      {list_line({"Genotype file " + std::string(file_name) + ", line " + std::to_string(line_number) + animal + ":"}),
       list_line({" " + what})});  // indented under the line that names the file
}

}  // namespace mbs

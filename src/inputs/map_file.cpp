// The map file is read in one pass, its lines in place: a token is a view into the unit's
// buffer, and only the chromosome code and the SNP name are copied out.
#include "inputs/map_file.h"

#include <string>

#include "core/file_names.h"
#include "core/run_stop.h"
#include "textio/input_unit.h"
#include "textio/list_write.h"
#include "textio/words.h"

namespace mbs {
namespace {

constexpr int kMaxColumns = 6;
// A CR inside a line is part of a token here, as it always was.
constexpr WordBlanks kBlanks = WordBlanks::space_tab;

std::string map_line(std::int64_t line, std::string_view file_name) {
  return line_of(line, "the map file " + std::string(file_name));
}

int count_tokens(std::string_view line) { return count_words(line, kBlanks); }

// The position a whole number of 0 or more; plink writes no '+', but people do.
bool parse_position(std::string_view token, std::int64_t& value) {
  return parse_whole(token, value, LeadingPlus::allowed) && value >= 0;
}

[[noreturn]] void stop(std::string first_line, std::string second_line = {}) {
  std::vector<std::string> lines{list_line({first_line})};
  if (!second_line.empty()) lines.push_back(list_line({second_line}));
  stop_program(std::move(lines));
}

[[noreturn]] void stop_on_too_many(InputUnit& unit, std::string_view file_name, std::int64_t first_extra,
                                   std::int64_t n_loci) {
  std::int64_t count = n_loci + 1;
  std::string_view line;
  while (unit.next_line(line))
    if (count_tokens(line) > 0) ++count;
  stop("The map file " + std::string(file_name) + " holds " + std::to_string(count) + " loci, but the run has " +
           std::to_string(n_loci) + ";",
       "line " + std::to_string(first_extra) + " is the first too many (one line per locus, in locus order).");
}

}  // namespace

std::vector<MapLocus> read_map_file(std::string_view file_name, std::int64_t n_loci) {
  InputUnit unit(files::kMapUnit, file_name);
  std::vector<MapLocus> map;
  map.reserve(static_cast<std::size_t>(n_loci > 0 ? n_loci : 0));
  std::string_view tokens[kMaxColumns + 1];
  std::string_view line;
  std::int64_t first_blank_line = 0;  // a blank line is only allowed after the last locus
  while (unit.next_line(line)) {
    const int columns = split_words(line, tokens, kMaxColumns + 1, kBlanks);  // one more tells "too many"
    const std::int64_t number = unit.line_number();
    if (columns == 0) {
      if (first_blank_line == 0) first_blank_line = number;
      continue;
    }
    if (first_blank_line != 0) stop(map_line(first_blank_line, file_name) + " is blank, but loci follow it.");
    if (static_cast<std::int64_t>(map.size()) == n_loci) stop_on_too_many(unit, file_name, number, n_loci);
    if (columns != 4 && columns != 6) {
      stop(map_line(number, file_name) + " has " + std::to_string(count_tokens(line)) + " columns,",
           "but a .map line has 4 (chromosome, SNP name, genetic position, base-pair position) and a .bim line 6.");
    }
    MapLocus locus;
    if (!parse_real(tokens[2], locus.genetic_position, LeadingPlus::allowed)) {
      stop(map_line(number, file_name) + ": the genetic position " + quoted(tokens[2]) + " (column 3) is not a number.");
    }
    if (!parse_position(tokens[3], locus.position)) {
      stop(map_line(number, file_name) + ": the base-pair position " + quoted(tokens[3]) +
           " (column 4) is not a whole number of 0 or more.");
    }
    locus.chromosome = tokens[0];
    locus.name = tokens[1];
    if (columns == 6) {
      locus.allele1 = tokens[4];
      locus.allele2 = tokens[5];
    }
    map.push_back(std::move(locus));
  }
  if (static_cast<std::int64_t>(map.size()) != n_loci) {
    stop("The map file " + std::string(file_name) + " ends after " + std::to_string(map.size()) +
             " loci, but the run has " + std::to_string(n_loci) + ";",
         "it needs one line per locus, in locus order.");
  }
  return map;
}

}  // namespace mbs

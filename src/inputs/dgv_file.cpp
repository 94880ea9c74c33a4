// The DGV file: one line per animal, its ID and numeric columns, in any order. Each line
// whose ID is a matrix animal fills that animal's row of dgv; the others are logged. The
// run stops when fewer lines matched than the matrix has animals, and every trait's column
// is finally centred on its mean.
#include "inputs/dgv_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/animal_id.h"
#include "core/file_names.h"
#include "core/run_stop.h"
#include "textio/fixed_text.h"
#include "textio/input_unit.h"
#include "core/io_error.h"
#include "textio/list_read.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// Matrix position of each animal ID. An ID listed more than once keeps its lowest
// position, the row the DGVs go to. Sorted once, so that each DGV line costs a binary
// search instead of a scan of all matrix animals.
class AnimalIndex {
 public:
  explicit AnimalIndex(const Array1<std::int32_t>& animal_ids) {
    entries_.reserve(static_cast<std::size_t>(animal_ids.size()));
    for (std::int64_t i = 0; i < animal_ids.size(); ++i) entries_.emplace_back(animal_ids[i], i);
    std::sort(entries_.begin(), entries_.end());  // by ID, then position: lowest first
  }

  std::optional<std::int64_t> lowest_position(std::int32_t id) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair{id, std::int64_t{-1}});
    if (it == entries_.end() || it->first != id) return std::nullopt;
    return it->second;
  }

 private:
  std::vector<std::pair<std::int32_t, std::int64_t>> entries_;
};

[[noreturn]] void stop_on_first_trait_column(std::int32_t first_trait_column) {
  stop_program({list_line({"The first trait column on line 3 of " + std::string(files::kParameters.name) + " is",
                           first_trait_column, ","}),
                list_line({"but column 1 of the DGV file holds the animal ID: it must be at least 2."})});
}

[[noreturn]] void stop_on_short_line(std::string_view name, std::int64_t line, std::size_t values_read,
                                    std::int32_t last_trait_column) {
  stop_program(
      {list_line({"Line", static_cast<std::int32_t>(line), " of " + std::string(name) + " ends after",
                  static_cast<std::int32_t>(values_read), " values,"}),
       list_line({"but the last trait column on line 4 of " + std::string(files::kParameters.name) + " is",
                  last_trait_column, ": each animal line must hold the ID and the values up to that column."})});
}

[[noreturn]] void stop_on_non_finite(std::string_view name, std::int64_t line, std::string_view text, std::size_t column) {
  stop_program({list_line({"Line", static_cast<std::int32_t>(line),
                           " of " + std::string(name) + " holds \"" + std::string(list_value_text(text, column)) +
                               "\" in column",
                           static_cast<std::int32_t>(column + 1), ","}),
                list_line({"but a DGV must be a finite number."})});
}

[[noreturn]] void stop_on_low_id(std::string_view name, std::int64_t line, std::int32_t id) {
  stop_program({list_line({"Line", static_cast<std::int32_t>(line), " of " + std::string(name) + " holds the animal ID",
                           id, ","}),
                list_line({"but an animal ID must be at least", kLowestAnimalId,
                           " to fit its field in " + std::string(files::kGebv.name) + "."})});
}

[[noreturn]] void stop_on_repeated_animal(std::string_view name, std::int64_t line, std::int32_t id,
                                          std::int64_t first_line) {
  stop_program(
      {list_line({"Line", static_cast<std::int32_t>(line), " of " + std::string(name) + " gives the DGVs of animal", id,
                  " again, after line", static_cast<std::int32_t>(first_line), ","}),
       list_line({"but each animal must have one line: which of the two holds its DGVs?"})});
}


// A comma between two digits: where a comma is the decimal separator, "-4,25" is read as
// the two values -4 and 25.
std::string_view decimal_comma(std::string_view line) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t at = 1; at + 1 < line.size(); ++at) {
    if (line[at] == ',' && digit(line[at - 1]) && digit(line[at + 1])) {
      const auto in_number = [&](char c) { return digit(c) || c == '.'; };
      std::size_t from = at, to = at + 1;
      while (from > 0 && in_number(line[from - 1])) --from;
      if (from > 0 && (line[from - 1] == '-' || line[from - 1] == '+')) --from;
      while (to < line.size() && in_number(line[to])) ++to;
      return line.substr(from, to - from);
    }
  }
  return {};
}

// Every line gives the same columns: a line with more or fewer values has them shifted.
[[noreturn]] void stop_on_value_count(std::string_view name, std::int64_t line, std::size_t count,
                                      std::int64_t first_line, std::size_t first_count, std::string_view first_text,
                                      std::string_view text) {
  std::vector<std::string> lines = {
      list_line({"Line", static_cast<std::int32_t>(line), " of " + std::string(name) + " holds",
                 static_cast<std::int32_t>(count), " values, but line", static_cast<std::int32_t>(first_line),
                 ", the first animal line, holds", static_cast<std::int32_t>(first_count), ":"}),
      list_line({"every animal line must hold the same columns."})};
  // The line with more values is the one a decimal comma may have split.
  const std::int64_t longer_line = count > first_count ? line : first_line;
  if (const std::string_view number = decimal_comma(count > first_count ? text : first_text); !number.empty()) {
    lines.push_back(list_line({"Line " + std::to_string(longer_line) + " holds \"" + std::string(number) +
                               "\": a comma between digits separates two values. Write decimal points."}));
  }
  stop_program(std::move(lines));
}

// Why a line with values is not an animal line: what a user most likely has. The first
// such line of the file may be a heading.
std::string not_an_animal_line(std::string_view line, std::size_t values_read, bool first) {
  if (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF")) {
    return "it begins with a UTF-16 byte-order mark; save the file as plain text (ASCII or UTF-8).";
  }
  if (line.find(';') != std::string_view::npos) {
    return "its values are separated by semicolons, as where a comma is the decimal separator; write decimal points, "
           "and blanks, tabs or commas between the values.";
  }
  const std::string value(list_value_text(line, values_read).substr(0, 20));
  if (values_read == 0) {
    return "its first value, \"" + value + "\", is not an animal ID (an integer within 32 bits)" +
           (first ? "; the DGV file has no heading line." : ".");
  }
  return "value " + std::to_string(values_read + 1) + ", \"" + value + "\", is not a number.";
}

}  // namespace

MatrixAnimals read_dgv_file(const RunParameters& parameters, Array1<std::int32_t> animal_ids, OutputUnit& log,
                            ConsoleLines& said) {
  // A trait column of 1 would read the ID as a DGV, and one below 1 a value before it.
  if (parameters.first_trait_column < 2) stop_on_first_trait_column(parameters.first_trait_column);

  // The name in its field, as the messages below print it.
  const std::string dgv_file = fixed_text(parameters.dgv_file, files::kNameLength);
  std::optional<InputUnit> unit;
  try {
    unit.emplace(files::kDgvUnit, parameters.dgv_file);
  } catch (const IoError&) {
    stop_program({list_line({"Problem opening input file  ", parameters.dgv_file, "!"})});
  }

  MatrixAnimals matrix_animals;
  matrix_animals.ids = std::move(animal_ids);
  const std::int64_t animals = matrix_animals.ids.size();
  const std::int64_t traits = std::max(parameters.n_traits, 0);
  Array2<double>& dgv = matrix_animals.dgv;
  dgv = Array2<double>(animals, traits);

  // The line's values after the ID: the first trait is value first_trait_column - 1
  // (1-based), the last one value last_trait_column - 1. With last < first there are no
  // traits; the values up to the last column are still read, so that every line is
  // checked alike.
  const std::int64_t first_value = parameters.first_trait_column - 2;  // 0-based in `values`
  std::vector<double> values(static_cast<std::size_t>(std::max(parameters.last_trait_column - 1, 0)));
  // n_traits = last - first + 1 of the parameter file, so the traits end at values.back().

  const AnimalIndex index(matrix_animals.ids);
  std::vector<std::int64_t> line_of(static_cast<std::size_t>(animals), 0);  // the line that gave its DGVs
  std::int32_t lines_read = 0;
  std::int32_t matched = 0;
  std::int32_t id = 0;
  const std::string_view name = trim_trailing_blanks(dgv_file);
  std::string why_no_animal_line = "the file holds no line with values.";
  std::int64_t first_line = 1;  // the first line with values
  std::string why_reading_ended;  // the line after the animal lines, when one ended the reading
  std::string first_text;  // the first animal line, and the number of values it holds
  std::size_t first_count = 0;
  // Each line is read on its own: a line that ends early would otherwise take its last
  // values from the next animal's line. A line that does not read (a heading, text in a
  // number column) ends the data without a message: the lines before it stand.
  std::string_view text;
  while (unit->next_line(text)) {
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;  // blank lines hold no values
    const LineReadResult read = list_read_line(text, {id, std::span<double>(values)});
    if (read.status == ReadStatus::conversion_error || read.status == ReadStatus::syntax_error) {
      if (lines_read == 0) {
        why_no_animal_line = not_an_animal_line(text, read.values_read, true);
        first_line = unit->line_number();
      } else {
        why_reading_ended = "Line " + std::to_string(unit->line_number()) + " of " + std::string(name) +
                            " ends the animal lines: " + not_an_animal_line(text, read.values_read, false);
      }
      break;
    }
    const std::int64_t line = unit->line_number();
    if (read.values_read < values.size() + 1) stop_on_short_line(name, line, read.values_read, parameters.last_trait_column);
    if (id < kLowestAnimalId) stop_on_low_id(name, line, id);
    // Up to a slash, which ends a read: what follows it is a comment.
    const std::size_t count = list_value_count(text);
    if (lines_read == 0) {
      first_line = line;
      first_text = text;
      first_count = count;
    } else if (count != first_count) {
      stop_on_value_count(name, line, count, first_line, first_count, first_text, text);
    }
    for (std::int64_t t = 0; t < traits; ++t) {
      if (!std::isfinite(values[first_value + t])) {
        stop_on_non_finite(name, line, text, static_cast<std::size_t>(first_value + t + 1));
      }
    }
    ++lines_read;
    if (std::optional<std::int64_t> row = index.lowest_position(id)) {
      if (line_of[*row] != 0) stop_on_repeated_animal(name, line, id, line_of[*row]);
      for (std::int64_t t = 0; t < traits; ++t) dgv.at(*row, t) = values[first_value + t];
      line_of[*row] = line;
      ++matched;
    } else {
      list_write(
          log, {"Animal", id, "is present in the DGV file but not in the file " + std::string(files::kAnimalIds.name)});
    }
  }
  unit.reset();

  said.say(list_line({lines_read, " animals were detected in file ", dgv_file}));
  if (matched < animals) {
    std::vector<std::string> lines = {
        list_line({"The number of animals in file ", dgv_file, " was ", matched}),
        list_line({" being smaller than the number of animals in " + std::string(files::kMatrix.name) + "."}),
        list_line({"The results are therefore unreliable, and the program is stopped."})};
    // With no animal line at all, the first line's fault is the likely cause.
    if (lines_read == 0) {
      lines.push_back(list_line({"Line " + std::to_string(first_line) + " of " + std::string(name) +
                                 " is not an animal line: " + why_no_animal_line}));
    } else if (!why_reading_ended.empty()) {
      lines.push_back(list_line({why_reading_ended}));  // the line that cut the animal lines short
    }
    stop_run(std::move(lines));
  }

  matrix_animals.dgv_mean = Array1<double>(traits);
  // The mean is over the matrix animals, not the lines read. With no animal at all there
  // is nothing to average: the mean is left at 0.0 rather than 0/0.
  if (animals > 0) {
    for (std::int64_t t = 0; t < traits; ++t) {
      double* column = dgv.column(t);
      double sum = 0.0;
      for (std::int64_t i = 0; i < animals; ++i) sum += column[i];
      const double mean = sum / static_cast<double>(animals);
      matrix_animals.dgv_mean[t] = mean;
      for (std::int64_t i = 0; i < animals; ++i) column[i] -= mean;
    }
  }
  return matrix_animals;
}

}  // namespace mbs

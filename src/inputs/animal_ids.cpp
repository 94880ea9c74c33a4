// "Animal_ID_in_ZPZZP-1.txt": a heading, then the matrix animals' IDs in column order.
#include "inputs/animal_ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/animal_id.h"
#include "core/file_names.h"
#include "core/io_error.h"
#include "core/run_stop.h"
#include "textio/input_unit.h"
#include "textio/list_read.h"
#include "textio/list_write.h"

namespace mbs {
namespace {

[[noreturn]] void stop_on_low_id(std::int64_t line, std::int32_t id) {
  stop_program({list_line({"Line", static_cast<std::int32_t>(line),
                           " of " + std::string(files::kAnimalIds.name) + " holds the animal ID", id, ","}),
                list_line({"but an animal ID must be at least", kLowestAnimalId,
                           " to fit its field in " + std::string(files::kGebv.name) + "."})});
}

// The list ends before the count of matrix animals. An ID where the heading belongs, with
// exactly one ID too few after it, is a list written without its heading; otherwise the
// counts do not belong to this list, and when the first count is the number of IDs the
// first two were most likely written the wrong way round.
[[noreturn]] void stop_on_short_list(const MatrixDimensions& dimensions, std::int64_t ids_read, std::int64_t last_line,
                                     std::optional<std::int32_t> id_on_line_1) {
  const std::string counts = std::string(files::kDimensions.name) + " gives " +
                             std::to_string(dimensions.n_matrix_animals) + " matrix animals";
  if (id_on_line_1 && ids_read + 1 == dimensions.n_matrix_animals) {
    stop_program({list_line({"Line 1 of " + std::string(files::kAnimalIds.name) + " holds the ID " +
                             std::to_string(*id_on_line_1) + " where its heading line belongs, and " +
                             std::to_string(ids_read) + " IDs follow it;"}),
                  list_line({counts + ": the file has no heading line. Add one: line 1 is never read as an ID."})});
  }
  std::vector<std::string> lines = {
      list_line({std::string(files::kAnimalIds.name) + " ends after line " + std::to_string(last_line) + " with " +
                 std::to_string(ids_read) + " IDs,"}),
      list_line({"but " + counts + ": the counts do not fit the ID list."})};
  if (dimensions.n_matrix_snps == ids_read) {
    lines.push_back(list_line({"Its first count, " + std::to_string(dimensions.n_matrix_snps) +
                               ", fits the list: the first count is the matrix SNPs, the second its animals."}));
  }
  stop_program(std::move(lines));
}

}  // namespace

AnimalIdList read_animal_ids(const MatrixDimensions& dimensions) {
  // Without this list no DGV can be placed: any failure to open it stops the run with
  // the program's own message rather than an I/O diagnostic.
  std::optional<InputUnit> unit;
  try {
    unit.emplace(files::kAnimalIds.unit, files::kAnimalIds.name);
  } catch (const IoError&) {
    stop_program({list_line({"Problem opening input file  ", files::kAnimalIds.name, "!"})});
  }

  AnimalIdList list;
  Array1<std::int32_t>& ids = list.ids;
  ids = Array1<std::int32_t>(dimensions.n_matrix_animals);
  // The heading, whatever it holds; kept to tell a list without one.
  std::string_view heading_text;
  if (!unit->next_line(heading_text)) unit->fail(IoErrorCode::end_of_file);
  std::optional<std::int32_t> id_on_line_1;
  if (std::int32_t id = 0; list_read_line(heading_text, {id}).status == ReadStatus::ok) id_on_line_1 = id;
  // One read per animal: each starts on a fresh line and passes over blank ones.
  for (std::int64_t i = 0; i < ids.size(); ++i) {
    switch (list_read_status(*unit, {ids[i]})) {
      case ReadStatus::ok: break;
      case ReadStatus::end_of_file: stop_on_short_list(dimensions, i, unit->line_number(), id_on_line_1);
      case ReadStatus::syntax_error: unit->fail(IoErrorCode::list_syntax);
      default: unit->fail(IoErrorCode::input_conversion);
    }
    if (ids[i] < kLowestAnimalId) stop_on_low_id(unit->line_number(), ids[i]);
  }
  // Further IDs are not used, but say that the dimension file may belong to another list.
  list.ids_listed = ids.size();
  for (std::int32_t further = 0; list_read_status(*unit, {further}) == ReadStatus::ok;) ++list.ids_listed;
  return list;
}

}  // namespace mbs

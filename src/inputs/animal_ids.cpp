// "Animal_ID_in_ZPZZP-1.txt": a heading, then the matrix animals' IDs in column order.
#include "inputs/animal_ids.h"

#include <cstdint>
#include <optional>

#include "core/file_names.h"
#include "core/run_stop.h"
#include "textio/input_unit.h"
#include "core/io_error.h"
#include "textio/list_read.h"
#include "textio/list_write.h"

namespace mbs {
namespace {


}  // namespace

AnimalIdList read_animal_ids(std::int32_t n_matrix_animals) {
  // Without this list no DGV can be placed: any failure to open it stops the run with
  // the program's own message rather than an I/O diagnostic.
  std::optional<InputUnit> unit;
  try {
    unit.emplace(files::kAnimalIds.unit, files::kAnimalIds.name);
  } catch (const IoError&) {
    stop_run({list_line({"Problem opening input file  ", files::kAnimalIds.name, "!"}),
              list_line({"Program is stopped!"})});
  }

  AnimalIdList list;
  Array1<std::int32_t>& ids = list.ids;
  ids = Array1<std::int32_t>(n_matrix_animals);
  list_read(*unit, {});  // the heading, whatever it holds
  // One read per animal: each starts on a fresh line and passes over blank ones.
  for (std::int64_t i = 0; i < ids.size(); ++i) {
    list_read(*unit, {ids[i]});
  }
  // Further IDs are not used, but say that the dimension file may belong to another list.
  list.ids_listed = ids.size();
  for (std::int32_t further = 0; list_read_status(*unit, {further}) == ReadStatus::ok;) ++list.ids_listed;
  return list;
}

}  // namespace mbs

// "Animal_ID_in_ZPZZP-1.txt": a heading, then the matrix animals' IDs in column order.
#include "inputs/animal_ids.h"

#include <cstdint>
#include <optional>

#include "core/run_stop.h"
#include "textio/input_unit.h"
#include "core/io_error.h"
#include "textio/list_read.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

constexpr int kAnimalIdUnit = 4;
constexpr const char* kAnimalIdFile = "Animal_ID_in_ZPZZP-1.txt";

}  // namespace

void read_animal_ids(RunState& state) {
  // Without this list no DGV can be placed: any failure to open it stops the run with
  // the program's own message rather than an I/O diagnostic.
  std::optional<InputUnit> unit;
  try {
    unit.emplace(kAnimalIdUnit, kAnimalIdFile);
  } catch (const IoError&) {
    OutputUnit& console = OutputUnit::console();
    list_write(console, {"Problem opening input file  ", kAnimalIdFile, "!"});
    list_write(console, {"Program is stopped!"});
    stop_run();
  }

  state.animal_ids = Array1<std::int32_t>(state.n_animals);
  list_read(*unit, {});  // the heading, whatever it holds
  // One read per animal: each starts on a fresh line and passes over blank ones.
  for (std::int64_t i = 0; i < state.animal_ids.size(); ++i) {
    list_read(*unit, {state.animal_ids[i]});
  }
}

}  // namespace mbs

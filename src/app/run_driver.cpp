#include "app/run_driver.h"

#include <memory>
#include <utility>

#include "compute/dgv_validation.h"
#include "compute/gebv_recompute.h"
#include "compute/snp_backsolve.h"
#include "inputs/parameter_file.h"
#include "core/progress.h"
#include "inputs/animal_ids.h"
#include "inputs/dgv_file.h"
#include "inputs/genotype_file.h"
#include "inputs/genotype_statistics.h"
#include "inputs/matrix_files.h"
#include "inputs/stored_snp_effects.h"
#include "outputs/gebv_file.h"
#include "outputs/snp_effects_file.h"

namespace mbs {

void run_marker_backsolve(RunState& state) {
  read_parameter_file(state);

  if (state.compute_effects) {
    progress_message(false, "Start reading in files");
    read_matrix_dimensions(state);
    read_animal_ids(state);
    read_dgv_file(state, state.n_animals, state.first_trait_column, state.last_trait_column, state.n_traits);
    read_genotype_statistics(state, state.n_matrix_snps);
    progress_message(false, "Start reading in ZPZZP-1.bin");
    read_zpzzp(state);
    // Both end lines measure from the latest start line: the stopwatch is shared.
    progress_message(true, "Done reading in ZPZZP-1.bin");
    progress_message(true, "Done reading in files");
    solve_snp_effects(state);
    write_snp_effects_file(state);
  } else {
    read_matrix_dimensions(state);
    read_genotype_statistics(state, state.n_matrix_snps);
    read_stored_snp_effects(state);
  }

  if (state.genotype_file_given) {
    read_genotype_file(state);
    recompute_gebv(state);
    report_dgv_validation(state);
    write_gebv_file(state);  // frames itself with its start and end lines
  }

  // Taken out of the state first, so that a failing close is not attempted twice.
  std::unique_ptr<OutputUnit> log = std::move(state.log);
  log->close();
}

}  // namespace mbs

// The run: the parameter file, then the phases in their fixed order. The driver owns the
// order and the console framing (each step's start and end lines); the phases print only
// what they find.
#include "app/run_driver.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/locus_major_genotypes.h"
#include "app/phase_lines.h"
#include "compute/blas.h"
#include "compute/dgv_validation.h"
#include "compute/gebv_recompute.h"
#include "compute/snp_backsolve.h"
#include "compute/snp_variance.h"
#include "core/file_names.h"
#include "inputs/animal_ids.h"
#include "inputs/dgv_file.h"
#include "inputs/genotype_container.h"
#include "inputs/genotype_file.h"
#include "inputs/genotype_statistics.h"
#include "inputs/map_file.h"
#include "inputs/matrix_files.h"
#include "inputs/parameter_file.h"
#include "inputs/stored_snp_effects.h"
#include "outputs/gebv_file.h"
#include "outputs/single_snp_files.h"
#include "outputs/snp_effects_file.h"
#include "outputs/svg_plots.h"
#include "outputs/variance_files.h"
#include "textio/fixed_text.h"
#include "textio/format.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// Caps the BLAS threads at what the library allows, sets them, and returns the count the
// step's thread line shows.
std::int32_t use_blas_threads(std::int32_t requested) {
  const std::int32_t threads = std::min(requested, blas_thread_limit());
  blas_set_threads(threads);
  return threads;
}

// Threads that parse genotype chunks side by side: as many as the parameter file's thread
// count allows, up to the machine's cores.
int parse_workers(std::int32_t requested) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp<int>(requested, 1, cores);
}

// The map of --map, read as soon as the number of loci is known, so that a bad map stops
// the run before anything is written. Without --plots it is a .bim naming the counted
// alleles of a .bed or VCF genotype file.
void read_map(RunState& state) {
  if (!state.options.map_file.empty()) {
    state.map = read_map_file(state.options.map_file, state.dimensions.n_snps);
  }
}

// What --plots writes once the effects are known: the variance of every locus and of
// every window, and their plots.
void write_variance_outputs(const RunState& state) {
  phase_start("Start writing SNP variance, windows and plots");
  const LocusVariance variance = locus_variance(state.effects.effects, state.loci.sd);
  const VarianceWindows windows = moving_windows(variance, state.options.window, chromosome_starts(state.map));
  write_snp_variance_file(variance);
  write_snp_windows_file(windows);
  write_variance_plots(variance, windows, state.map);
  phase_end("Done writing SNP variance, windows and plots");
}

void compute_snp_effects(RunState& state, OutputUnit& log) {
  const RunParameters& parameters = state.parameters;
  phase_start("Start reading in files");
  state.dimensions = read_matrix_dimensions();
  Array1<std::int32_t> animal_ids = read_animal_ids(state.dimensions.n_matrix_animals);
  state.matrix_animals = read_dgv_file(parameters, std::move(animal_ids), log);
  state.loci = read_genotype_statistics(state.dimensions, parameters.compute_effects);
  read_map(state);
  phase_start("Start reading in ZPZZP-1.bin");
  check_zpzzp(state.dimensions);
  // Both end lines measure from the latest start line: the stopwatch is shared.
  phase_end("Done reading in ZPZZP-1.bin");
  phase_end("Done reading in files");

  phase_start("Start computing SNP-effects");
  const std::int32_t threads = use_blas_threads(parameters.n_threads);
  list_write(OutputUnit::console(), {"Maximum number of threads to compute SNP-effects is: ", threads});
  // One of the threads reads the matrix ahead of the products; the BLAS takes the others,
  // so that no BLAS thread spins for a core the reader needs.
  if (threads > 1) blas_set_threads(threads - 1);
  {
    MatrixColumnBlocks blocks(state.dimensions, state.options.working_memory);
    SnpEffectsSolver solver(state.dimensions.n_snps, state.dimensions.n_matrix_snps, state.matrix_animals);
    for (MatrixColumnBlocks::Block block; blocks.next(block);) {
      solver.add_columns(block.columns, block.first_animal, block.n_animals);
    }
    state.effects = solver.finish(state.loci, parameters.vanraden2);
  }
  phase_end("Done computing SNP-effects");

  phase_start("Start writing SNP-effects to file");
  write_snp_effects_file(state.effects);
  phase_end("Done writing SNP-effects to file");
  if (parameters.write_single_snp_files) {
    phase_start("Start writing files for vantor");
    write_single_snp_files(state.effects, state.loci);
    phase_end("Done writing files for vantor");
  }
  if (state.options.plots) write_variance_outputs(state);
}

void read_stored_effects(RunState& state) {
  state.dimensions = read_matrix_dimensions();
  state.loci = read_genotype_statistics(state.dimensions, state.parameters.compute_effects);
  read_map(state);
  state.effects = read_stored_snp_effects(state.parameters.snp_effects_file, state.dimensions.n_snps,
                                          state.parameters.n_traits);
  if (state.options.plots) write_variance_outputs(state);
}

// The genotype file in chunks of animals, each chunk's breeding values computed as soon
// as it is parsed: nothing of the genotypes outlives its chunk.
void recompute_breeding_values(RunState& state) {
  const RunParameters& parameters = state.parameters;
  GenotypedAnimals& genotyped = state.genotyped;

  const std::string_view file_name = trim_trailing_blanks(parameters.genotype_file);
  const GenotypeContainer container = detect_genotype_container(file_name);
  phase_start(state.loci.allele_coding && container == GenotypeContainer::text ? "Start reading in alleles"
                                                                                 : "Start reading in genotypes");
  // The threads parse and multiply, each its own chunks: the BLAS has no part here.
  const std::int32_t blas_threads = std::min(parameters.n_threads, blas_thread_limit());
  // The animals' count is known at the end of the file (or before a stop on a faulty line):
  // only then can the run say that the report will not pair them with the matrix animals.
  const auto on_animal_count = [&](std::int64_t n_animals) {
    genotyped.count_matches_matrix = n_animals == state.dimensions.n_matrix_animals;
    if (parameters.validation_requested && !genotyped.count_matches_matrix) report_count_mismatch();
  };
  const std::int64_t n_traits = state.effects.effects.cols();
  // Per animal its ID and its breeding values, in file order: these alone grow with the
  // number of animals.
  std::vector<std::int32_t> ids;
  std::vector<double> values;  // animal-major: the traits of one animal side by side
  if (container != GenotypeContainer::text) {
    GenotypeReading reading = read_locus_major_genotypes(state, container, file_name, on_animal_count);
    ids = std::move(reading.ids);
    values = std::move(reading.values);
    genotyped.missing_replaced = reading.missing_replaced;
  } else {
    GenotypeFileReader reader(file_name, state.loci, state.dimensions.n_snps);
    const std::int64_t n_snps = state.dimensions.n_snps;
    // Runs on the parsing threads, which may outlive this frame's locals while a stop
    // unwinds: it holds copies, and the effects live in the run state.
    const auto chunk_breeding_values = [n_snps, n_traits, &effects = state.effects,
                                        &mean = state.loci.mean](GenotypeChunk& chunk) {
      chunk.results.resize(static_cast<std::size_t>(chunk.n_animals * n_traits));
      for (std::int64_t a = 0; a < chunk.n_animals; ++a) {
        double* values = chunk.results.data() + a * n_traits;
        if (chunk.is_digits[a]) {
          breeding_values_of_digits(chunk.digits.column(a), mean.data(), n_snps, effects, values);
        } else {
          breeding_values(chunk.genotypes.column(a), n_snps, 1, effects, values);
        }
      }
    };
    reader.start(state.options.working_memory, parse_workers(parameters.n_threads), on_animal_count,
                 chunk_breeding_values);

    while (const GenotypeChunk* chunk = reader.next()) {
      values.insert(values.end(), chunk->results.begin(), chunk->results.end());
      ids.insert(ids.end(), chunk->ids.begin(), chunk->ids.end());
      genotyped.missing_replaced += chunk->missing_replaced;
    }
  }
  const auto n_animals = static_cast<std::int32_t>(ids.size());
  genotyped.ids = Array1<std::int32_t>(n_animals);
  std::copy(ids.begin(), ids.end(), genotyped.ids.data());
  genotyped.gebv = Array2<double>(n_animals, n_traits);
  for (std::int64_t a = 0; a < n_animals; ++a)
    for (std::int64_t t = 0; t < n_traits; ++t) genotyped.gebv.at(a, t) = values[a * n_traits + t];

  OutputUnit& console = OutputUnit::console();
  formatted_write(console, Format::parse("(I10,A31,A60)"),
                  {n_animals, " genotypes were read from file ", file_name});
  list_write(console, {static_cast<std::int32_t>(genotyped.missing_replaced),
                       "missing genotypes were replaced by the mean genotype on the locus"});
  phase_end("Done reading in genotypes");

  // The products ran chunk by chunk during the reading; the step keeps its lines.
  phase_start("Start computing genomic breeding values");
  list_write(console, {"Maximum number of threads to re-compute DGVs is: ", blas_threads});
  phase_end("Done computing genomic breeding values");

  if (parameters.validation_requested && genotyped.count_matches_matrix) {
    if (parameters.compute_effects) {
      report_dgv_validation(genotyped, state.matrix_animals);
      if (state.options.plots) {
        phase_start("Start writing validation plots");
        write_validation_plots(genotyped.gebv, state.matrix_animals.dgv, state.matrix_animals.dgv_mean);
        phase_end("Done writing validation plots");
      }
    } else {
      report_validation_unavailable();
    }
  }

  phase_start("Start writing computed genomic breeding values to file");
  write_gebv_file(genotyped);
  phase_end("Done writing computed genomic breeding values to file");
}

}  // namespace

void run_marker_backsolve(RunState& state, std::unique_ptr<OutputUnit>& log) {
  state.parameters = read_parameter_file();
  // The log starts empty in every run that opens it, so that an earlier run's warnings
  // are never taken for this run's.
  log = std::make_unique<OutputUnit>(files::kLog.unit, files::kLog.name, OutputUnit::Mode::truncate_in_place);

  if (state.parameters.compute_effects) {
    compute_snp_effects(state, *log);
  } else {
    read_stored_effects(state);
  }
  if (state.parameters.genotype_file_given) recompute_breeding_values(state);

  // Taken out first, so that a failing close is not attempted twice.
  std::unique_ptr<OutputUnit> closing = std::move(log);
  closing->close();
}

}  // namespace mbs

// The run: the parameter file, then the phases in their fixed order. The driver owns the
// order and the console framing (each step's start and end lines); the phases print only
// what they find.
#include "app/run_driver.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/phase_lines.h"
#include "app/validation_report.h"
#include "compute/dgv_validation.h"
#include "compute/effect_changes.h"
#include "compute/gebv_recompute.h"
#include "compute/snp_backsolve.h"
#include "compute/snp_regions.h"
#include "compute/snp_variance.h"
#include "compute/snp_weights.h"
#include "core/file_names.h"
#include "core/pending_outputs.h"
#include "core/run_record.h"
#include "core/run_stop.h"
#include "core/thread_plan.h"
#include "inputs/animal_ids.h"
#include "inputs/dgv_file.h"
#include "inputs/genotype_source.h"
#include "inputs/genotype_statistics.h"
#include "inputs/map_file.h"
#include "inputs/matrix_files.h"
#include "inputs/parameter_file.h"
#include "inputs/stored_snp_effects.h"
#include "outputs/gebv_file.h"
#include "outputs/report_page.h"
#include "outputs/run_warning.h"
#include "outputs/single_snp_files.h"
#include "outputs/snp_changes_file.h"
#include "outputs/snp_effects_file.h"
#include "outputs/snp_regions_file.h"
#include "outputs/snp_summary_file.h"
#include "outputs/snp_weights_file.h"
#include "outputs/svg_writer.h"
#include "outputs/validation_plot.h"
#include "outputs/variance_files.h"
#include "outputs/variance_plot.h"
#include "passes/genotype_pass.h"
#include "passes/matrix_pass.h"
#include "passes/run_plan.h"
#include "textio/format.h"
#include "textio/list_write.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

[[noreturn]] void stop_with(const std::string& first_line, const std::string& second_line) {
  stop_program({list_line({first_line}), list_line({second_line})});
}

// What the options of the locus reports need of the inputs, checked as soon as the map and
// the statistics are read, before anything is written: positions in order for base-pair
// windows, and for --weights an allele frequency from every mean.
void check_locus_report_inputs(const RunState& state) {
  const RunOptions& options = state.options;
  if (options.window_bp > 0) {
    const std::int64_t i = first_position_out_of_order(state.map);
    if (i >= 0) {
      const MapLocus& locus = state.map[static_cast<std::size_t>(i)];
      stop_with("Line " + std::to_string(i + 1) + " of the map file " + options.map_file + ": position " +
                    std::to_string(locus.position) + " is below the " +
                    std::to_string(state.map[static_cast<std::size_t>(i - 1)].position) +
                    " of the line before on chromosome " + locus.chromosome + ";",
                "windows in base pairs need each chromosome's loci in position order.");
    }
  }
  if (options.weights != WeightMethod::none) {
    const std::int64_t i = first_mean_outside_codes(state.loci.mean);
    if (i >= 0) {
      char mean[32];
      const auto end = std::to_chars(mean, mean + sizeof mean, state.loci.mean[i]).ptr;
      stop_with("Locus " + std::to_string(i + 1) + " has the mean genotype code " + std::string(mean, end) + " in " +
                    std::string(files::kStatistics.name) + ";",
                "--weights needs means from 0 to 2, for the allele frequency p = mean / 2.");
    }
  }
}

// What the effects give besides their own file, in both branches, each file its own step:
// with --plots the variance files and plots, then with --weights the SNP weights, with
// --regions the candidate regions, with --summary the summary table. The page of --report
// takes the variance plots and the regions, found as --regions finds them.
void write_locus_reports(const RunState& state, ReportData* report) {
  const RunOptions& options = state.options;
  const bool weights_asked = options.weights != WeightMethod::none;
  if (!options.plots && !options.regions && !options.summary && !weights_asked && report == nullptr) return;
  if (options.plots) phase_start("Start writing SNP variance, windows and plots");
  LocusVariance variance;
  if (options.plots || options.regions || options.summary || report != nullptr)
    variance = locus_variance(state.effects.effects, state.loci.sd);
  VarianceWindows windows;
  std::vector<CandidateRegion> regions;
  const RegionRule rule{options.region_threshold, options.region_gap};
  if (options.plots || options.regions || report != nullptr) {
    const WindowShape shape{options.window, options.window_bp, options.window_step};
    windows = variance_windows(variance, shape, state.map);
    if (options.regions || report != nullptr) regions = candidate_regions(variance, windows, rule, state.map);
  }
  if (report != nullptr) {
    report->genome = true;
    report->map = state.map;
    // The file's heading as a sentence: "Candidate regions: the windows (...) reaching ...".
    std::string heading = snp_regions_heading(windows, rule);
    heading = heading.substr(0, heading.find("; variance_percent"));
    const std::string lead_in = "# candidate regions per trait: ";
    if (heading.starts_with(lead_in)) heading = "Candidate regions: " + heading.substr(lead_in.size());
    report->region_rule = heading + ".";
    // With --regions the plot files mark the regions too, and the page takes them as written.
    if (options.plots && !options.regions) {
      for (std::int64_t t = 0; t < state.effects.effects.cols(); ++t)
        report->variance_svgs.push_back(variance_plot_svg(variance, windows, state.map, t, regions));
    }
    report->regions = regions;
  }
  if (options.plots) {
    write_snp_variance_file(variance);
    write_snp_windows_file(windows);
    std::vector<std::string>* kept = report != nullptr && options.regions ? &report->variance_svgs : nullptr;
    write_variance_plots(variance, windows, state.map,
                         options.regions ? std::span<const CandidateRegion>(regions) : std::span<const CandidateRegion>(),
                         kept);
    phase_end("Done writing SNP variance, windows and plots");
  }
  Array2<double> weights;
  if (weights_asked) {
    phase_start("Start writing SNP weights");
    weights = snp_weights(state.effects.effects, state.loci.mean, options.weights, options.weights_c);
    write_snp_weights_file(weights, options.weights, options.weights_c);
    phase_end("Done writing SNP weights");
  }
  if (options.regions) {
    phase_start("Start writing candidate regions");
    write_snp_regions_file(regions, state.map, windows, rule);
    phase_end("Done writing candidate regions");
  }
  if (options.summary) {
    phase_start("Start writing SNP summary");
    write_snp_summary_file({state.map, state.effects.effects, variance.percent, weights_asked ? &weights : nullptr});
    phase_end("Done writing SNP summary");
  }
}

// --previous: the earlier evaluation on this one's loci, and what changed.
struct PreviousEvaluation {
  Array2<double> effects;  // n_snps x n_traits: the earlier effects, 0 at loci the earlier file does not list
  Array1<double> intercept;  // n_traits
  std::vector<MapLocus> map;  // the earlier map of --previous-map, or none: loci matched by number
  EffectChanges changes;
};

// Per earlier locus (0-based, as the earlier file numbers them), this evaluation's locus
// of the same variant ID, or -1. An ID that either map holds twice matches nothing: which
// locus it means is unknown.
std::vector<std::int64_t> loci_by_variant_id(std::span<const MapLocus> map, std::span<const MapLocus> earlier_map) {
  std::unordered_map<std::string_view, std::int64_t> now;  // -1: the ID is not unique
  for (std::size_t i = 0; i < map.size(); ++i) {
    const auto [at, added] = now.emplace(map[i].name, static_cast<std::int64_t>(i));
    if (!added) at->second = -1;
  }
  std::unordered_map<std::string_view, int> seen_before;
  for (const MapLocus& locus : earlier_map) ++seen_before[locus.name];
  std::vector<std::int64_t> match(earlier_map.size(), -1);
  for (std::size_t k = 0; k < earlier_map.size(); ++k) {
    const auto at = now.find(earlier_map[k].name);
    if (at != now.end() && seen_before[earlier_map[k].name] == 1) match[k] = at->second;
  }
  return match;
}

// --previous: the effects beside an earlier evaluation's, loci matched by number, for
// SNP-changes.txt and the page; null without the option.
std::unique_ptr<PreviousEvaluation> compare_with_previous(const RunState& state) {
  const RunOptions& options = state.options;
  if (options.previous_file.empty()) return nullptr;
  phase_start("Start comparing SNP-effects with the earlier ones");
  const std::int64_t n_snps = state.effects.effects.rows();
  const std::int64_t n_traits = state.effects.effects.cols();
  EarlierEffects earlier = read_earlier_snp_effects(options.previous_file, static_cast<std::int32_t>(n_traits));
  Array2<double> before(n_snps, n_traits);
  std::vector<bool> in_before(static_cast<std::size_t>(n_snps), false);
  std::vector<std::int64_t> beyond;
  auto previous = std::make_unique<PreviousEvaluation>();
  std::vector<std::int64_t> match;  // with --previous-map: per earlier locus its locus here, or -1
  if (!options.previous_map_file.empty()) {
    const std::int32_t most = earlier.loci.empty() ? 0 : *std::max_element(earlier.loci.begin(), earlier.loci.end());
    previous->map = read_map_file(options.previous_map_file, most);
    match = loci_by_variant_id(state.map, previous->map);
  }
  for (std::size_t k = 0; k < earlier.loci.size(); ++k) {
    const std::int64_t number = earlier.loci[k] - 1;
    const std::int64_t locus = match.empty() ? number : match[static_cast<std::size_t>(number)];
    if (locus < 0 || locus >= n_snps || in_before[static_cast<std::size_t>(locus)]) {
      beyond.push_back(number);
      continue;
    }
    in_before[static_cast<std::size_t>(locus)] = true;
    for (std::int64_t t = 0; t < n_traits; ++t) before.at(locus, t) = earlier.effects[k * n_traits + t];
  }
  std::sort(beyond.begin(), beyond.end());
  const WindowShape shape{options.window, options.window_bp, options.window_step};
  previous->changes = compare_effects(state.effects.effects, state.effects.intercept, before, in_before,
                                      earlier.intercept, std::move(beyond), state.loci.sd, shape, state.map);
  previous->effects = std::move(before);
  previous->intercept = std::move(earlier.intercept);
  phase_end("Done comparing SNP-effects with the earlier ones");
  return previous;
}

// This evaluation's effects and intercepts, then the earlier ones as further traits.
SnpEffects both_evaluations(const SnpEffects& now, const PreviousEvaluation& previous) {
  const std::int64_t n_snps = now.effects.rows(), n_traits = now.effects.cols();
  SnpEffects both{Array2<double>(n_snps, 2 * n_traits), Array1<double>(2 * n_traits)};
  for (std::int64_t t = 0; t < n_traits; ++t) {
    std::copy(now.effects.column(t), now.effects.column(t) + n_snps, both.effects.column(t));
    std::copy(previous.effects.column(t), previous.effects.column(t) + n_snps, both.effects.column(n_traits + t));
    both.intercept[t] = now.intercept[t];
    both.intercept[n_traits + t] = previous.intercept[t];
  }
  return both;
}

// The map of --map, read as soon as the number of loci is known, so that a bad map stops
// the run before anything is written. Without --plots it is a .bim naming the counted
// alleles of a .bed or VCF genotype file.
void read_map(RunState& state) {
  if (!state.options.map_file.empty()) {
    state.map = read_map_file(state.options.map_file, state.dimensions.n_snps);
  }
  check_locus_report_inputs(state);
}

// With --plan: the threads' and the memory's plan, one line on standard error, once the
// dimensions are known and before the first pass.
void print_plan(const RunState& state, const GenotypeSource* genotypes) {
  if (!state.options.show_plan) return;
  const std::string line = plan_line(state.threads, plan_memory(state, genotypes)) + "\n";
  std::fputs(line.c_str(), stderr);
}

void compute_snp_effects(RunState& state, const GenotypeSource* genotypes, OutputUnit& log, ReportData* report) {
  const RunParameters& parameters = state.parameters;
  phase_start("Start reading in files");
  state.dimensions = read_matrix_dimensions();
  AnimalIdList animal_ids = read_animal_ids(state.dimensions);
  if (animal_ids.ids_listed > animal_ids.ids.size()) {
    warn(log, "Warning: " + std::string(files::kAnimalIds.name) + " lists " + std::to_string(animal_ids.ids_listed) +
                  " IDs, " + std::string(files::kDimensions.name) + " gives " + std::to_string(animal_ids.ids.size()) +
                  " animals: it may not describe this matrix.");
  }
  ConsoleLines dgv_lines;
  state.matrix_animals = read_dgv_file(parameters, std::move(animal_ids.ids), log, dgv_lines);
  dgv_lines.print();
  state.loci = read_genotype_statistics(state.dimensions, parameters.compute_effects);
  read_map(state);
  phase_start("Start reading in " + std::string(files::kMatrix.name));
  const std::uint64_t record_bytes = check_zpzzp(state.dimensions);
  if (record_bytes > matrix_bytes(state.dimensions)) {
    warn(log, "Warning: " + std::string(files::kMatrix.name) + "'s first record holds " + std::to_string(record_bytes) +
                  " bytes, " + std::string(files::kDimensions.name) + " gives " +
                  std::to_string(matrix_bytes(state.dimensions)) + ": it may not describe this matrix.");
  }
  // Both end lines measure from the latest start line: the stopwatch is shared.
  phase_end("Done reading in " + std::string(files::kMatrix.name));
  phase_end("Done reading in files");
  print_plan(state, genotypes);

  phase_start("Start computing SNP-effects");
  list_write(OutputUnit::console(), {"Maximum number of threads to compute SNP-effects is: ", state.threads.shown});
  state.effects = solve_snp_effects(state);
  list_write(OutputUnit::console(), {" *** "});  // the products are done
  phase_end("Done computing SNP-effects");

  phase_start("Start writing SNP-effects to file");
  write_snp_effects_file(state.effects);
  phase_end("Done writing SNP-effects to file");
  if (parameters.write_single_snp_files) {
    phase_start("Start writing files for vantor");
    write_single_snp_files(state.effects, state.loci);
    phase_end("Done writing files for vantor");
  }
  write_locus_reports(state, report);
}

void read_stored_effects(RunState& state, const GenotypeSource* genotypes, ReportData* report) {
  state.dimensions = read_matrix_dimensions();
  // The stored effects and the map are read on threads of their own while the statistics
  // are read here. Their stops and what the effects' reading has to say come in the order
  // of a run that reads one file after the other: the statistics, the map, the effects. A
  // stop here waits for those threads and drops what they read.
  const std::string& effects_file = state.parameters.snp_effects_file;
  const std::int32_t n_snps = state.dimensions.n_snps;
  LoadedInBackground<StoredEffectsRead> effects([&effects_file, n_snps, n_traits = state.parameters.n_traits] {
    return read_stored_snp_effects(effects_file, n_snps, n_traits);
  });
  std::optional<LoadedInBackground<std::vector<MapLocus>>> map;
  if (!state.options.map_file.empty())
    map.emplace([&map_file = state.options.map_file, n_snps] { return read_map_file(map_file, n_snps); });
  state.loci = read_genotype_statistics(state.dimensions, state.parameters.compute_effects);
  if (map) state.map = map->get();
  print_plan(state, genotypes);
  check_locus_report_inputs(state);
  StoredEffectsRead read = effects.get();
  for (const std::string& line : read.console) OutputUnit::console().write_line(line);
  state.effects = stored_snp_effects(std::move(read), effects_file, state.loci);
  write_locus_reports(state, report);
}

// The genotype file in chunks of animals, each chunk's breeding values computed as soon
// as it is parsed: nothing of the genotypes outlives its chunk.
void recompute_breeding_values(RunState& state, GenotypeSource& source, OutputUnit& log, ReportData* report,
                               PreviousEvaluation* previous) {
  const RunParameters& parameters = state.parameters;
  GenotypedAnimals& genotyped = state.genotyped;

  const std::string& file_name = parameters.genotype_file;
  phase_start("Start reading in " + std::string(source.contents()));
  // The animals' count is known at the end of the file (or before a stop on a faulty line):
  // only then can the run say that the report will not pair them with the matrix animals.
  const auto on_animal_count = [&](std::int64_t n_animals) {
    genotyped.count_matches_matrix = n_animals == state.dimensions.n_matrix_animals;
    if (parameters.validation_requested && !genotyped.count_matches_matrix) print_count_mismatch();
  };
  const std::int64_t n_traits = state.effects.effects.cols();
  // With --previous the earlier effects ride along as a second block of traits: the same
  // pass scores every animal under both, each trait's sum as it would be alone.
  struct ScoreBoth {
    RunState& state;
    SnpEffects held;  // this evaluation's effects while both are scored
    ~ScoreBoth() {
      if (held.effects.cols() > 0) std::swap(state.effects, held);
    }
  } score_both{state, {}};
  if (previous != nullptr) {
    score_both.held = both_evaluations(state.effects, *previous);
    std::swap(state.effects, score_both.held);
  }
  const std::int64_t n_scored = state.effects.effects.cols();
  // Per animal its ID and its breeding values, in file order: these alone grow with the
  // number of animals. The values stay animal-major, as the chunks computed them and as
  // GEBVs.txt lists them.
  std::vector<std::int32_t> ids;
  std::vector<double> values;  // animal-major: the traits of one animal side by side
  {
    GenotypeReading reading = genotype_pass(state, source, on_animal_count, log);
    ids = std::move(reading.ids);
    values = std::move(reading.values);
    genotyped.missing_replaced = reading.missing_replaced;
  }
  const auto n_animals = static_cast<std::int32_t>(ids.size());
  genotyped.ids = Array1<std::int32_t>(n_animals);
  std::copy(ids.begin(), ids.end(), genotyped.ids.data());
  genotyped.gebv = Array2<double>(n_traits, n_animals);
  if (previous == nullptr) {
    std::copy(values.begin(), values.end(), genotyped.gebv.data());
  } else {
    add_young_correlations(previous->changes, values.data(), n_animals);
    for (std::int64_t a = 0; a < n_animals; ++a)
      std::copy_n(values.data() + a * n_scored, n_traits, genotyped.gebv.column(a));
    std::swap(state.effects, score_both.held);
    score_both.held = SnpEffects{};
  }

  OutputUnit& console = OutputUnit::console();
  static const Format count_line = Format::parse("(I10,A31,A" + std::to_string(files::kNameLength) + ")");
  formatted_write(console, count_line, {n_animals, " genotypes were read from file ", file_name});
  list_write(console, {static_cast<std::int32_t>(genotyped.missing_replaced),
                       "missing genotypes were replaced by the mean genotype on the locus"});
  phase_end("Done reading in genotypes");

  // The products ran chunk by chunk during the reading; the step keeps its lines.
  phase_start("Start computing genomic breeding values");
  list_write(console, {"Maximum number of threads to re-compute DGVs is: ", state.threads.shown});
  phase_end("Done computing genomic breeding values");

  if (parameters.validation_requested && genotyped.count_matches_matrix) {
    if (parameters.compute_effects) {
      // Each animal beside its own DGV, found by its ID.
      const PairedAnimals paired = pair_by_id(genotyped, state.matrix_animals);
      const DgvValidation validation = validate_dgv(paired);
      print_dgv_validation(validation);
      const bool none_paired = paired.n_paired() == 0 && paired.without_dgv > 0;  // no report either
      if (report != nullptr && !none_paired) {
        report->fits = validation.fits;
        report->n_paired = paired.n_paired();
        if (state.options.plots) {
          for (std::int64_t t = 0; t < paired.dgv.cols(); ++t)
            report->validation_svgs.push_back(validation_plot_svg(paired.recomputed.data() + t, paired.recomputed.rows(),
                                                                  paired.dgv.column(t), paired.n_paired(),
                                                                  paired.dgv_mean[t], t));
        }
      }
      if (state.options.plots && !none_paired) {
        phase_start("Start writing validation plots");
        write_validation_plots(paired.recomputed, paired.dgv, paired.dgv_mean);
        phase_end("Done writing validation plots");
      }
    } else {
      print_validation_unavailable();
    }
  }

  phase_start("Start writing computed genomic breeding values to file");
  write_gebv_file(genotyped);
  phase_end("Done writing computed genomic breeding values to file");
}

// The files the run read, in reading order, each with its size.
std::vector<ReportInput> report_inputs(const RunState& state, const GenotypeSource* genotypes) {
  const RunParameters& parameters = state.parameters;
  std::vector<std::string> names{files::kParameters.name, files::kDimensions.name};
  if (parameters.compute_effects) {
    names.insert(names.end(), {files::kAnimalIds.name, parameters.dgv_file, files::kStatistics.name});
  } else {
    names.push_back(files::kStatistics.name);
  }
  if (!state.options.map_file.empty()) names.push_back(state.options.map_file);
  names.push_back(parameters.compute_effects ? std::string(files::kMatrix.name) : parameters.snp_effects_file);
  if (genotypes != nullptr) {
    for (std::string& name : genotypes->files()) names.push_back(std::move(name));
  }
  std::vector<ReportInput> inputs;
  for (std::string& name : names) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(name, error);
    inputs.push_back({std::move(name), error ? -1 : static_cast<std::int64_t>(bytes)});
  }
  return inputs;
}

// The options as the command line gave them, one row each; those left at their default
// are not listed.
std::vector<ReportPair> report_options(const RunOptions& options) {
  std::vector<ReportPair> rows;
  if (options.working_memory != RunOptions::kDefaultWorkingMemory)
    rows.push_back({"--memory", std::to_string(options.working_memory >> 10) + " KiB"});
  if (options.plots) rows.push_back({"--plots", "yes"});
  if (!options.map_file.empty()) rows.push_back({"--map", options.map_file});
  if (options.plots || options.regions || options.report) {
    rows.push_back({"--window", options.window_bp > 0 ? std::to_string(options.window_bp) + " bp"
                                                      : std::to_string(options.window) + " loci"});
    rows.push_back({"--window-step", options.window_step ? "yes: windows side by side" : "no: one window per locus"});
  }
  if (options.weights != WeightMethod::none) {
    const char* const method = options.weights == WeightMethod::u2pq ? "u2pq"
                               : options.weights == WeightMethod::u2 ? "u2"
                                                                     : "nonlinearA";
    std::string value = method;
    if (options.weights == WeightMethod::nonlinear_a) {
      char c[32];
      const auto end = std::to_chars(c, c + sizeof c, options.weights_c).ptr;
      value += ":" + std::string(c, end);
    }
    rows.push_back({"--weights", value});
  }
  if (options.regions) rows.push_back({"--regions", "yes"});
  if (options.summary) rows.push_back({"--summary", "yes"});
  if (options.vcf_dosages) rows.push_back({"--vcf-dosage", "yes"});
  rows.push_back({"--report", "yes"});
  return rows;
}

// The page, last of the outputs: every other step's time is known by then.
void write_report(const RunState& state, const GenotypeSource* genotypes, ReportData& report, const OutputUnit& log) {
  phase_start("Start writing the report");
  char date[64];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %Z", &local);
  report.date = date;
  report.inputs = report_inputs(state, genotypes);
  report.options = report_options(state.options);
  report.n_traits = state.effects.effects.cols();
  report.plots = state.options.plots;
  if (state.parameters.compute_effects)
    report.counts.push_back({"Matrix animals", grouped(state.dimensions.n_matrix_animals)});
  report.counts.push_back({"Loci", grouped(state.dimensions.n_snps)});
  report.counts.push_back({"Traits", grouped(report.n_traits)});
  if (state.parameters.genotype_file_given) {
    report.counts.push_back({"Animals of the genotype file", grouped(state.genotyped.ids.size())});
    report.counts.push_back({"Missing genotypes replaced by the locus mean", grouped(state.genotyped.missing_replaced)});
    report.gebv = &state.genotyped.gebv;
  }
  for (const StepTime& step : noted_steps()) report.steps.push_back({step.name, step.cpu_seconds, step.wall_seconds});
  report.warnings = noted_warnings();
  report.log_lines = log.lines_written();
  write_report_file(report);
  phase_end("Done writing the report");
}

}  // namespace

void run_marker_backsolve(RunState& state, std::unique_ptr<OutputUnit>& log) {
  // The outputs are published together once the run has succeeded; a run that ends any
  // other way removes them (an earlier run's files stay as they were).
  struct DiscardUnpublished {
    ~DiscardUnpublished() { discard_outputs(); }
  } discard_unpublished;
  clear_run_record();
  ConsoleLines parameter_lines;
  state.parameters = read_parameter_file(parameter_lines);
  parameter_lines.print();
  const int cores = usable_cores();
  state.threads = plan_threads(state.parameters.n_threads, environment_thread_limit(cores), cores);
  // The log starts empty in every run that opens it, so that an earlier run's warnings
  // are never taken for this run's.
  log = std::make_unique<OutputUnit>(files::kLog.unit, files::kLog.name, OutputUnit::Mode::truncate_in_place);

  std::unique_ptr<ReportData> report;
  if (state.options.report) report = std::make_unique<ReportData>();
  std::optional<GenotypeSource> genotypes;
  if (state.parameters.genotype_file_given) {
    genotypes.emplace(open_genotype_source(state.parameters.genotype_file,
                                           {state.loci, state.dimensions, state.map, state.options.map_file,
                                            state.options.vcf_dosages, ThreadPlan::kInflaters}));
  }
  const GenotypeSource* genotype_source = genotypes ? &*genotypes : nullptr;
  if (state.parameters.compute_effects) {
    compute_snp_effects(state, genotype_source, *log, report.get());
  } else {
    read_stored_effects(state, genotype_source, report.get());
  }
  const std::unique_ptr<PreviousEvaluation> previous = compare_with_previous(state);
  if (genotypes) recompute_breeding_values(state, *genotypes, *log, report.get(), previous.get());
  if (previous) {
    write_snp_changes_file(previous->changes, state.options.previous_file, state.map, previous->map);
    if (report) {
      report->changes = &previous->changes;
      report->previous_file = state.options.previous_file;
      report->previous_map = previous->map;
    }
  }
  if (report) write_report(state, genotype_source, *report, *log);

  // Taken out first, so that a failing close is not attempted twice.
  std::unique_ptr<OutputUnit> closing = std::move(log);
  closing->close();
  publish_outputs();
}

}  // namespace mbs

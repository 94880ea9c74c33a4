#pragma once
// report.html of --report: the run on one page a breeder opens in any browser, offline,
// and prints. The run (inputs, options, counts, step times, warnings), the validation
// figures, the variance along the genome with the candidate regions, and the breeding
// values of the genotype file's animals. HTML with inline CSS and SVG: no script, no
// font, no link to fetch. The figures are the plots' own SVG (outputs/svg_writer.h);
// without them (no --plots) the page keeps its tables.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compute/effect_changes.h"
#include "compute/snp_regions.h"
#include "compute/trait_fit.h"
#include "core/arrays.h"
#include "core/genome_map.h"

namespace mbs {

struct ReportInput {
  std::string name;        // as the run opened it
  std::int64_t bytes = -1;  // its size, or -1 when unknown
};

struct ReportStep {
  std::string name;            // the step's end line, trimmed
  double cpu_seconds = 0.0;    // as the end line prints them
  double wall_seconds = 0.0;
};

struct ReportPair {
  std::string name;   // an option or a count
  std::string value;  // as the page shows it
};

// What the page shows, gathered by the run as its steps go; the page is made of it alone.
struct ReportData {
  std::string date;                 // when the run ended, as the page shows it
  std::vector<ReportInput> inputs;  // the files read, in reading order
  std::vector<ReportPair> options;  // the command line's options, one per row
  std::vector<ReportPair> counts;   // animals, loci, traits, missing genotypes
  std::vector<ReportStep> steps;    // every step's end line
  std::vector<std::string> warnings;  // the run's warnings, as standard output shows them
  std::int64_t log_lines = 0;       // lines in the log (the warnings and what they list)
  std::int64_t n_traits = 0;

  // Validation: per trait its fit, when the run made a report; the GEBV-against-DGV
  // plot's SVG per trait, or none.
  std::vector<TraitFit> fits;
  std::int64_t n_paired = 0;  // animals compared
  std::vector<std::string> validation_svgs;

  // The genome: per trait the variance plot's SVG, or none; the candidate regions of
  // every trait (compute/snp_regions.h) and the map they are placed on (or empty).
  bool genome = false;  // the effects were there to place on the genome
  std::vector<std::string> variance_svgs;
  std::vector<CandidateRegion> regions;
  std::span<const MapLocus> map;
  std::string region_rule;  // how the regions were found, one sentence

  // The genotype file's animals: their breeding values, n_traits x n_animals, or null
  // when no genotype file was read; figures drawn with them when `plots`.
  const Array2<double>* gebv = nullptr;
  bool plots = false;

  // --previous: this evaluation beside the earlier one of previous_file, or null.
  const EffectChanges* changes = nullptr;
  std::string previous_file;
  std::span<const MapLocus> previous_map;  // the earlier evaluation's map (loci matched by variant ID), or empty
};

// Rows of the top-regions table per trait: the regions of largest share.
inline constexpr std::size_t kReportTopRegions = 10;

// The page's text.
std::string report_html(const ReportData& data);

// The SVG of one trait's distribution of breeding values (a histogram): n values
// values[0], values[stride], ...
std::string breeding_value_histogram_svg(const double* values, std::int64_t stride, std::int64_t n, std::int64_t trait);

// A figure's SVG made fit to stand inline in a page beside others: no XML declaration,
// and its ids prefixed with `prefix` so that no two figures share one.
std::string inline_svg(const std::string& svg, const std::string& prefix);

// report.html, written whole or not at all with the run's other outputs.
void write_report_file(const ReportData& data);

}  // namespace mbs

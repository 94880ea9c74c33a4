/*
 * Builds the tab-separated comparison of two evaluations as one string, then writes it in one go.
 * The string holds four tables in a fixed order: trait summary, loci found in one evaluation only,
 * moved windows, changed loci. Each opens with a # line and its column names, printed even when no
 * rows follow. Traits and loci count from 0 in memory and from 1 in the text.
 */
#include "outputs/snp_changes_file.h"

#include <cmath>
#include <cstdio>

#include "core/file_names.h"
#include "outputs/svg_writer.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// The cast turns a negative index into a huge unsigned value, so it fails the same test as one
// past the end; an empty map gives NA for every locus.
std::string variant_of(std::span<const MapLocus> map, std::int64_t locus) {
  return static_cast<std::size_t>(locus) < map.size() ? map[static_cast<std::size_t>(locus)].name : std::string("NA");
}

// NaN and infinities become NA, so an undefined correlation or slope never prints as nan or inf;
// 0.5 with %.6f gives 0.500000.
std::string figure(double value, const char* format) {
  return std::isfinite(value) ? printf_text(format, value) : std::string("NA");
}

}  // namespace

std::string snp_changes_text(const EffectChanges& changes, std::string_view earlier, std::span<const MapLocus> map,
                             std::span<const MapLocus> earlier_map) {
  std::string text = "# this evaluation beside the earlier one of " + std::string(earlier) +
                     (earlier_map.empty() ? ", loci matched by number" : ", loci matched by variant ID") + "; per trait the loci with an effect in both, the correlation and the "
                     "regression slope of this evaluation's effects on the earlier ones, this intercept minus the "
                     "earlier one, the loci whose effect changed (by more than 0.5e-8), and the correlation of the "
                     "genotype file's animals' breeding values under both (NA without a genotype file)\n";
  text += "trait\tloci_compared\tcorrelation\tslope\tintercept_change\tloci_changed\tgebv_correlation\n";
  for (std::size_t t = 0; t < changes.traits.size(); ++t) {
    const TraitChanges& trait = changes.traits[t];
    // A negative young_animals forces NA in the last column, whatever young_correlation holds.
    text += std::to_string(t + 1) + '\t' + std::to_string(trait.n_compared) + '\t' +
            figure(trait.correlation, "%.6f") + '\t' + figure(trait.slope, "%.6f") + '\t' +
            figure(trait.intercept_change, "%.8f") + '\t' + std::to_string(trait.n_changed) + '\t' +
            (changes.young_animals >= 0 ? figure(trait.young_correlation, "%.6f") : std::string("NA")) + '\n';
  }
  text += "# loci in one evaluation only: " + std::to_string(changes.only_now.size()) + " in this one, " +
          std::to_string(changes.only_before.size()) + " in the earlier one\n";
  text += "evaluation\tlocus\tvariant_id\n";
  for (const std::int64_t locus : changes.only_now)
    text += "this\t" + std::to_string(locus + 1) + '\t' + variant_of(map, locus) + '\n';
  // These numbers belong to the earlier evaluation, so names come from its map; the same number in
  // map could be another locus.
  for (const std::int64_t locus : changes.only_before)
    text += "earlier\t" + std::to_string(locus + 1) + '\t' + variant_of(earlier_map, locus) + '\n';
  text += "# per trait the windows whose share of the trait's variance moved most (at most " +
          std::to_string(kMostMovedWindows) + ", percent)\n";
  text += "trait\tfirst_locus\tlast_locus\tfirst_variant_id\tpercent_earlier\tpercent_now\n";
  for (std::size_t t = 0; t < changes.traits.size(); ++t) {
    for (const WindowMove& move : changes.traits[t].moved) {
      // A move with first 0 and last 4 prints 1 and 5; the name is the first locus's alone.
      text += std::to_string(t + 1) + '\t' + std::to_string(move.first + 1) + '\t' + std::to_string(move.last + 1) +
              '\t' + variant_of(map, move.first) + '\t' + printf_text("%.6g", move.before) + '\t' +
              printf_text("%.6g", move.now) + '\n';
    }
  }
  text += "# per trait the loci whose effect changed most (at most " + std::to_string(kMostChangedLoci) + ")\n";
  text += "trait\tlocus\tvariant_id\teffect_earlier\teffect_now\n";
  for (std::size_t t = 0; t < changes.traits.size(); ++t) {
    for (const LocusChange& change : changes.traits[t].changed) {
      text += std::to_string(t + 1) + '\t' + std::to_string(change.locus + 1) + '\t' + variant_of(map, change.locus) +
              '\t' + printf_text("%.8f", change.before) + '\t' + printf_text("%.8f", change.now) + '\n';
    }
  }
  return text;
}

void write_snp_changes_file(const EffectChanges& changes, std::string_view earlier, std::span<const MapLocus> map,
                            std::span<const MapLocus> earlier_map) {
  OutputUnit unit(files::kSnpChanges.unit, files::kSnpChanges.name);
  std::string text = snp_changes_text(changes, earlier, map, earlier_map);
  // The text is never empty and ends in a newline here, since the last column header is added
  // unconditionally; keeping it would leave a blank line at the end.
  text.pop_back();  // write_line ends the last line
  unit.write_line(text);
  unit.close();
}

}  // namespace mbs

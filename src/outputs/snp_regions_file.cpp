/*
 * Turns a list of candidate regions into a text file with a '#' heading, a header line and one
 * tab-separated row per region. The writer walks the regions in the order given, works out each
 * one's number within its trait and hands it to the row builder, which looks up names and
 * positions in the map. The heading states the same window and gap rule in words. Regions of one
 * trait must lie next to each other in the list, since numbering compares a region only with the
 * one before it.
 */
#include "outputs/snp_regions_file.h"

#include <charconv>
#include <cstdint>

#include "core/file_names.h"
#include "outputs/variance_files.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// Six significant digits: the file is read by people.
std::string short_number(double value) {
  // General format at precision 6 turns 12.3456789 into 12.3457. Even a negative value with a
  // three-digit exponent stays well under 32 characters, so the error code is not looked at.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
  return std::string(text, end);
}

}  // namespace

std::string snp_regions_heading(const VarianceWindows& windows, const RegionRule& rule) {
  const bool in_bp = windows.span_bp > 0;
  // A negative rule.gap stands for "not given" and falls back to the window's own extent, in base
  // pairs or in loci as the windows are; a gap of 0 is kept as 0.
  const std::int64_t gap = rule.gap >= 0 ? rule.gap : in_bp ? windows.span_bp : windows.width;
  return "# candidate regions per trait: the windows (" + window_description(windows) + ") reaching " +
         short_number(rule.threshold_percent) +
         " % of the trait's variance, merged where they overlap or lie within " + std::to_string(gap) +
         (in_bp ? " bp" : " loci") +
         " of each other on one chromosome; variance_percent: the region's loci's variance as percent of the "
         "trait's sum over all loci (covariance between loci ignored); lead: its locus of largest variance";
}

std::string snp_regions_row(const CandidateRegion& region, std::int64_t number, std::span<const MapLocus> map) {
  // Trait and locus indices are 0-based in memory and 1-based in the file, hence the + 1 here and
  // below.
  std::string row = std::to_string(region.trait + 1) + '\t' + std::to_string(number) + '\t';
  if (map.empty()) {
    // Three NA fields, so that the later columns stay under their headers.
    row += "NA\tNA\tNA\t";
  } else {
    const MapLocus& first = map[static_cast<std::size_t>(region.first)];
    row += first.chromosome + '\t' + std::to_string(first.position) + '\t' +
           std::to_string(map[static_cast<std::size_t>(region.last)].position) + '\t';
  }
  row += std::to_string(region.first + 1) + '\t' + std::to_string(region.last + 1) + '\t' +
         std::to_string(region.lead + 1) + '\t';
  row += map.empty() ? std::string("NA") : map[static_cast<std::size_t>(region.lead)].name;
  row += '\t' + short_number(region.percent);
  return row;
}

void write_snp_regions_file(const std::vector<CandidateRegion>& regions, std::span<const MapLocus> map,
                            const VarianceWindows& windows, const RegionRule& rule) {
  OutputUnit unit(files::kSnpRegions.unit, files::kSnpRegions.name);
  unit.write_line(snp_regions_heading(windows, rule));
  unit.write_line(
      "trait\tregion\tchromosome\tfirst_base_pair_location\tlast_base_pair_location\tfirst_locus\tlast_locus\t"
      "lead_locus\tlead_variant_id\tvariance_percent");
  std::int64_t number = 0;
  for (std::size_t k = 0; k < regions.size(); ++k) {
    // The count restarts at 1 when the trait changes: traits 0, 0, 1 give the numbers 1, 2, 1.
    number = k > 0 && regions[k].trait == regions[k - 1].trait ? number + 1 : 1;
    unit.write_line(snp_regions_row(regions[k], number, map));
  }
  unit.close();
}

}  // namespace mbs

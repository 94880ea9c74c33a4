// Both files can hold a line per locus of a dense chip, so each line reuses one item vector
// and goes through one format plan, as SNP-effects.txt does.
#include "outputs/variance_files.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_names.h"
#include "textio/format.h"
#include "textio/output_unit.h"

namespace mbs {
namespace {

// `integers` I10 fields, then a variance and a percent per trait.
Format line_format(int integers, std::int64_t n_traits) {
  // One locus number and two traits give "(1I10,2(1X,G15.8E3,1X,G15.8E3))". The repeated group
  // takes two values per trait, so callers must order their items as variance then percent, trait
  // by trait.
  std::string text = "(";
  text += std::to_string(integers);
  text += "I10,";
  text += std::to_string(n_traits);
  text += "(1X,G15.8E3,1X,G15.8E3))";
  return Format::parse(text);
}

}  // namespace

std::string window_description(const VarianceWindows& windows) {
  const std::string end = windows.by_chromosome ? "a chromosome ends" : "the loci end";
  // A positive base-pair span takes precedence over the locus count: width is then not mentioned,
  // and the wording says chromosome whatever by_chromosome holds.
  if (windows.span_bp > 0) {
    const std::string span = std::to_string(windows.span_bp) + " bp";
    return windows.adjacent ? "adjacent windows of " + span + " from each chromosome's first locus, each locus in one"
                            : "windows of the loci within " + span + " of the first, one per start locus, within a chromosome";
  }
  if (windows.adjacent)
    return "adjacent windows of " + std::to_string(windows.width) + " loci, each locus in one, cut where " + end;
  return "windows of " + std::to_string(windows.width) + " adjacent loci, one per start locus, cut where " + end;
}

void write_snp_variance_file(const LocusVariance& loci) {
  const std::int64_t n_snps = loci.variance.rows();
  const std::int64_t n_traits = loci.variance.cols();
  const Format format = line_format(1, n_traits);
  OutputUnit unit(files::kSnpVariance.unit, files::kSnpVariance.name);
  unit.write_line(
      "# locus, then per trait: the variance of the locus's contribution to the breeding value, "
      "SD^2 x effect^2, and its percent of the trait's sum over all loci (covariance between loci ignored)");
  // Sized once for the locus number plus a pair per trait; the 0.0 entries are placeholders, since
  // the loop below overwrites every slot before each line is written.
  std::vector<WriteItem> items(1 + 2 * static_cast<std::size_t>(n_traits), WriteItem(0.0));
  for (std::int64_t i = 0; i < n_snps; ++i) {
    items[0] = WriteItem(static_cast<std::int32_t>(i + 1));
    for (std::int64_t t = 0; t < n_traits; ++t) {
      // Trait t fills slots 1 + 2t and 2 + 2t, so the second trait (t = 1) lands in 3 and 4, right
      // after the first trait's pair.
      items[1 + 2 * t] = WriteItem(loci.variance.at(i, t));
      items[2 + 2 * t] = WriteItem(loci.percent.at(i, t));
    }
    formatted_write(unit, format, items);
  }
  unit.close();
}

void write_snp_windows_file(const VarianceWindows& windows) {
  const std::int64_t n_windows = windows.variance.rows();
  const std::int64_t n_traits = windows.variance.cols();
  const Format format = line_format(2, n_traits);
  OutputUnit unit(files::kSnpWindows.unit, files::kSnpWindows.name);
  // The heading ends with the windows' shape, because the rows give only locus numbers and not the
  // rule that formed them.
  unit.write_line("# first locus, last locus, then per trait: the variance summed over the window's loci and its "
                  "percent of the trait's sum over all loci (covariance between loci ignored); " +
                  window_description(windows));
  std::vector<WriteItem> items(2 + 2 * static_cast<std::size_t>(n_traits), WriteItem(0.0));
  for (std::int64_t w = 0; w < n_windows; ++w) {
    // Stored locus indices count from 0 and last is inclusive, so a window with first 0 and last
    // 19 is printed as 1 and 20.
    items[0] = WriteItem(static_cast<std::int32_t>(windows.first[static_cast<std::size_t>(w)] + 1));
    items[1] = WriteItem(static_cast<std::int32_t>(windows.last[static_cast<std::size_t>(w)] + 1));
    for (std::int64_t t = 0; t < n_traits; ++t) {
      // Two locus numbers lead the line here, so the pairs start at slot 2; this offset, the
      // vector's size and the 2 passed to line_format must change together.
      items[2 + 2 * t] = WriteItem(windows.variance.at(w, t));
      items[3 + 2 * t] = WriteItem(windows.percent.at(w, t));
    }
    formatted_write(unit, format, items);
  }
  unit.close();
}

}  // namespace mbs

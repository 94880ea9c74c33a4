/*
 * Writes per-locus SNP weights as fixed-width text for a following round, under one '#' line that
 * spells out the formula behind them. The weights arrive already computed: the method and the
 * constant c shape only the heading, so they must be those the weights were made with. The record
 * format is built once from the number of traits, and one item list is refilled for each locus.
 */
#include "outputs/snp_weights_file.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "core/file_names.h"
#include "textio/format.h"
#include "textio/output_unit.h"

namespace mbs {

std::string snp_weights_heading(WeightMethod method, double c) {
  std::string formula;
  switch (method) {
    case WeightMethod::u2pq: formula = "u2pq, w = u^2 x 2p(1-p)"; break;
    case WeightMethod::u2: formula = "u2, w = u^2"; break;
    // The braces are required: the label below may not jump past the initialisation of a variable
    // still in scope. C is written in its shortest exact form, so the heading gives back the same
    // double.
    case WeightMethod::nonlinear_a: {
      char text[32];
      const auto end = std::to_chars(text, text + sizeof text, c).ptr;
      formula = "nonlinearA, w = C^(|u|/sd(u) - 2) with C = " + std::string(text, end) +
                " and sd(u) the SD of the trait's effects over all loci";
      break;
    }
    case WeightMethod::none: break;
  }
  return "# locus, then per trait its SNP weight for the next round: " + formula +
         ", u the SNP effect and p = mean / 2 from " + std::string(files::kStatistics.name) +
         "; scaled per trait so that the sum over "
         "all loci of w x 2p(1-p) equals the sum of 2p(1-p) (weight 1 everywhere when no locus has both)";
}

void write_snp_weights_file(const Array2<double>& weights, WeightMethod method, double c) {
  const std::int64_t n_snps = weights.rows();
  const std::int64_t n_traits = weights.cols();
  // Three traits give "(I10,3(1X,G15.8E3))", a record of 10 + 3 x 16 = 58 characters.
  const Format format = Format::parse("(I10," + std::to_string(n_traits) + "(1X,G15.8E3))");
  OutputUnit unit(files::kSnpWeights.unit, files::kSnpWeights.name);
  unit.write_line(snp_weights_heading(method, c));
  // Slot 0 holds the locus number and slot 1 + t the weight of trait t. The zeros are
  // placeholders, overwritten for each locus before the write.
  std::vector<WriteItem> items(1 + static_cast<std::size_t>(n_traits), WriteItem(0.0));
  for (std::int64_t i = 0; i < n_snps; ++i) {
    items[0] = WriteItem(static_cast<std::int32_t>(i + 1));
    for (std::int64_t t = 0; t < n_traits; ++t) items[1 + static_cast<std::size_t>(t)] = WriteItem(weights.at(i, t));
    formatted_write(unit, format, items);
  }
  unit.close();
}

}  // namespace mbs

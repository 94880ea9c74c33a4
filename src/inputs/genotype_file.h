#pragma once
// The genotype file: IDs and genotype codes of the animals whose breeding values are
// recomputed, separated or in fixed columns, genotype or allele coding.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/arrays.h"
#include "core/run_state.h"
#include "inputs/genotype_layout.h"
#include "textio/input_unit.h"

namespace mbs {

// Hands out the animals of an open genotype file one at a time, in file order, each as
// its ID and one genotype value per locus: allele pairs become the number of copies of
// the locus's largest allele code, a missing genotype code (above 2.9999) the locus mean.
// Every line is checked; a faulty one stops the run naming the file and line.
class GenotypeReader {
 public:
  GenotypeReader(InputUnit& unit, std::string_view file_name, const GenotypeLayout& layout, const LocusTable& loci);

  // Counting pass: an animal is a line (or a pair of lines) whose first item is an
  // integer; the first line that is not ends the data. Codes are not looked at. The unit
  // is rewound afterwards.
  std::int32_t count_animals();

  // The next animal (0-based index `animal`, for messages): its ID, and its n_snps values
  // into `genotypes`. Returns the number of missing codes replaced by their locus mean.
  std::int64_t next_animal(std::int64_t animal, std::int32_t& id, double* genotypes);

 private:
  void next_line_of_animal(std::int64_t animal, std::string_view& line);
  bool next_data_line(std::string_view& line);
  template <class Code>
  std::int64_t store_genotypes(const std::vector<Code>& c, const std::vector<Code>& d, double* column) const;

  InputUnit& unit_;
  std::string_view file_name_;
  const GenotypeLayout& layout_;
  const LocusTable& loci_;
  // One work vector per line of an animal, reused for every animal: digits in the fixed
  // layout, reals in the separated one.
  std::vector<std::int8_t> digit_codes_, second_digit_codes_;
  std::vector<double> real_codes_, second_real_codes_;
};

// The genotypes of a whole file, one column per animal.
struct GenotypeFileContents {
  Array1<std::int32_t> ids;        // n_animals, file order
  Array2<double> genotypes;        // n_snps x n_animals
  std::int64_t missing_replaced = 0;
};

// Reads the file named on the parameter file's line 2. When the validation report is
// requested and the file's animal count differs from the matrix's, a banner says that no
// comparison will be made; count_matches_matrix tells the caller.
GenotypeFileContents read_genotype_file(const RunParameters& parameters, const LocusTable& loci,
                                        const MatrixDimensions& dimensions, bool& count_matches_matrix);

}  // namespace mbs

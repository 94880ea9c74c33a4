#pragma once
// The layout of a genotype file, decided by its first lines: codes separated like any
// free-form values, or one digit per column after an ID field of fixed width (line 1 has
// exactly two blank-separated words); with allele coding, one line per animal holding
// both alleles of every locus, or two lines per animal (lines 1 and 2 begin with the
// same ID).
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/format.h"
#include "textio/input_unit.h"

namespace mbs {

// Columns of a fixed-layout line, taken from line 1: the ID field (leading blanks and the
// ID) is columns 1 to id_width, then `gap` blanks, then one digit per code.
struct FixedColumns {
  std::int64_t id_width = 0;
  std::int64_t gap = 0;
  std::int64_t codes_start() const { return id_width + gap; }  // 0-based column of code 1
};

struct GenotypeLayout {
  bool fixed = false;                 // one digit per column after the ID field
  bool allele_coding = false;         // allele pairs instead of genotype codes
  bool two_lines_per_animal = false;  // allele pairs: one line per allele
  std::int64_t n_snps = 0;            // loci per animal
  std::int64_t codes_per_line = 0;    // n_snps, or both alleles of every locus on one line
  FixedColumns columns;               // fixed layout only
  Format format;                      // fixed layout only: the line's run-time format
  std::string console_line;           // fixed layout only: the line that says so, for the caller to print
  int lines_per_animal() const { return two_lines_per_animal ? 2 : 1; }
};

// Reads the first lines of the unit (and rewinds it), and stops the run when line 1 cannot
// be a fixed-layout line (after the layout's console line, which the stop then carries).
GenotypeLayout detect_genotype_layout(InputUnit& unit, std::string_view file_name, bool allele_coding,
                                      std::int64_t n_snps);

// The run-time format of the fixed layout, from the file's first line (its first 2000
// characters) and k, the number of codes per line: 33 characters, blank-padded.
std::string build_genotype_format(std::string_view first_line, std::int64_t k);

// Columns 1 and beyond of line 1 that set the fixed layout.
FixedColumns measure_fixed_columns(std::string_view first_line);

}  // namespace mbs

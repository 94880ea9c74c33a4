#pragma once
// One line of a genotype file, checked and read on its own. A misread here silently
// corrupts breeding values, so every data line is checked: in the fixed layout it must
// have line 1's columns (the ID within the ID field, the codes starting in the same
// column, the same length), in the separated layout exactly the ID and its codes. A
// faulty line gives the fault in words, for the message that names the file and line.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "inputs/genotype_layout.h"

namespace mbs {

// Reads the ID and the codes of a fixed-layout line; the fault instead when it has one.
std::optional<std::string> read_fixed_line(std::string_view line, const GenotypeLayout& layout, std::int32_t& id,
                                           std::span<std::int8_t> codes);
// Reads the ID and exactly codes.size() codes of a separated line; the fault instead. A
// code must be finite, and a genotype code (not an allele code) must not be negative:
// other tools' missing codes -9 and -1 would otherwise be used as genotypes.
std::optional<std::string> read_separated_line(std::string_view line, std::int32_t& id, std::span<double> codes,
                                               bool allele_codes);

// The common form of a separated line read fast: the ID, then every code a single digit
// after a single blank, nothing else. True when the line has that form and was read (the
// same values as read_separated_line gives); false leaves it to read_separated_line.
bool read_separated_digit_line(std::string_view line, std::int32_t& id, std::span<std::int8_t> codes);

// A line that is one word of digits where an ID and its codes belong: the fixed layout
// with no blank after the ID. In the fixed layout line 1 gives the blank's column; in the
// separated layout (line 1 itself was one word) the codes are taken as the last digits.
// The fault in words, or nothing.
std::optional<std::string> missing_blank_after_id(std::string_view line, const GenotypeLayout& layout);

}  // namespace mbs

#pragma once
// The stop on a faulty line of the genotype file, in one wording for every check: the
// layout's on line 1 and the lines' own as they are parsed.
#include <cstdint>
#include <string>
#include <string_view>

namespace mbs {

// " (animal k)" for the 0-based animal index.
std::string animal_label(std::int64_t animal);

// Stops the run: "Genotype file NAME, line N<animal>:", the fault indented under it.
[[noreturn]] void stop_at_genotype_line(std::string_view file_name, std::int64_t line_number, const std::string& animal,
                                        const std::string& what);

}  // namespace mbs

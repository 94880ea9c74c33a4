#pragma once
// The stop on a faulty line of the genotype file, in one wording for every check: the
// layout's on line 1 and the lines' own as they are parsed.
#include <cstdint>
#include <string>
#include <string_view>

namespace mbs {

// Control bytes other than tab and carriage return do not occur in text: a line that
// holds one comes from a binary or compressed file read as text.
bool looks_like_text(std::string_view line);
inline constexpr const char* kNotTextFault =
    "the line holds bytes that are not text: is this a binary file, or a compressed one in a format not read here?";

// " (animal k)" for the 0-based animal index.
std::string animal_label(std::int64_t animal);

// Stops the run: "Genotype file NAME, line N<animal>:", the fault indented under it.
[[noreturn]] void stop_at_genotype_line(std::string_view file_name, std::int64_t line_number, const std::string& animal,
                                        const std::string& what);

}  // namespace mbs

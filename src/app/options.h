#pragma once
// The command line. A run needs no arguments: it works in the current directory, set up by
// "marker_backsolve.inp". Options only tune how it works (memory) or ask for more files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_options.h"

namespace mbs {

struct CommandLine {
  enum class Action { run, help, version, refuse };
  Action action = Action::run;
  RunOptions options;   // for a run
  std::string refusal;  // for refuse: the one-line reason, without the program's prefix
};

CommandLine parse_command_line(const std::vector<std::string_view>& arguments);

// A size with an optional K, M or G (powers of 1024); a bare number is MiB. Nothing for a
// malformed size, zero, or one beyond 2^50 bytes.
std::optional<std::uint64_t> parse_memory_size(std::string_view text);

// A span of base pairs: a number (a fraction allowed) followed by bp, kb or Mb in any
// case, e.g. 1Mb, 0.5Mb, 250kb; nothing for anything else, a negative number, a span that
// is no whole number of base pairs, or one beyond 10^15 bp.
std::optional<std::int64_t> parse_base_pairs(std::string_view text);

extern const char* const kUsage;

}  // namespace mbs

// The command line: sizes for --memory, the options a run takes, and the one-line
// refusal of everything else.
#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_program.h"

namespace mbs {
namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;

struct SizeCase {
  const char* title;
  std::string_view text;
  std::optional<std::uint64_t> bytes;  // nothing: refused
};

TEST(ParseMemorySize, Table) {
  const SizeCase cases[] = {
      {"kibibytes", "512K", 512 * kKiB},
      {"lower-case k", "512k", 512 * kKiB},
      {"mebibytes", "256M", 256 * kMiB},
      {"gibibytes", "4G", 4 * kGiB},
      {"lower-case g", "4g", 4 * kGiB},
      {"a bare number is MiB", "16", 16 * kMiB},
      {"one kibibyte", "1K", kKiB},
      {"the largest size, 2^50 bytes", "1048576G", std::uint64_t{1} << 50},
      {"zero", "0", std::nullopt},
      {"zero with a unit", "0K", std::nullopt},
      {"negative", "-1", std::nullopt},
      {"a plus sign", "+16", std::nullopt},
      {"terabytes are not a unit", "1T", std::nullopt},
      {"empty", "", std::nullopt},
      {"unknown unit", "12Q", std::nullopt},
      {"unit alone", "M", std::nullopt},
      {"two units", "16MB", std::nullopt},
      {"blank before the unit", "16 M", std::nullopt},
      {"leading blank", " 16", std::nullopt},
      {"a fraction", "1.5G", std::nullopt},
      {"beyond 2^50 bytes", "1048577G", std::nullopt},
      {"bare MiB beyond 2^50 bytes", "1073741825", std::nullopt},
      {"beyond 64 bits", "18446744073709551616", std::nullopt},
      {"shifted beyond 64 bits", "18446744073709551615K", std::nullopt},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(parse_memory_size(c.text), c.bytes) << c.title << ": '" << c.text << "'";
  }
}

std::vector<std::string_view> words(const std::vector<const char*>& args) {
  return std::vector<std::string_view>(args.begin(), args.end());
}

struct RunCase {
  const char* title;
  std::vector<const char*> args;
  RunOptions want;
};

RunOptions options(std::uint64_t memory, bool plots, std::string map, std::int32_t window) {
  RunOptions o;
  o.working_memory = memory;
  o.plots = plots;
  o.map_file = std::move(map);
  o.window = window;
  return o;
}

TEST(ParseCommandLine, RunsAndTheirOptions) {
  constexpr std::uint64_t kDefault = RunOptions::kDefaultWorkingMemory;
  const RunCase cases[] = {
      {"no arguments", {}, options(kDefault, false, "", 20)},
      {"memory", {"--memory", "256M"}, options(256 * kMiB, false, "", 20)},
      {"plots", {"--plots"}, options(kDefault, true, "", 20)},
      {"plots, map and window", {"--plots", "--map", "chip.bim", "--window", "50"}, options(kDefault, true, "chip.bim", 50)},
      {"map and window before plots", {"--window", "1", "--map", "m.map", "--plots"}, options(kDefault, true, "m.map", 1)},
      {"a map named like an option", {"--plots", "--map", "--memory"}, options(kDefault, true, "--memory", 20)},
      {"all of them", {"--memory", "4G", "--plots", "--window", "7"}, options(4 * kGiB, true, "", 7)},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.title);
    const CommandLine line = parse_command_line(words(c.args));
    ASSERT_EQ(line.action, CommandLine::Action::run) << line.refusal;
    EXPECT_EQ(line.options.working_memory, c.want.working_memory);
    EXPECT_EQ(line.options.plots, c.want.plots);
    EXPECT_EQ(line.options.map_file, c.want.map_file);
    EXPECT_EQ(line.options.window, c.want.window);
    EXPECT_EQ(line.refusal, "");
  }
}

TEST(ParseCommandLine, HelpAndVersionStandAlone) {
  EXPECT_EQ(parse_command_line(words({"--help"})).action, CommandLine::Action::help);
  EXPECT_EQ(parse_command_line(words({"--version"})).action, CommandLine::Action::version);
  EXPECT_EQ(parse_command_line(words({"--help", "--version"})).action, CommandLine::Action::refuse);
  EXPECT_EQ(parse_command_line(words({"--plots", "--help"})).action, CommandLine::Action::refuse);
}

struct RefusalCase {
  const char* title;
  std::vector<const char*> args;
  const char* refusal;
};

TEST(ParseCommandLine, RefusalsAreOneLineEach) {
  const RefusalCase cases[] = {
      {"memory without a size", {"--memory"}, "--memory needs a size, e.g. --memory 256M"},
      {"memory of zero", {"--memory", "0"},
       "--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not '0'"},
      {"memory in terabytes", {"--memory", "1T"},
       "--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not '1T'"},
      {"memory of an empty word", {"--memory", ""},
       "--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not ''"},
      {"memory followed by an option", {"--memory", "--plots"},
       "--memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not '--plots'"},
      {"map without a file", {"--plots", "--map"}, "--map needs a file name, e.g. --map chip.bim"},
      {"window without a number", {"--plots", "--window"}, "--window needs a number of loci, e.g. --window 20"},
      {"window 0", {"--plots", "--window", "0"}, "--window takes a number of loci of at least 1, not '0'"},
      {"negative window", {"--plots", "--window", "-3"}, "--window takes a number of loci of at least 1, not '-3'"},
      {"window of a fraction", {"--plots", "--window", "2.5"},
       "--window takes a number of loci of at least 1, not '2.5'"},
      {"window beyond 32 bits", {"--plots", "--window", "4294967297"},
       "--window takes a number of loci of at least 1, not '4294967297'"},
      {"map without plots", {"--map", "chip.bim"}, "--map only works with --plots"},
      {"window without plots", {"--window", "5"}, "--window only works with --plots"},
      {"map and window without plots", {"--window", "5", "--map", "chip.bim"}, "--map only works with --plots"},
      {"unknown option", {"--frobnicate"}, "unexpected argument '--frobnicate' (see --help)"},
      {"a file name", {"marker_backsolve.inp"}, "unexpected argument 'marker_backsolve.inp' (see --help)"},
      {"help among run options", {"--plots", "--help"}, "unexpected argument '--help' (see --help)"},
      {"memory twice, same size", {"--memory", "64M", "--memory", "64M"}, "--memory is given twice; give it once (see --help)"},
      {"memory twice, the smaller last", {"--memory", "2K", "--memory", "1K"},
       "--memory is given twice; give it once (see --help)"},
      {"memory twice, other size", {"--memory", "64M", "--plots", "--memory", "1G"},
       "--memory is given twice; give it once (see --help)"},
      {"plots twice", {"--plots", "--plots"}, "--plots is given twice; give it once (see --help)"},
      {"map twice", {"--plots", "--map", "a.map", "--map", "b.bim"}, "--map is given twice; give it once (see --help)"},
      {"window twice", {"--plots", "--window", "5", "--window", "50"},
       "--window is given twice; give it once (see --help)"},
      {"twice before a missing value", {"--window", "5", "--window"}, "--window is given twice; give it once (see --help)"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.title);
    const CommandLine line = parse_command_line(words(c.args));
    EXPECT_EQ(line.action, CommandLine::Action::refuse);
    EXPECT_EQ(line.refusal, c.refusal);
    EXPECT_EQ(line.refusal.find('\n'), std::string::npos);
  }
}

// Through the executable: the refusal is the only line, on standard error, and the run
// reads nothing and writes nothing.
TEST(ParseCommandLine, ExecutableRefusesWithOneLineAndStatus2) {
  testing::ScratchDir dir;
  dir.write("marker_backsolve.inp", "dgv.txt\nno\n2\n3\n1\nVanRaden\nx\n");
  const testing::RunResult result = testing::run_program(dir, MBS_BINARY, {"--memory", "12Q"});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "marker_backsolve: --memory takes a size such as 512K, 256M or 4G (a bare number is MiB), not '12Q'\n");
  EXPECT_FALSE(dir.exists("WARNING_ERROR_marker_backsolv.log"));
}

TEST(ParseCommandLine, ExecutableRefusesAnOptionGivenTwiceWithStatus2) {
  testing::ScratchDir dir;
  dir.write("marker_backsolve.inp", "dgv.txt\nno\n2\n3\n1\nVanRaden\nx\n");
  const testing::RunResult result = testing::run_program(dir, MBS_BINARY, {"--memory", "64M", "--memory", "1G"});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "marker_backsolve: --memory is given twice; give it once (see --help)\n");
  EXPECT_FALSE(dir.exists("WARNING_ERROR_marker_backsolv.log"));
}

}  // namespace
}  // namespace mbs
